#pragma once
// The settings file format: one AppData record as an MS-NRBF stream (the
// binary object-serialisation format of .NET), so any conforming reader can
// open a file the app wrote.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "shell/app_data.h"

namespace vesk {

// The library record's name: the code library that declares AppData.
inline constexpr std::string_view kAppDataLibraryName =
    "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

// Header, library (id 2), class record (object id 1) with the three members
// and their types, the values (the address as string object id 3), end.
std::vector<std::uint8_t> EncodeAppData(const AppData& data);

// Accepts any conforming stream of exactly one AppData record: any positive
// ids, any library name, the members in any order (matched by name), the
// address inline, by reference to a string object written before or after
// the class record, or null (read as empty text). Anything else -- another
// class, other member names or kinds, a bad length, invalid UTF-8 in a
// string, bytes after the end record -- gives nullopt. Allocates no more
// than the input's size.
std::optional<AppData> DecodeAppData(std::span<const std::uint8_t> bytes);

}  // namespace vesk
