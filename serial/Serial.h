// CSerial: one serial port with blocking, time-limited reads and writes on POSIX termios/poll.
//
// Contract
// - Every operation but TakeEvents and TakeLineErrors stores its outcome in the last error and
//   returns it: 0 for success, else one of the codes below or an operating-system failure
//   (SERIAL_OS_ERROR_BASE + errno; LastErrorText() then holds the system's reason).
// - Write and Read move an exact count under an overall time-out in milliseconds
//   (INFINITE: no limit). A time-out returns ERROR_TIMEOUT with nothing left pending; the
//   count then tells how many bytes were moved before it. A time-out of 0 moves only what
//   can be moved at once. A port opened without the overlapped flag takes only INFINITE
//   (ERROR_INVALID_FUNCTION otherwise); a non-null overlapped gives ERROR_NOT_SUPPORTED.
// - Read returns at once when the count has arrived. Once the first byte has arrived, a gap of
//   READ_INTERVAL_MS without a further byte ends the read early: that is a success with the
//   smaller count in *pRead. Before the first byte only the time-out bounds the wait.
// - Writes are exclusive: any number of threads may call Write at once, and each call's bytes go
//   out together, never interleaved with another's; a call waits for its turn within its own
//   time-out (ERROR_TIMEOUT with nothing written when the turn does not come in time).
//   WaitForEvent takes its turn as a write does. One Read may run beside the writes; two reads
//   at once are not supported.
// - CancelPendingIo and Close wake a blocked reader or writer at once, a writer waiting for its
//   turn included; it returns ERROR_OPERATION_ABORTED. Only calls inside the port at that moment
//   are woken; a later call runs normally. Purge aborts them the same way. Close waits until no
//   call is inside the port before it closes it, so no call ever sees a reused descriptor.
// - The port is used exclusively: a second open of the same device fails. A failed Open leaves
//   the device open to others.
// - Open asks the driver for low latency (an adapter then passes on a short answer at once
//   instead of holding it for its latency timer); a driver or pseudo-terminal without the
//   setting refuses, which is no error (LowLatencyResult tells). Close undoes it where Open set it.
// - The peer hanging up (POLLHUP) is an error, not a time-out: SERIAL_OS_ERROR_BASE + EIO.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

struct termios;
struct serial_struct;

constexpr std::uint32_t INFINITE = 0xFFFFFFFF;

constexpr std::uint32_t ERROR_SUCCESS = 0;
constexpr std::uint32_t ERROR_INVALID_FUNCTION = 1;
constexpr std::uint32_t ERROR_INVALID_HANDLE = 6;
constexpr std::uint32_t ERROR_NOT_SUPPORTED = 50;
constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87; // a line format the port cannot take
constexpr std::uint32_t ERROR_OPERATION_ABORTED = 995;
constexpr std::uint32_t ERROR_ALREADY_INITIALIZED = 1247;
constexpr std::uint32_t ERROR_TIMEOUT = 1460;
constexpr std::uint32_t E_INVALIDARG = 0x80070057;
// An operating-system failure is SERIAL_OS_ERROR_BASE + errno.
constexpr std::uint32_t SERIAL_OS_ERROR_BASE = 0x20000000;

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

constexpr std::uint32_t READ_INTERVAL_MS = 30;

class CSerial
{
public:
    enum FlowControl { FLOW_NONE = 0, FLOW_HARDWARE = 1, FLOW_SOFTWARE = 2 };
    enum ReadTimeoutMode { READ_TIMEOUT_INTERVAL = 0, READ_TIMEOUT_BLOCKING = 1 };

    CSerial();
    virtual ~CSerial(); // closes the port if it is still open

    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    // Opens a device path such as /dev/ttyUSB0 for exclusive use, raw mode.
    // ERROR_ALREADY_INITIALIZED when a port is already open (the open one is left untouched).
    virtual std::uint32_t Open(const char* device, std::uint32_t inQueue, std::uint32_t outQueue,
                               bool overlapped);
    virtual std::uint32_t Close(); // 0, also when nothing is open
    virtual std::uint32_t SetLineFormat(std::uint32_t baudRate, std::uint8_t dataBits,
                                        std::uint8_t parity, std::uint8_t stopBits);
    virtual std::uint32_t SetEventMask(std::uint32_t mask);
    virtual std::uint32_t WaitForEvent(void* overlapped, std::uint32_t timeoutMs);
    virtual std::uint32_t SetFlowControl(int mode);
    virtual std::uint32_t SetReadTimeouts(int mode);
    // overlapped must be null: completion is always handled inside the call.
    virtual std::uint32_t Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                                void* overlapped, std::uint32_t timeoutMs);
    virtual std::uint32_t Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                               void* overlapped, std::uint32_t timeoutMs);

    std::uint32_t Purge();           // drops everything pending or buffered in both directions
    std::uint32_t SendBreak();
    std::uint32_t TakeEvents();
    std::uint32_t TakeLineErrors();
    std::uint32_t CancelPendingIo(); // wakes a blocked Read or Write, which then returns 995

    bool IsOpen() const;
    std::uint32_t LastError() const;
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
