#pragma once
// Log facade: three levels and pluggable sinks. Every component logs through
// here; the headless runner, the desktop app and tests attach sinks.
#include <functional>
#include <string>
#include <string_view>

namespace vesk {

enum class LogLevel { Info, Warning, Error };

const char* LogLevelName(LogLevel level);  // "info", "warning", "error"

using LogSink = std::function<void(LogLevel, std::string_view)>;

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Returns an id for RemoveSink. Sinks run in the order they were added.
    static int AddSink(LogSink sink);
    static void RemoveSink(int id);
};

// Keeps a sink attached for the lifetime of the object.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink) : id_(Log::AddSink(std::move(sink))) {}
    ~ScopedLogSink() { Log::RemoveSink(id_); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    int id_;
};

}  // namespace vesk
