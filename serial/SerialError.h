// What a CSerial call can fail with, as a std::error_code: the port's own conditions in
// SerialCategory(), an operating-system failure as its errno in std::generic_category().
//
//   if (const std::error_code ec = port.Read(...); ec == SerialError::Timeout) ...
//   if (ec == std::errc::permission_denied) ...
#pragma once

#include <cstdint>
#include <system_error>

enum class SerialError {
    Timeout = 1,   // the time-out ran out first
    Aborted,       // ended by CancelPendingIo, Purge or Close
    NotOpen,       // no port is open, or it is being closed
    AlreadyOpen,   // Open on a port that is open
    BadLineFormat, // a rate, data bit count, parity or stop bit count the port cannot take
    BadMode,       // a flow control or read time-out mode that does not exist
    Unsupported,   // a time-limited transfer on a port opened without time limits
};

const std::error_category& SerialCategory();

std::error_code make_error_code(SerialError e); // found by std::error_code's constructor

template <>
struct std::is_error_code_enum<SerialError> : std::true_type
{
};

// The number a message shows for a port failure that has no system reason ("error 1460"):
// the numbers users have always seen for these failures, so that their messages stay the same.
// A system failure is 0x20000000 + errno, no failure 0.
std::uint32_t SerialErrorNumber(const std::error_code& ec);
