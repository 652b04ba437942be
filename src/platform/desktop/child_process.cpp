/*
 * Starts programs with posix_spawnp and follows them without blocking. Start hands out a
 * ChildProcess that holds the pid and, if asked, the read end of a pipe; repeated Poll calls drain
 * the pipe and try waitpid until the child is reaped. finished_ means the pid is no longer this
 * object's to wait for, after an exit, Kill or Detach, and each of these checks it first, since
 * the system may reuse a reaped pid. Children given up while running go to a mutex-guarded list
 * that ReapDetachedChildren thins out, so they do not stay zombies.
 */
#include "platform/desktop/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace vesk {
namespace {
std::mutex& DetachedMutex() {
    static std::mutex m;
    return m;
}
std::vector<pid_t>& Detached() {
    static std::vector<pid_t> pids;
    return pids;
}
}  // namespace

// Destroying the object does not end a running child: its pid moves to the detached list, and only
// the pipe's read end is closed.
ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !finished_) Detach();
    if (outFd_ >= 0) close(outFd_);
}

// The member initialisers have already set pid_ and outFd_ to -1, so the assignment finds nothing
// to detach or close.
ChildProcess::ChildProcess(ChildProcess&& o) noexcept {
    *this = std::move(o);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this == &o) return *this;
    // The child held so far is given up before its pid and descriptor are overwritten; otherwise
    // neither could be reaped or closed later.
    if (pid_ > 0 && !finished_) Detach();
    if (outFd_ >= 0) close(outFd_);
    pid_ = o.pid_;
    outFd_ = o.outFd_;
    finished_ = o.finished_;
    exitCode_ = o.exitCode_;
    output_ = std::move(o.output_);
    maxOutput_ = o.maxOutput_;
    // Ownership has moved: with these values the source's destructor neither detaches the child
    // nor closes the pipe.
    o.pid_ = -1;
    o.outFd_ = -1;
    o.finished_ = true;
    return *this;
}

Result<ChildProcess> ChildProcess::Start(const std::vector<std::string>& argv, bool captureOutput,
                                         const std::vector<std::string>& env, std::size_t maxOutput) {
    if (argv.empty()) return Fail("no program");
    // The pointers lead into argv's own strings, and exec needs the null at the end.
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; e && *e; ++e) envStrings.emplace_back(*e);
    for (auto& add : env) {
        auto eq = add.find('=');
        std::string name = add.substr(0, eq);
        // An inherited entry of the same name goes first, so the name is not there twice. The '='
        // is part of the comparison: "PATH=/x" removes "PATH=/bin" but not "PATHEXT=y".
        std::erase_if(envStrings, [&](const std::string& s) { return s.compare(0, name.size() + 1, name + "=") == 0; });
        envStrings.push_back(add);
    }
    // Pointers are taken only now that envStrings is complete, since its growth could move the
    // strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of started programs; the copy that dup2 puts on
    // descriptor 1 does not carry the flag and stays open.
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return Fail(std::string("pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (captureOutput)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with default signal handling whatever the app set up.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // A blocked-signal mask survives exec, so the child is given an empty one.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The parent's copy of the write end must go, or read would never report the end of the
    // output.
    if (captureOutput) close(pipeFds[1]);
    // posix_spawnp returns its error number rather than setting errno, hence strerror(rc).
    if (rc != 0) {
        if (captureOutput) close(pipeFds[0]);
        return Fail("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    ChildProcess p;
    p.pid_ = pid;
    p.maxOutput_ = maxOutput;
    if (captureOutput) {
        p.outFd_ = pipeFds[0];
        // Without O_NONBLOCK the read in Poll would wait for a quiet child.
        fcntl(p.outFd_, F_SETFL, fcntl(p.outFd_, F_GETFL) | O_NONBLOCK);
    }
    return p;
}

// Also true for an object that never started anything, so a loop on Poll ends.
bool ChildProcess::Poll() {
    if (finished_ || pid_ <= 0) return true;
    if (outFd_ >= 0) {
        char buf[4096];
        while (true) {
            ssize_t n = read(outFd_, buf, sizeof buf);
            if (n > 0) {
                // Output past the cap is read and dropped, so the child does not stall on a full
                // pipe. With a cap of 65536 and 65000 bytes kept, a read of 4096 adds 536.
                std::size_t room = maxOutput_ > output_.size() ? maxOutput_ - output_.size() : 0;
                output_.append(buf, std::min(room, static_cast<std::size_t>(n)));
                continue;
            }
            // The end of the output is not the end of the program; waitpid below decides that.
            if (n == 0) {  // the write end closed
                close(outFd_);
                outFd_ = -1;
            }
            break;  // EAGAIN: nothing more for now
        }
    }
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        // Drain what is left in the pipe.
        if (outFd_ >= 0) {
            char buf[4096];
            // Output written between the last read and the exit is still in the pipe. The loop
            // stops at end of file, or at EAGAIN if a process the child started still holds the
            // write end.
            ssize_t n;
            while ((n = read(outFd_, buf, sizeof buf)) > 0) {
                std::size_t room = maxOutput_ > output_.size() ? maxOutput_ - output_.size() : 0;
                output_.append(buf, std::min(room, static_cast<std::size_t>(n)));
            }
            close(outFd_);
            outFd_ = -1;
        }
        finished_ = true;
        // A program that exits with 3 gives 3; one ended by a signal gives -1.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else if (r < 0 && errno == ECHILD) {
        // The child was already reaped elsewhere, so its status is unknown and exitCode_ stays -1.
        finished_ = true;
    }
    return finished_;
}

void ChildProcess::Kill() {
    if (pid_ <= 0 || finished_) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits until the child is gone. exitCode_ becomes -1 even if the program caught the signal
    // and exited by itself, and output not yet polled is not collected.
    waitpid(pid_, &status, 0);
    finished_ = true;
    exitCode_ = -1;
}

void ChildProcess::Detach() {
    if (pid_ <= 0 || finished_) return;
    std::lock_guard lock(DetachedMutex());
    Detached().push_back(pid_);
    // Finished here means no longer watched: the program may still run, and exitCode() stays -1.
    finished_ = true;
}

void ReapDetachedChildren() {
    std::lock_guard lock(DetachedMutex());
    // A return of 0 means still running and keeps the entry; a reaped pid, or one that is no
    // longer a child, leaves the list.
    std::erase_if(Detached(), [](pid_t pid) {
        int status = 0;
        pid_t r = waitpid(pid, &status, WNOHANG);
        return r == pid || (r < 0 && errno == ECHILD);
    });
}

// GCC 12 warns (-Wrestrict) inside the std::string assignment `dir = "."`
// below, inlined from libstdc++, about an overlap at an impossible length: a
// known false positive of that compiler (GCC bug 105329), silenced here only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
#endif
bool ProgramOnPath(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos) return access(name.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The <= lets an empty last entry count. "/bin:" has size 5: the first pass takes "/bin", the
    // second starts at 5 and gets an empty entry, read as the current directory, and start = 6
    // ends the loop.
    while (start <= p.size()) {
        std::size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string dir = p.substr(start, end - start);
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace vesk
