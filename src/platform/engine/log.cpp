/*
 * Passes each message to the attached sinks, in the order they were added; the id AddSink returns
 * is what RemoveSink matches on.
 */
#include "platform/engine/log.h"

#include <utility>

namespace vesk {

const char* LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "info";
}

void Log::Write(LogLevel level, std::string_view message) {
    // Copy so a sink may add or remove sinks while being called.
    auto sinks = sinks_;
    // A sink removed by an earlier one during this loop still gets this message.
    for (auto& entry : sinks) entry.sink(level, message);
}

int Log::AddSink(LogSink sink) {
    int id = nextSinkId_++;
    sinks_.push_back({id, std::move(sink)});
    return id;
}

void Log::RemoveSink(int id) {
    std::erase_if(sinks_, [id](const SinkEntry& e) { return e.id == id; });
}

}  // namespace vesk
