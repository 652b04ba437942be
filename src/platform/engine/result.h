#pragma once
// Expected failures, one shape everywhere: a Status (done, or why not) and a
// Result<T> (a value, or why there is none). The message is for a person: a
// log line, a snackbar, an error on stderr. Components never throw; what
// cannot happen in a correct program is a contract (contract.h), not a Status.
//
//   Status SaveFile(...);            if (Status s = SaveFile(...); !s) Log(s.error());
//   Result<Image> Decode(...);       if (auto image = Decode(...)) Use(*image);
//   return Fail("no such file");     // either of them, failed
#include <optional>
#include <string>
#include <utility>

namespace vesk {

// Why something failed; converts to a failed Status or Result<T>.
struct Failure {
    std::string message;
};
inline Failure Fail(std::string message) {
    return Failure{std::move(message)};
}

class [[nodiscard]] Status {
public:
    Status() = default;                                                             // done
    Status(Failure failure) : error_(std::move(failure.message)), failed_(true) {}  // NOLINT: implicit by design

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    // Empty when ok.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    bool failed_ = false;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}                    // NOLINT: implicit by design
    Result(Failure failure) : error_(std::move(failure.message)) {}  // NOLINT: implicit by design

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    // Only when ok.
    T& value() & { return *value_; }
    const T& value() const& { return *value_; }
    T&& value() && { return std::move(*value_); }
    T& operator*() & { return *value_; }
    const T& operator*() const& { return *value_; }
    T&& operator*() && { return std::move(*value_); }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T value_or(T fallback) const& { return value_ ? *value_ : std::move(fallback); }
    // Empty when ok.
    const std::string& error() const { return error_; }
    Status status() const { return ok() ? Status{} : Status{Fail(error_)}; }

private:
    std::optional<T> value_;
    std::string error_;
};

}  // namespace vesk
