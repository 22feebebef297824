// What a call of the library throws: every failure is a kelvane::Error, whose what() says in
// English what failed and why (with the system's reason for a port or a file), and whose kind
// tells a program what to do about it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "kelvane/export.hpp"

namespace kelvane {

enum class ErrorKind
{
    Refused,     // the module refused (its result code says why), lacks the command, or the
                 // data does not fit the model
    Usage,       // a value out of range, a call on a closed module: the caller's mistake
    Port,        // the port cannot be opened, or the module gave no valid answer on it
    File,        // a file or folder cannot be read or written, or is no whole backup
    Interrupted, // cancel() (or Ctrl-C in Python) ended the call
    Store,       // the store of people and fingers failed (store.hpp: StoreError)
};

class KELVANE_API Error : public std::runtime_error
{
public:
    Error(ErrorKind kind, const std::string& message, std::optional<int> resultCode = std::nullopt);
    ~Error() override;

    ErrorKind kind() const noexcept { return m_kind; }
    // The module's result code (0x11 "Verify NG", 0x23 "Time Out", ...: the low byte of DAT of
    // its failure answer) when the module refused; none otherwise.
    std::optional<int> result_code() const noexcept { return m_resultCode; }

private:
    ErrorKind m_kind;
    std::optional<int> m_resultCode;
};

class KELVANE_API RefusedError : public Error
{
public:
    explicit RefusedError(const std::string& message, std::optional<int> resultCode = std::nullopt);
    ~RefusedError() override;
};

class KELVANE_API UsageError : public Error
{
public:
    explicit UsageError(const std::string& message);
    ~UsageError() override;
};

class KELVANE_API PortError : public Error
{
public:
    explicit PortError(const std::string& message);
    ~PortError() override;
};

class KELVANE_API FileError : public Error
{
public:
    explicit FileError(const std::string& message);
    ~FileError() override;
};

class KELVANE_API CancelledError : public Error
{
public:
    explicit CancelledError(const std::string& message);
    ~CancelledError() override;
};

// A short name of a kind for logs: "refused", "usage", "port", "file", "interrupted", "store".
KELVANE_API const char* error_kind_name(ErrorKind kind) noexcept;

} // namespace kelvane
