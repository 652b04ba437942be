#include "platform/engine/log.h"

#include <utility>
#include <vector>

namespace vesk {
namespace {
struct SinkEntry {
    int id;
    LogSink sink;
};
std::vector<SinkEntry>& Sinks() {
    static std::vector<SinkEntry> sinks;
    return sinks;
}
int nextSinkId = 1;
}  // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    // Copy so a sink may add or remove sinks while being called.
    auto sinks = Sinks();
    for (auto& entry : sinks) entry.sink(level, message);
}

int Log::AddSink(LogSink sink) {
    int id = nextSinkId++;
    Sinks().push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    auto& sinks = Sinks();
    std::erase_if(sinks, [id](const SinkEntry& e) { return e.id == id; });
}

}  // namespace vesk
