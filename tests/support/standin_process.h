#pragma once
// A stand-in of an external service (standins/NAME/) run for one test: its
// `run` started on a free loopback port with a data folder of its own,
// ready once GET /health answers, stopped with SIGTERM and its folder
// removed when the object goes. `url()` is the address the app is given
// (the stand-in's URL_TEMPLATE with the port filled in).
#include <filesystem>
#include <string>
#include <vector>

namespace vesk::test {

class StandinProcess {
public:
    explicit StandinProcess(const std::string& name, const std::vector<std::string>& extraArgs = {});
    ~StandinProcess();
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }
    int port() const { return port_; }
    const std::string& url() const { return url_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // The stand-in's request log (DIR/requests.log), one JSON object a line.
    std::vector<std::string> RequestLog() const;
    // The log once it holds at least `lines` lines, or as it is after five
    // seconds: a stand-in writes a request's line after it has answered it.
    std::vector<std::string> RequestLogOf(std::size_t lines) const;

private:
    int pid_ = -1;
    int port_ = 0;
    bool ready_ = false;
    std::string url_;
    std::string error_;
    std::filesystem::path dataDir_;
};

}  // namespace vesk::test
