#include "support/standin_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "platform/http_client.h"

extern char** environ;

namespace vesk::test {
namespace {
using namespace std::chrono_literals;

// A port nobody listens on now (another process may still take it before
// the stand-in does; Launch then tries again).
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

bool Healthy(const std::string& url) {
    HttpClient client;
    std::optional<HttpResponse> result;
    client.Start({"GET", url + "/health", {}, ""}, [&](HttpResponse&& r) { result = std::move(r); });
    const auto giveUp = std::chrono::steady_clock::now() + 2s;
    while (!result && std::chrono::steady_clock::now() < giveUp) {
        client.Poll();
        if (!result) client.Wait(20ms);
    }
    return result && result->ok;
}
}  // namespace

StandinProcess::StandinProcess(const std::string& name) {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("vesk-standin-" + name + "-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    dataDir_ = root_ / "data";
    std::filesystem::create_directories(dataDir_);
    const std::string run = std::string(VESK_SOURCE_DIR) + "/standins/" + name + "/run";
    for (int attempt = 0; attempt < 3 && !ok_; ++attempt) ok_ = Launch(run);
}

bool StandinProcess::Launch(const std::string& run) {
    port_ = FreePort();
    const std::string port = std::to_string(port_), data = dataDir_.string(), log = (root_ / "stderr.txt").string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::vector<std::string> args = {run, "--port", port, "--data-dir", data, "--quiet"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&pid_, run.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        pid_ = -1;
        error_ = "cannot start " + run + ": " + std::strerror(spawned);
        return false;
    }
    const auto giveUp = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (Healthy(BaseUrl())) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {  // it ended: the port was taken, or worse
            pid_ = -1;
            error_ = run + " ended: " + Log();
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    error_ = run + " did not answer /health: " + Log();
    Stop();
    return false;
}

std::string StandinProcess::Log() const {
    std::ifstream f(root_ / "stderr.txt");
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void StandinProcess::Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && ::waitpid(pid_, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    if (::waitpid(pid_, &status, WNOHANG) == 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
    }
    pid_ = -1;
}

StandinProcess::~StandinProcess() {
    Stop();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace vesk::test
