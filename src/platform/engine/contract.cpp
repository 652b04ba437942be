/*
 * Logs a failed condition with its file and line; with VESK_STRICT_CONTRACTS defined it also
 * prints to stderr and aborts, otherwise the caller carries on.
 */
#include "platform/engine/contract.h"

#include <cstdio>
#include <cstdlib>

namespace vesk {

void ContractBroken(Log& log, const char* condition, const char* file, int line) {
    const std::string message =
        std::string("Contract broken: ") + condition + " (" + file + ":" + std::to_string(line) + ")";
    log.Error(message);
#if defined(VESK_STRICT_CONTRACTS)
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
#endif
}

}  // namespace vesk
