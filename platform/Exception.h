#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tessik {

// Base of every error the program raises itself; carries a UTF-8 message.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : fMessage(std::move(message)) {}
    explicit Exception(const std::u16string& message);
    const char* what() const noexcept override { return fMessage.c_str(); }
    const std::string& Message() const { return fMessage; }

private:
    std::string fMessage;
};

// A text that is not a number in the accepted notation.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace tessik
