#pragma once
// A value or a human-readable error text. Failures travel as values in Brisklet; nothing
// throws across a module boundary.

#include <string>
#include <utility>
#include <variant>

// [[nodiscard]]: a failure dropped on the floor is a bug; a caller that really does not care
// says so with a (void) cast and a comment.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    static Result failure(std::string message) { return Result(Failure{std::move(message)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const std::string& error() const { return std::get<1>(state_).message; }

private:
    struct Failure {
        std::string message;
    };
    explicit Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    std::variant<T, Failure> state_;
};

// For operations that only succeed or fail.
struct Done {};
using Status = Result<Done>;
inline Status success() { return Status(Done{}); }
