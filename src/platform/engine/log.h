#pragma once
// The log of one running app: three levels and pluggable sinks. Every
// component logs through its engine's log (`engine().log().Info(...)`); the
// headless runner, the desktop app and tests attach sinks.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log {
public:
    void Info(std::string_view message) { Write(LogLevel::Info, message); }
    void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    void Error(std::string_view message) { Write(LogLevel::Error, message); }
    void Write(LogLevel level, std::string_view message);

    // Returns an id for RemoveSink. Sinks run in the order they were added.
    int AddSink(LogSink sink);
    void RemoveSink(int id);

private:
    struct SinkEntry {
        int id;
        LogSink sink;
    };
    std::vector<SinkEntry> sinks_;
    int nextSinkId_ = 1;
};

// Keeps a sink attached for the lifetime of the object.
class ScopedLogSink {
public:
    ScopedLogSink(Log& log, LogSink sink) : log_(log), id_(log.AddSink(std::move(sink))) {}
    ~ScopedLogSink() { log_.RemoveSink(id_); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    Log& log_;
    int id_;
};

}  // namespace vesk
