#pragma once
// Contract checks: conditions that only a bug in the program can break (an
// index past the end, a call in the wrong state). A broken contract is logged
// as an error naming the condition and the place, then the function returns
// (with `value` for VESK_CHECK_OR_RETURN); in the sanitizer build it aborts
// instead, so tests find the bug. Expected failures (bad input, a server that
// answers wrongly) are a Status or a Result, never a contract.
//
//   VESK_CHECK(engine().log(), index < items.size());
//   VESK_CHECK_OR_RETURN(log, texture != nullptr, false);
#include <string>

#include "platform/engine/log.h"

namespace vesk {

// Logs the broken contract; aborts when the build checks contracts strictly.
void ContractBroken(Log& log, const char* condition, const char* file, int line);

}  // namespace vesk

#define VESK_CHECK_OR_RETURN(log, condition, value)                        \
    do {                                                                   \
        if (!(condition)) {                                                \
            ::vesk::ContractBroken((log), #condition, __FILE__, __LINE__); \
            return value;                                                  \
        }                                                                  \
    } while (false)

#define VESK_CHECK(log, condition) VESK_CHECK_OR_RETURN(log, condition, )
