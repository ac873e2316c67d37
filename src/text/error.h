#pragma once
// Failures are raised as errors carrying the system's message text.
#include <stdexcept>
#include <string>

namespace sorvane {

// An error whose what() is a UTF-8 message meant for the user.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message, int code = 0)
        : std::runtime_error(message), code_(code) {}
    // errno-style code where one applies, 0 otherwise.
    int code() const noexcept { return code_; }

private:
    int code_;
};

// The system's text for an errno value ("No such file or directory").
std::string SystemMessage(int err);

// Throws Error(SystemMessage(err), err).
[[noreturn]] void ThrowSystemError(int err);

}  // namespace sorvane
