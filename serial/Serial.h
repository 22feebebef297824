// CSerial: one serial port with blocking, time-limited reads and writes on POSIX termios/poll.
//
// Contract
// - Every operation but TakeEvents and TakeLineErrors stores its outcome in the last error and
//   returns it: an empty std::error_code for success, else a SerialError (SerialError.h) or an
//   operating-system failure (its errno in std::generic_category(); LastErrorText() then holds
//   the system's reason).
// - Write and Read move an exact count under an overall time-out (kNoTimeLimit: no limit). A
//   time-out returns SerialError::Timeout with nothing left pending; the count then tells how
//   many bytes were moved before it. A time-out of zero (or less) moves only what can be moved
//   at once. A port opened without time limits takes only kNoTimeLimit (SerialError::Unsupported
//   otherwise).
// - Read returns at once when the count has arrived. Once the first byte has arrived, a gap of
//   kReadInterval without a further byte ends the read early: that is a success with the
//   smaller count in *pRead. Before the first byte only the time-out bounds the wait.
// - Writes are exclusive: any number of threads may call Write at once, and each call's bytes go
//   out together, never interleaved with another's; a call waits for its turn within its own
//   time-out (SerialError::Timeout with nothing written when the turn does not come in time).
//   WaitForEvent takes its turn as a write does. One Read may run beside the writes; two reads
//   at once are not supported.
// - CancelPendingIo and Close wake a blocked reader or writer at once, a writer waiting for its
//   turn included; it returns SerialError::Aborted. Only calls inside the port at that moment
//   are woken; a later call runs normally. Purge aborts them the same way. Close waits until no
//   call is inside the port before it closes it, so no call ever sees a reused descriptor.
// - The port is used exclusively: a second open of the same device fails. A failed Open leaves
//   the device open to others.
// - Open asks the driver for low latency (an adapter then passes on a short answer at once
//   instead of holding it for its latency timer); a driver or pseudo-terminal without the
//   setting refuses, which is no error (LowLatencyResult tells). Close undoes it where Open set it.
// - The peer hanging up (POLLHUP) is an error, not a time-out: the system's EIO.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>

#include "serial/SerialError.h"

struct termios;
struct serial_struct;

// The time-out of a transfer without limit.
inline constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::milliseconds::max();

// Event bits of the event mask.
constexpr std::uint32_t EV_RXCHAR = 0x0001;
constexpr std::uint32_t EV_BREAK = 0x0040;
constexpr std::uint32_t EV_ERR = 0x0080;

// Line error bits of TakeLineErrors.
constexpr std::uint32_t CE_RXOVER = 0x0001;
constexpr std::uint32_t CE_OVERRUN = 0x0002;
constexpr std::uint32_t CE_RXPARITY = 0x0004;
constexpr std::uint32_t CE_FRAME = 0x0008;
constexpr std::uint32_t CE_BREAK = 0x0010;

// Parity and stop-bit values of SetLineFormat.
constexpr std::uint8_t NOPARITY = 0;
constexpr std::uint8_t ODDPARITY = 1;
constexpr std::uint8_t EVENPARITY = 2;
constexpr std::uint8_t MARKPARITY = 3;
constexpr std::uint8_t SPACEPARITY = 4;
constexpr std::uint8_t ONESTOPBIT = 0;
constexpr std::uint8_t TWOSTOPBITS = 2;

// The gap that ends a read once its first byte has arrived.
inline constexpr std::chrono::milliseconds kReadInterval{30};

class CSerial
{
public:
    // How the line holds back data the other side cannot take: not at all (the module's line),
    // by the RTS/CTS lines, or by XON/XOFF characters.
    enum class FlowControl { None, RtsCts, XonXoff };
    // What ends a read before its whole count: a gap of kReadInterval once its first byte has
    // arrived (as Open sets it), or only its time-out.
    enum class ReadEnd { GapOrTimeout, TimeoutOnly };

    CSerial();
    virtual ~CSerial(); // closes the port if it is still open

    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // Opens a device path such as /dev/ttyUSB0 for exclusive use, raw mode, without flow
    // control, reads ending at the gap. Without timeLimits the transfers take only
    // kNoTimeLimit. SerialError::AlreadyOpen when a port is already open (the open one is left
    // untouched). The kernel sizes the port's queues itself.
    virtual std::error_code Open(const char* device, bool timeLimits);
    virtual std::error_code Close(); // success also when nothing is open
    virtual std::error_code SetLineFormat(std::uint32_t baudRate, std::uint8_t dataBits,
                                          std::uint8_t parity, std::uint8_t stopBits);
    virtual std::error_code SetEventMask(std::uint32_t mask);
    virtual std::error_code WaitForEvent(std::chrono::milliseconds timeout);
    // SerialError::BadMode for a value outside the enumeration.
    virtual std::error_code SetFlowControl(FlowControl mode);
    virtual std::error_code SetReadTimeouts(ReadEnd mode);
    virtual std::error_code Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                                  std::chrono::milliseconds timeout);
    virtual std::error_code Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                                 std::chrono::milliseconds timeout);

    std::error_code Purge(); // drops everything pending or buffered in both directions
    std::error_code SendBreak();
    std::uint32_t TakeEvents();
    std::uint32_t TakeLineErrors();
    std::error_code CancelPendingIo(); // wakes a blocked Read or Write: SerialError::Aborted

    bool IsOpen() const;
    std::error_code LastError() const;
    // The operating system's reason for the last failure (for example "Permission denied"),
    // empty when the last failure was not the operating system's.
    std::string LastErrorText() const;

    // How the driver answered the request for low latency at the last successful Open: 0 when
    // it is set, else the errno of the refusal (ENOTTY or EINVAL: the driver has no such
    // setting). -1 before the first open.
    int LowLatencyResult() const;

protected:
    // The driver calls of Open and Close, replaceable so that a test can play a driver that a
    // pseudo-terminal cannot (one that refuses the line settings, one that offers low latency).
    // Each returns 0, or -1 with errno set, as the system call does.
    virtual int ApplyLineSettings(int fd, const termios& tio);                  // tcsetattr, TCSANOW
    virtual int SerialInfo(int fd, unsigned long request, serial_struct* info); // TIOCGSERIAL/TIOCSSERIAL

private:
    // Open's steps on the new descriptor: 0 or the system's error; the low latency asked for.
    struct LowLatency
    {
        bool set = false; // set by us, to be taken back at Close
        int result = 0;   // the driver's refusal, if any
    };
    int MakeRaw(int fd, termios tio);
    LowLatency AskLowLatency(int fd);

    // Implementation state; see Serial.cpp.
    struct Impl;
    Impl* m_impl;
};
