#pragma once
#include <exception>

// The one exception type of the device library: it carries an ERR_* code and
// no message. The API layer turns it back into the code it returns.
class EException : public std::exception {
public:
    explicit EException(int code) noexcept : code(code) {}
    const char* what() const noexcept override { return ""; }

    int code;
};
