#pragma once
// Exceptions of the shared run-time helpers that are not language errors.
// They carry their message; the language-level callers turn them into error
// codes where their behaviour says so.
#include <stdexcept>
#include <string>

namespace kv {

// A floating-point fault or an invalid number text ("Invalid floating value").
class EMathError : public std::runtime_error {
public:
    explicit EMathError(const std::string& msg) : std::runtime_error(msg) {}
};

// A text that cannot be converted or laid out (string too long, not a number).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const std::string& msg) : std::runtime_error(msg) {}
};

// A damaged compressed stream, or one whose output exceeds the allowed size.
class EDecompressionError : public std::runtime_error {
public:
    explicit EDecompressionError(const std::string& msg) : std::runtime_error(msg) {}
};

// The stream is sound but would inflate beyond the size allowed.
class EDecompressionTooLarge : public EDecompressionError {
public:
    EDecompressionTooLarge() : EDecompressionError("Decompressed text exceeds the allowed size") {}
};

} // namespace kv

namespace kv {

// A file or folder operation of the platform that failed ("Input error",
// "File not found: <name>" ...).
class EInOutError : public std::runtime_error {
public:
    EInOutError() : std::runtime_error(std::string()) {}
    explicit EInOutError(const std::string& msg) : std::runtime_error(msg) {}
};

} // namespace kv
