#pragma once
// Numbers as the app shows and reads them, independent of the C locale.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// Up to 7 significant digits, trailing zeros dropped, like printf's "%.7G":
// plain notation for decimal exponents from -5 (exclusive) up to 7 (exclusive),
// otherwise "d.dddE+XX" with a sign and at least two exponent digits.
// 1 -> "1", 2.5 -> "2.5", 1000 -> "1000", 0.0001 -> "0.0001", 1e-05 -> "1E-05",
// 12345678 -> "1.234568E+07". -0 -> "-0"; NaN -> "NaN", infinities -> "Infinity" / "-Infinity".
std::string FormatGeneral(float value);

// The same with 15 significant digits ("%.15G"):
// 1000.0 / 111000.0 -> "0.00900900900900901".
std::string FormatGeneral(double value);

// The shortest text that reads back as the very same number (with
// ParseGeneralNumber and a narrowing to the same width): plain notation
// where that is not longer, otherwise "de-XX" / "de+XX".
// 10.5f -> "10.5", 10.123456789f -> "10.123457", 100.0 -> "100", 1e-05f -> "1e-05".
// NaN and the infinities as FormatGeneral writes them.
std::string FormatRoundTrip(float value);
std::string FormatRoundTrip(double value);

// Exactly `decimals` digits after a point (0 to 17), rounded to the nearest:
// 1.5, 6 -> "1.500000"; 2, 2 -> "2.00"; 12.34, 1 -> "12.3". NaN and the
// infinities as FormatGeneral writes them.
std::string FormatFixed(double value, int decimals);

// The whole text as a decimal number: blanks (space, tab, CR, LF, VT, FF) around
// it allowed, an optional sign, digits with at most one '.', an optional exponent.
// "03" -> 3, " -1.5e3 " -> -1500, ".5" -> 0.5. nullopt for "", "abc", "1.2.3",
// "1,5", "0x10", "nan", "inf", and for values outside double's range ("1e999").
std::optional<double> ParseGeneralNumber(std::string_view text);

// A text as one event line that is safe to print on a terminal: line breaks
// written as \n, carriage returns dropped, every other control byte (NUL, ESC,
// DEL, C1 controls) and every byte that is not well-formed UTF-8 (a compressed
// or binary body) written as \xNN. Tabs stay.
std::string EscapeForLine(std::string_view text);

// Logged texts are cut here: a longer text keeps its first kMaxLoggedText bytes
// (cut at a character) followed by "… [cut: N bytes]", N its whole length.
inline constexpr std::size_t kMaxLoggedText = 64 * 1024;
std::string_view CutForLog(std::string_view text, std::string& note);

}  // namespace vesk
