#pragma once
// A stand-in of an external service (standins/<name>/run) for one test: on
// a free loopback port, with a data folder of its own; stopped with SIGTERM
// and its folder removed when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <string>

namespace vesk::test {

class StandinProcess {
public:
    explicit StandinProcess(const std::string& name);
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    // Whether it answered GET /health; else error() says why.
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Where it writes (its --data-dir).
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // What it wrote on stderr so far.
    std::string Log() const;

private:
    bool Launch(const std::string& run);
    void Stop();

    std::filesystem::path root_;
    std::filesystem::path dataDir_;
    pid_t pid_ = -1;
    int port_ = 0;
    bool ok_ = false;
    std::string error_;
};

}  // namespace vesk::test
