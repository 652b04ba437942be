/*
 * Reads the child's output to its end before pclose waits for it, so a command with much output
 * cannot stall on a full pipe.
 */
#include "support/shell_command.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace vesk::test {

CommandResult RunCommand(const std::string& commandLine) {
    CommandResult r;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int status = pclose(p);
    // A command killed by a signal has no exit code and gives -1.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace vesk::test
