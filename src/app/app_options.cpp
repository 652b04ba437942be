/*
 * Turns command-line arguments into AppOptions, and what the app logs and publishes into lines of
 * text. ParseSharedOption handles one option per call, so a program loops over its arguments and
 * deals with NotShared itself. PrintEventLines joins the log and the event bus to one writer,
 * which uses FormatEventLine for the text.
 */
#include "app/app_options.h"

#include <cstdio>
#include <sstream>

#include "app/event_line_writer.h"
#include "platform/engine/engine.h"
#include "platform/engine/text_format.h"
#include "platform/services/services.h"

namespace vesk {

// "none" succeeds with an empty set, while an empty value names nothing and fails. An unknown name
// stops the reading, with the names before it still in out.
bool ParseGrantList(const std::string& value, std::set<std::string>& out) {
    out.clear();
    if (value == "none") return true;
    std::stringstream ss(value);
    for (std::string item; std::getline(ss, item, ',');) {
        if (item == "camera")
            out.insert(kPermissionCamera);
        else if (item == "location")
            out.insert(kPermissionFineLocation);
        else
            return false;
    }
    return !out.empty();
}

OptionResult ParseSharedOption(int argc, char** argv, int& i, AppOptions& o) {
    const std::string a = argv[i];
    // Moves i only when an argument follows, so an option that ends the command line is Bad.
    auto value = [&](std::string& out) {
        if (i + 1 >= argc) return false;
        out = argv[++i];
        return true;
    };
    // Both ends of the range are allowed: --fps 1000 is taken, 1001 is Bad and leaves o.fps as it
    // was.
    auto number = [&](double lo, double hi, double& out) {
        std::string v;
        if (!value(v)) return false;
        auto n = ParseGeneralNumber(v);
        if (!n || *n < lo || *n > hi) return false;
        out = *n;
        return true;
    };
    bool ok;
    std::string v;
    if (a == "--data-dir")
        ok = value(o.dataDir);
    else if (a == "--config")
        ok = value(o.config);
    else if (a == "--script")
        ok = value(o.script);
    else if (a == "--world")
        ok = value(o.world);
    else if (a == "--fps")
        ok = number(1, 1000, o.fps);
    else if (a == "--seconds")
        ok = number(0, 1e9, o.seconds);
    else if (a == "--grant")
        ok = value(v) && ParseGrantList(v, o.grant);
    else
        return OptionResult::NotShared;
    return ok ? OptionResult::Taken : OptionResult::Bad;
}

std::string FormatEventLine(double seconds, std::string_view kind, std::string_view text) {
    char t[32];
    std::snprintf(t, sizeof t, "%.3f", seconds);
    std::string note;
    const std::string_view shown = CutForLog(text, note);
    return std::string(t) + " [" + std::string(kind) + "] " + EscapeForLine(shown) + note;
}

void PrintEventLines(Engine& engine, std::function<double()> clock, EventLineWriter& writer) {
    // The sink and the subscription each keep a copy of this closure with its own clock, but share
    // the writer by reference.
    auto print = [clock = std::move(clock), &writer](std::string_view kind, std::string_view text) {
        writer.Event(clock(), kind, text);
    };
    engine.log().AddSink([print](LogLevel level, std::string_view text) { print(LogLevelName(level), text); });
    engine.events().Subscribe(print);
}

}  // namespace vesk
