#pragma once
// The command-line options both programs share, and their event lines.
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/services/services.h"

namespace vesk {

struct AppOptions {
    std::string dataDir;
    std::string config;
    std::string script;
    std::string world;  // the simulated AR world; the default world when empty
    double fps = 60;
    double seconds = -1;
    std::set<std::string> grant{kPermissionCamera, kPermissionFineLocation};
};

// "camera,location", "camera", "location" or "none" as permission names; false for anything else.
bool ParseGrantList(const std::string& value, std::set<std::string>& out);

enum class OptionResult { Taken, NotShared, Bad };

// Reads the option at argv[i] if it is one of the shared ones (--data-dir,
// --config, --script, --world, --fps, --seconds, --grant), moving i past its value.
OptionResult ParseSharedOption(int argc, char** argv, int& i, AppOptions& out);

// "T [kind] text" with T in seconds to three decimals, the text escaped for
// one line (EscapeForLine) and cut after kMaxLoggedText bytes (CutForLog).
std::string FormatEventLine(double seconds, std::string_view kind, std::string_view text);

class Engine;
class EventLineWriter;

// Hands every log line and bus event of the app to `writer` as an event
// line, T from `clock` (the engine's sink and subscription last as long as
// it does; the writer must outlive the engine).
void PrintEventLines(Engine& engine, std::function<double()> clock, EventLineWriter& writer);

}  // namespace vesk
