#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// Why an operation failed, in words that can be shown to the user.
struct Failure {
    QString reason;
};

// What an operation without a value came to: success, or its Failure. The
// calls that return one are [[nodiscard]] where a caller must look at it.
class Outcome {
public:
    Outcome() = default; // success
    Outcome(Failure failure) : m_failure(std::move(failure)) {}

    [[nodiscard]] bool ok() const { return !m_failure; }
    explicit operator bool() const { return ok(); }
    // The failure's reason; empty on success.
    [[nodiscard]] QString reason() const { return m_failure ? m_failure->reason : QString(); }

private:
    std::optional<Failure> m_failure;
};

// What an operation with a value came to: the value, or its Failure.
template <typename T>
class Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_value(std::move(failure)) {}

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(m_value); }
    explicit operator bool() const { return ok(); }
    // Only when ok().
    [[nodiscard]] const T &value() const { return std::get<T>(m_value); }
    // The failure's reason; empty on success.
    [[nodiscard]] QString reason() const { return ok() ? QString() : std::get<Failure>(m_value).reason; }

private:
    std::variant<T, Failure> m_value;
};
