#pragma once
// Results as values: a file service gives back what it made, or the Error.

#include <cassert>
#include <cstdlib>
#include <optional>
#include <utility>
#include <variant>

#include "platform/dos/error.h"

namespace dos {

// `if (result)` asks whether the service succeeded, also for a Result<bool>.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value of a failed service is a fault of the caller's; release
    // builds drop asserts, so it ends the program rather than reading garbage.
    T& value() {
        if (!ok()) std::abort();
        return *std::get_if<0>(&v_);
    }
    const T& value() const {
        if (!ok()) std::abort();
        return *std::get_if<0>(&v_);
    }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const {
        assert(!ok());
        return *std::get_if<1>(&v_);
    }

private:
    std::variant<T, Error> v_;
};

// The result of a service that gives back nothing but success or an Error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}

    bool ok() const { return !error_; }
    explicit operator bool() const { return ok(); }
    const Error& error() const {
        assert(!ok());
        return *error_;
    }

private:
    std::optional<Error> error_;
};

}  // namespace dos
