#pragma once
// Writes the programs' event lines to stdout on a thread of its own, in the
// order they were handed over. A frame only copies the text: formatting a
// line and writing it (a 146 KB answer in the log, a pipe that is read
// slowly) are no part of the frame's time.
//
//   EventLineWriter writer(std::cout, /*flushEachLine=*/true);  // before the app host:
//   AppHost host(...);                                          // it outlives the engine
//   PrintEventLines(host.engine(), clock, writer);
//
// Flush() waits until every line handed over has been written; the
// destructor writes what is left.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace vesk {

class EventLineWriter {
public:
    // `flushEachLine`: the stream is flushed as soon as no line waits, so a
    // reader sees every line without delay (the window's output).
    EventLineWriter(std::ostream& out, bool flushEachLine);
    ~EventLineWriter();
    EventLineWriter(const EventLineWriter&) = delete;
    EventLineWriter& operator=(const EventLineWriter&) = delete;

    // "T [kind] text" (FormatEventLine), made on the writer's thread.
    void Event(double seconds, std::string_view kind, std::string_view text);
    // A line as it is (the script's dump).
    void Line(std::string_view line);
    void Flush();

private:
    struct Pending {
        double seconds = 0;
        bool event = false;
        std::string kind, text;
        std::string note;  // "… [cut: N bytes]" after a text cut before the copy
    };
    void Push(Pending line);
    void Run();

    std::ostream& out_;
    const bool flushEachLine_;
    std::mutex mutex_;
    std::condition_variable wake_, written_;
    std::deque<Pending> queue_;
    bool writing_ = false, stopping_ = false;
    std::thread thread_;
};

}  // namespace vesk
