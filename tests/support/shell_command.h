#pragma once
// Runs a shell command line for a test and collects what it prints on stdout.
#include <string>

namespace vesk::test {

struct CommandResult {
    int code = -1;  // the exit status; -1 when it could not run or did not exit
    std::string out;
};

CommandResult RunCommand(const std::string& commandLine);

}  // namespace vesk::test
