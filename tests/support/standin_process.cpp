/*
 * Launches a child process with fork and exec, polls it over HTTP until it is healthy, and ends
 * and reaps it on destruction. A missing program or a child that stays silent shows up as ready()
 * false with a text in error(). pid_ is above zero only while there is a child left to reap, and
 * the destructor relies on that. The log readers reread a file in the child's data folder, so they
 * see whatever it has written so far.
 */
#include "support/standin_process.h"

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "platform/net/http_client.h"

namespace vesk::test {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A port the system just handed out, closed again for the stand-in to take.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    int port = 0;
    // sin_port is still zero here, so bind lets the kernel choose a free port and getsockname
    // reads back which one. If either call fails, the port stays 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

// The value of KEY in a standin.conf of shell assignments (quotes removed).
std::string ConfValue(const fs::path& conf, const std::string& key) {
    std::ifstream in(conf);
    for (std::string line; std::getline(in, line);) {
        // The "=" is part of the match, so the key URL does not pick up a URL_TEMPLATE line. The
        // first matching line wins.
        if (!line.starts_with(key + "=")) continue;
        std::string value = line.substr(key.size() + 1);
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        // 'abc' becomes abc, while 'abc" is left as it is.
        if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

// Sends one GET and pumps the client on this thread for up to a second. A timeout gives false, as
// does a response whose ok is not set.
bool Answers(const std::string& url) {
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Start({HttpMethod::Get, url, {}, ""}, [&](HttpResponse&& r) { result = std::move(r); });
    const auto giveUp = std::chrono::steady_clock::now() + 1s;
    while (!result && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!result) client.Wait(20ms);
    }
    return result && result->ok;
}

}  // namespace

StandinProcess::StandinProcess(const std::string& name, const std::vector<std::string>& extraArgs) {
    const fs::path dir = fs::path(VESK_SOURCE_DIR) / "standins" / name;
    const fs::path run = dir / "run";
    if (!fs::exists(run)) {
        error_ = "no stand-in " + run.string();
        return;
    }
    // The process id and a random number keep the folders of tests running side by side apart.
    std::random_device rd;
    dataDir_ = fs::temp_directory_path() /
               ("vesk-standin-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(dataDir_);
    // Nothing holds the port between FreePort closing it and the child binding it, so each attempt
    // asks for a fresh one. The attempts share one data folder.
    for (int attempt = 0; attempt < 3 && !ready_; ++attempt) {
        port_ = FreePort();
        std::vector<std::string> args{run.string(), "--port", std::to_string(port_), "--data-dir", dataDir_.string()};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        // These pointers lead into the strings of args, which must not change until execv has run.
        // The array is built before the fork because allocating in the child of a threaded process
        // can deadlock.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        // A failed execv must leave through _exit, since exit would run the parent's exit handlers
        // and flush its copied buffers a second time.
        if (pid_ == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < giveUp) {
            if (Answers(baseUrl() + "/health")) {
                ready_ = true;
                break;
            }
            int status = 0;
            // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended.
            // That call reaps it, so pid_ is cleared to keep a later kill from hitting a process
            // that reuses the number.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended (the port was taken meanwhile?)
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
        if (!ready_ && pid_ > 0) {  // alive but silent: give up on this one
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    if (!ready_) {
        error_ = "stand-in " + name + " did not answer on port " + std::to_string(port_);
        return;
    }
    url_ = ConfValue(dir / "standin.conf", "URL_TEMPLATE");
    // 6 is the length of "@PORT@", and only the first occurrence is replaced: with port 40123,
    // host:@PORT@/x becomes host:40123/x.
    if (auto at = url_.find("@PORT@"); at != std::string::npos) url_.replace(at, 6, std::to_string(port_));
}

StandinProcess::~StandinProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // 100 polls 20 ms apart give the child about two seconds to act on SIGTERM.
        for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
        // If the loop already reaped the child, waitpid now returns -1 rather than 0, so SIGKILL
        // goes only to one that is still running.
        if (::waitpid(pid_, &status, WNOHANG) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
    }
    // The error_code overload reports a failed removal instead of throwing, which would terminate
    // the program from a destructor. dataDir_ is empty when the constructor found no program to
    // run.
    std::error_code ec;
    if (!dataDir_.empty()) fs::remove_all(dataDir_, ec);
}

std::vector<std::string> StandinProcess::RequestLog() const {
    std::vector<std::string> lines;
    std::ifstream in(dataDir_ / "requests.log");
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The result can hold more or fewer lines than asked for, so callers must check its size before
// indexing.
std::vector<std::string> StandinProcess::RequestLogOf(std::size_t lines) const {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto log = RequestLog();
    while (log.size() < lines && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        log = RequestLog();
    }
    return log;
}

}  // namespace vesk::test
