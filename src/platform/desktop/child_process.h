#pragma once
// Programs the desktop app starts (the link handler, the file dialog):
// started directly with an argument vector (never through a shell), never
// waited for on the frame loop. Poll collects their output and exit status
// without blocking.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/result.h"

namespace vesk {

class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (looked up on PATH) with `env` added to the environment
    // ("NAME=value"). With captureOutput its standard output is kept (up to
    // maxOutput bytes); otherwise it goes to /dev/null. Standard input is
    // /dev/null. The error says why it could not start.
    static Result<ChildProcess> Start(const std::vector<std::string>& argv, bool captureOutput,
                                      const std::vector<std::string>& env = {}, std::size_t maxOutput = 64 * 1024);

    // Reads what output is there and checks for exit; true once it has ended.
    bool Poll();
    bool finished() const { return finished_; }
    // The exit status, or -1 when it ended by a signal.
    int exitCode() const { return exitCode_; }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

    // Ends the program (SIGTERM) and reaps it.
    void Kill();
    // Stops watching without ending it; it is reaped in the background.
    void Detach();

private:
    pid_t pid_ = -1;
    int outFd_ = -1;
    bool finished_ = false;
    int exitCode_ = -1;
    std::string output_;
    std::size_t maxOutput_ = 0;
};

// Reaps detached children that have ended; call now and then (each frame).
void ReapDetachedChildren();

// Whether a program is found on PATH (an absolute or relative path: whether it is executable).
bool ProgramOnPath(const std::string& name);

}  // namespace vesk
