#include "app/event_line_writer.h"

#include <utility>

#include "app/app_options.h"
#include "platform/engine/text_format.h"

namespace vesk {

// The thread starts here, so thread_ must stay the last member: Run uses the mutex, queue and
// flags at once.
EventLineWriter::EventLineWriter(std::ostream& out, bool flushEachLine)
    : out_(out), flushEachLine_(flushEachLine), thread_([this] { Run(); }) {}

EventLineWriter::~EventLineWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    out_.flush();
}

void EventLineWriter::Event(double seconds, std::string_view kind, std::string_view text) {
    // A 50 MB answer in the log is copied only as far as the line shows it;
    // the note keeps its length.
    std::string note;
    const std::string_view shown = CutForLog(text, note);
    Push({seconds, true, std::string(kind), std::string(shown), std::move(note)});
}

void EventLineWriter::Line(std::string_view line) {
    Push({0, false, {}, std::string(line), {}});
}

void EventLineWriter::Push(Pending line) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void EventLineWriter::Flush() {
    std::unique_lock lock(mutex_);
    // The queue is already empty while Run still writes its batch, hence the second condition.
    written_.wait(lock, [this] { return queue_.empty() && !writing_; });
    out_.flush();
}

void EventLineWriter::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything written
        std::deque<Pending> batch;
        batch.swap(queue_);
        writing_ = true;
        lock.unlock();
        for (const Pending& line : batch)
            out_ << (line.event ? FormatEventLine(line.seconds, line.kind, line.text) + line.note : line.text) << '\n';
        if (flushEachLine_) out_.flush();
        batch.clear();  // a large text is freed here, not on the frame loop
        lock.lock();
        writing_ = false;
        if (queue_.empty()) written_.notify_all();
    }
}

}  // namespace vesk
