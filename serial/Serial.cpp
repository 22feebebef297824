#include "serial/Serial.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <linux/serial.h>

namespace {

using Clock = std::chrono::steady_clock; // CLOCK_MONOTONIC

enum class Direction { None, Read, Write };

// Deadline of a call; a default one never expires.
struct Deadline
{
    bool infinite = true;
    Clock::time_point at{};

    // A time-out longer than the clock can count to is no limit either.
    static Deadline After(std::chrono::milliseconds timeout)
    {
        Deadline d;
        const Clock::time_point now = Clock::now();
        if (timeout < std::chrono::duration_cast<std::chrono::milliseconds>(
                          Clock::time_point::max() - now)) {
            d.infinite = false;
            d.at = now + timeout;
        }
        return d;
    }
};

speed_t SpeedOf(std::uint32_t baudRate)
{
    switch (baudRate) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return 0; // B0: not a rate we set
    }
}

void Signal(int fd)
{
    const std::uint64_t one = 1;
    // The counter can only fail to grow at its maximum, when it is signalled anyway.
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

void Drain(int fd)
{
    std::uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd, &value, sizeof value);
}

} // namespace

struct CSerial::Impl
{
    // Guards the fields below up to lowLatencyResult; idleCv tells Close that a call has left,
    // writeTurnCv tells waiting writers that the line is free or that they are woken.
    std::mutex mutex;
    std::condition_variable idleCv;
    std::condition_variable writeTurnCv;
    int fd = -1;
    bool closing = false;
    int activeCalls = 0;     // calls inside the port, writers waiting for their turn included
    bool readActive = false;
    bool writeActive = false; // a writer has the line (one at a time)
    // Counts the wake-ups of CancelPendingIo, Purge and Close: a writer waiting for its turn
    // gives up when it changes.
    std::uint64_t wakeCount = 0;
    // Wake-up descriptors of the two directions (eventfd), signalled by CancelPendingIo, Purge
    // and Close while a call of that direction is inside; drained when the next call starts.
    int readWake = -1;
    int writeWake = -1;
    bool timeLimits = false;     // opened with time limits
    bool intervalReads = true;   // ReadEnd::GapOrTimeout: the 30 ms gap ends a started read
    bool lowLatencySet = false;  // Open set the driver's low latency flag; Close clears it
    int lowLatencyResult = -1;

    mutable std::mutex errorMutex;
    std::error_code lastError;

    std::atomic<std::uint32_t> events{0};
    std::atomic<std::uint32_t> watchedEvents{0};
    serial_icounter_struct lastCounts{};
    bool haveCounts = false;

    // Serialises Open and Close against each other.
    std::mutex openCloseMutex;

    class CallScope;

    std::error_code Result(std::error_code ec)
    {
        std::lock_guard<std::mutex> lock(errorMutex);
        lastError = ec;
        return ec;
    }

    std::error_code OsResult(int err) { return Result({err, std::generic_category()}); }

    // Success when a transfer may take this time-out, else why not. Caller holds mutex.
    std::error_code CheckTimeoutLocked(std::chrono::milliseconds timeout) const
    {
        if (!timeLimits && timeout != kNoTimeLimit)
            return SerialError::Unsupported;
        return {};
    }

    // As CheckTimeoutLocked, before entering: a closed port gives SerialError::NotOpen first,
    // as entering it would.
    std::error_code CheckTimeout(std::chrono::milliseconds timeout)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (fd < 0 || closing)
            return SerialError::NotOpen;
        return CheckTimeoutLocked(timeout);
    }

    // A call that needs the port enters here and, once entered, leaves through Leave().
    // A writer first waits for the line until turnDeadline. Success when entered, else
    // SerialError::NotOpen (closed), Aborted (woken while waiting) or Timeout (the line stayed
    // busy).
    std::error_code Enter(Direction dir, const Deadline& turnDeadline, int* pFd, int* pWake)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (fd < 0 || closing)
            return SerialError::NotOpen;
        // Counted as inside from here on, also while it waits for the line, so that Close waits
        // for it to leave.
        ++activeCalls;
        if (dir == Direction::Write && writeActive) {
            const std::uint64_t wakeAtEntry = wakeCount;
            auto turnOrWoken = [&] { return !writeActive || wakeCount != wakeAtEntry; };
            bool turn = true;
            if (turnDeadline.infinite)
                writeTurnCv.wait(lock, turnOrWoken);
            else
                turn = writeTurnCv.wait_until(lock, turnDeadline.at, turnOrWoken);
            std::error_code rc;
            if (wakeCount != wakeAtEntry)
                rc = SerialError::Aborted;
            else if (!turn)
                rc = SerialError::Timeout;
            if (rc) {
                if (--activeCalls == 0)
                    idleCv.notify_all();
                return rc;
            }
        }
        *pFd = fd;
        if (dir == Direction::Read) {
            readActive = true;
            Drain(readWake); // a wake-up meant for an earlier call
            *pWake = readWake;
        } else if (dir == Direction::Write) {
            writeActive = true;
            Drain(writeWake);
            *pWake = writeWake;
        }
        return {};
    }

    void Leave(Direction dir)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (dir == Direction::Read) {
            readActive = false;
        } else if (dir == Direction::Write) {
            writeActive = false;
            writeTurnCv.notify_all();
        }
        if (--activeCalls == 0)
            idleCv.notify_all();
    }

    // Wakes the calls blocked in either direction, writers waiting for the line included.
    // Caller holds mutex.
    void WakeActiveLocked()
    {
        if (readActive)
            Signal(readWake);
        if (writeActive)
            Signal(writeWake);
        ++wakeCount;
        writeTurnCv.notify_all();
    }
};

// Keeps a call counted as inside the port for its whole duration; a writer holds the line.
class CSerial::Impl::CallScope
{
public:
    CallScope(Impl* impl, Direction dir, const Deadline& turnDeadline = Deadline())
        : m_impl(impl), m_dir(dir)
    {
        m_result = impl->Enter(dir, turnDeadline, &m_fd, &m_wake);
    }
    ~CallScope()
    {
        if (Entered())
            m_impl->Leave(m_dir);
    }
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    bool Entered() const { return !m_result; }
    std::error_code Result() const { return m_result; } // why it did not enter
    int Fd() const { return m_fd; }
    int Wake() const { return m_wake; }

private:
    Impl* m_impl;
    Direction m_dir;
    std::error_code m_result = SerialError::NotOpen;
    int m_fd = -1;
    int m_wake = -1;
};

namespace {

enum class WaitResult { Ready, Woken, TimedOut, HungUp, Failed };

// Waits until fd is ready for events, the wake descriptor is signalled, or until.
// A zero or past until polls once without blocking.
WaitResult WaitFor(int fd, short events, int wake, const Deadline& until, int* pErr)
{
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wake, POLLIN, 0}};
        timespec ts{};
        timespec* pts = nullptr;
        if (!until.infinite) {
            auto left = until.at - Clock::now();
            if (left < Clock::duration::zero())
                left = Clock::duration::zero();
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            pts = &ts;
        }
        const int rc = ::ppoll(fds, 2, pts, nullptr);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            *pErr = errno;
            return WaitResult::Failed;
        }
        if (fds[1].revents & POLLIN)
            return WaitResult::Woken;
        if (fds[0].revents & events)
            return WaitResult::Ready;
        if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
            return WaitResult::HungUp;
        if (rc == 0)
            return WaitResult::TimedOut;
    }
}

} // namespace

CSerial::CSerial() : m_impl(new Impl) {}

CSerial::~CSerial()
{
    Close();
    delete m_impl;
}

std::error_code CSerial::Open(const char* device, bool timeLimits)
{
    std::lock_guard<std::mutex> openLock(m_impl->openCloseMutex);
    if (IsOpen())
        return m_impl->Result(SerialError::AlreadyOpen);
    m_impl->Result({});
    if (device == nullptr || *device == '\0')
        return m_impl->OsResult(ENOENT);

    const int fd = ::open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return m_impl->OsResult(errno);

    bool exclusive = false;
    auto fail = [&](int err) {
        if (exclusive)
            ::ioctl(fd, TIOCNXCL); // a device left exclusive could not be opened by anyone else
        ::close(fd);
        return m_impl->OsResult(err);
    };

    // Exclusive use: flock keeps out every other opener (root included), TIOCEXCL keeps
    // programs that do not lock from opening the tty at all.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? EBUSY : errno);

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return fail(errno);
    exclusive = ::ioctl(fd, TIOCEXCL) == 0;
    if (const int err = MakeRaw(fd, tio))
        return fail(err);

    const int readWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (readWake < 0)
        return fail(errno);
    const int writeWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (writeWake < 0) {
        const int err = errno;
        ::close(readWake);
        return fail(err);
    }

    const LowLatency lowLatency = AskLowLatency(fd);

    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->fd = fd;
        m_impl->readWake = readWake;
        m_impl->writeWake = writeWake;
        m_impl->timeLimits = timeLimits;
        m_impl->closing = false;
        m_impl->haveCounts = false;
        m_impl->lowLatencySet = lowLatency.set;
        m_impl->lowLatencyResult = lowLatency.result;
    }
    m_impl->events = 0;

    SetEventMask(EV_RXCHAR | EV_BREAK | EV_ERR);
    return SetReadTimeouts(ReadEnd::GapOrTimeout);
}

// Raw 8N1 without flow control, the port's default configuration; no timing by the driver:
// every wait is done by poll. 0, or the system's error.
int CSerial::MakeRaw(int fd, termios tio)
{
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~(CSTOPB | CRTSCTS);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ApplyLineSettings(fd, tio) != 0 ? errno : 0;
}

// USB adapters hold short answers back for their latency timer (16 ms is usual) unless asked
// for low latency. Drivers without the setting, and pseudo-terminals, refuse: no error.
CSerial::LowLatency CSerial::AskLowLatency(int fd)
{
    LowLatency asked;
    serial_struct info{};
    if (SerialInfo(fd, TIOCGSERIAL, &info) != 0) {
        asked.result = errno;
    } else if (!(info.flags & ASYNC_LOW_LATENCY)) {
        info.flags |= ASYNC_LOW_LATENCY;
        if (SerialInfo(fd, TIOCSSERIAL, &info) != 0)
            asked.result = errno;
        else
            asked.set = true;
    }
    return asked;
}

std::error_code CSerial::Close()
{
    std::lock_guard<std::mutex> openLock(m_impl->openCloseMutex);
    int fd, readWake, writeWake;
    bool lowLatencySet;
    {
        std::unique_lock<std::mutex> lock(m_impl->mutex);
        if (m_impl->fd < 0)
            return m_impl->Result({});
        m_impl->closing = true;
        m_impl->WakeActiveLocked();
        // Quick calls (line format, purge) are not woken; they end by themselves.
        m_impl->idleCv.wait(lock, [&] { return m_impl->activeCalls == 0; });
        fd = m_impl->fd;
        readWake = m_impl->readWake;
        writeWake = m_impl->writeWake;
        lowLatencySet = m_impl->lowLatencySet;
        m_impl->fd = m_impl->readWake = m_impl->writeWake = -1;
        m_impl->timeLimits = false;
        m_impl->closing = false;
        m_impl->lowLatencySet = false;
    }
    // The device goes back to the latency it had before Open.
    serial_struct info{};
    if (lowLatencySet && SerialInfo(fd, TIOCGSERIAL, &info) == 0) {
        info.flags &= ~ASYNC_LOW_LATENCY;
        SerialInfo(fd, TIOCSSERIAL, &info);
    }
    ::ioctl(fd, TIOCNXCL);
    ::close(fd); // also releases the flock
    ::close(readWake);
    ::close(writeWake);
    return m_impl->Result({});
}

std::error_code CSerial::SetLineFormat(std::uint32_t baudRate, std::uint8_t dataBits,
                                       std::uint8_t parity, std::uint8_t stopBits)
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);

    termios tio{};
    if (::tcgetattr(call.Fd(), &tio) != 0)
        return m_impl->OsResult(errno);

    const speed_t speed = SpeedOf(baudRate);
    if (speed == 0)
        return m_impl->Result(SerialError::BadLineFormat);

    tcflag_t size;
    switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default: return m_impl->Result(SerialError::BadLineFormat);
    }

    tcflag_t parityBits;
    switch (parity) {
    case NOPARITY: parityBits = 0; break;
    case ODDPARITY: parityBits = PARENB | PARODD; break;
    case EVENPARITY: parityBits = PARENB; break;
    case MARKPARITY: parityBits = PARENB | PARODD | CMSPAR; break;
    case SPACEPARITY: parityBits = PARENB | CMSPAR; break;
    default: return m_impl->Result(SerialError::BadLineFormat);
    }

    tcflag_t stop;
    switch (stopBits) {
    case ONESTOPBIT: stop = 0; break;
    case TWOSTOPBITS: stop = CSTOPB; break;
    default: return m_impl->Result(SerialError::BadLineFormat); // 1.5 stop bits: no such setting
    }

    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    tio.c_cflag |= size | parityBits | stop;
    if (parity != NOPARITY)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~INPCK;
    if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0)
        return m_impl->OsResult(errno);
    if (::tcsetattr(call.Fd(), TCSANOW, &tio) != 0)
        return m_impl->OsResult(errno);
    return m_impl->Result({});
}

std::error_code CSerial::SetEventMask(std::uint32_t mask)
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    m_impl->watchedEvents = mask;
    return m_impl->Result({});
}

std::error_code CSerial::WaitForEvent(std::chrono::milliseconds timeout)
{
    m_impl->Result({});
    if (const std::error_code refused = m_impl->CheckTimeout(timeout))
        return m_impl->Result(refused);

    // Waits in the write direction, as a write would, and so takes its turn as a write does.
    const Deadline deadline = Deadline::After(timeout);
    Impl::CallScope call(m_impl, Direction::Write, deadline);
    if (!call.Entered())
        return m_impl->Result(call.Result());

    // Only received characters can be watched on a tty; other events are never reported.
    const short watch = (m_impl->watchedEvents & EV_RXCHAR) ? POLLIN : 0;
    int err = 0;
    switch (WaitFor(call.Fd(), watch, call.Wake(), deadline, &err)) {
    case WaitResult::Ready:
        m_impl->events |= EV_RXCHAR;
        return m_impl->Result({});
    case WaitResult::Woken: return m_impl->Result(SerialError::Aborted);
    case WaitResult::TimedOut: return m_impl->Result(SerialError::Timeout);
    case WaitResult::HungUp: return m_impl->OsResult(EIO);
    case WaitResult::Failed: break;
    }
    return m_impl->OsResult(err);
}

std::error_code CSerial::SetFlowControl(FlowControl mode)
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    if (mode != FlowControl::None && mode != FlowControl::RtsCts && mode != FlowControl::XonXoff)
        return m_impl->Result(SerialError::BadMode);

    termios tio{};
    if (::tcgetattr(call.Fd(), &tio) != 0)
        return m_impl->OsResult(errno);
    tio.c_cflag &= ~CRTSCTS;
    tio.c_iflag &= ~(IXON | IXOFF);
    if (mode == FlowControl::RtsCts)
        tio.c_cflag |= CRTSCTS;
    else if (mode == FlowControl::XonXoff)
        tio.c_iflag |= IXON | IXOFF;
    if (::tcsetattr(call.Fd(), TCSANOW, &tio) != 0)
        return m_impl->OsResult(errno);

    // DTR and RTS follow the handshake (raised) or are lowered; a pseudo-terminal has no
    // modem lines, so their failure is not an error.
    int lines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(call.Fd(), mode == FlowControl::RtsCts ? TIOCMBIS : TIOCMBIC, &lines);
    return m_impl->Result({});
}

std::error_code CSerial::SetReadTimeouts(ReadEnd mode)
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    if (mode != ReadEnd::GapOrTimeout && mode != ReadEnd::TimeoutOnly)
        return m_impl->Result(SerialError::BadMode);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->intervalReads = (mode == ReadEnd::GapOrTimeout);
    return m_impl->Result({});
}

std::error_code CSerial::Write(const void* data, std::uint32_t count, std::uint32_t* pWritten,
                              std::chrono::milliseconds timeout)
{
    std::uint32_t local = 0;
    std::uint32_t& written = pWritten ? *pWritten : local;
    written = 0;
    m_impl->Result({});
    if (const std::error_code refused = m_impl->CheckTimeout(timeout))
        return m_impl->Result(refused);

    // The whole count goes out in one turn on the line: another thread's write waits for it.
    const Deadline deadline = Deadline::After(timeout);
    Impl::CallScope call(m_impl, Direction::Write, deadline);
    if (!call.Entered())
        return m_impl->Result(call.Result());

    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (written < count) {
        const ssize_t n = ::write(call.Fd(), bytes + written, count - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return m_impl->OsResult(errno);

        int err = 0;
        switch (WaitFor(call.Fd(), POLLOUT, call.Wake(), deadline, &err)) {
        case WaitResult::Ready: continue;
        case WaitResult::Woken: return m_impl->Result(SerialError::Aborted);
        case WaitResult::TimedOut: return m_impl->Result(SerialError::Timeout);
        case WaitResult::HungUp: return m_impl->OsResult(EIO);
        case WaitResult::Failed: return m_impl->OsResult(err);
        }
    }
    return m_impl->Result({});
}

std::error_code CSerial::Read(void* buffer, std::uint32_t count, std::uint32_t* pRead,
                             std::chrono::milliseconds timeout)
{
    std::uint32_t local = 0;
    std::uint32_t& got = pRead ? *pRead : local;
    got = 0;
    m_impl->Result({});

    Impl::CallScope call(m_impl, Direction::Read);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    bool interval;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (const std::error_code refused = m_impl->CheckTimeoutLocked(timeout))
            return m_impl->Result(refused);
        interval = m_impl->intervalReads;
    }

    const Deadline deadline = Deadline::After(timeout);
    const auto gap = kReadInterval;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    Clock::time_point lastByte{};
    bool pollSaidReadable = false;
    while (got < count) {
        const ssize_t n = ::read(call.Fd(), bytes + got, count - got);
        if (n > 0) {
            got += static_cast<std::uint32_t>(n);
            lastByte = Clock::now();
            pollSaidReadable = false;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return m_impl->OsResult(errno);
        // A raw tty with VMIN = 0 answers 0 when nothing is buffered, but poll reports it
        // readable only with a byte in it: readable and empty is the end of the line.
        if (pollSaidReadable)
            return m_impl->OsResult(EIO);

        // Before the first byte only the deadline bounds the wait; after it, also the gap.
        Deadline until = deadline;
        if (interval && got > 0) {
            const Clock::time_point gapEnd = lastByte + gap;
            if (Clock::now() >= gapEnd)
                return m_impl->Result({}); // the sender paused: a short read
            if (until.infinite || gapEnd < until.at) {
                until.infinite = false;
                until.at = gapEnd;
            }
        }

        int err = 0;
        switch (WaitFor(call.Fd(), POLLIN, call.Wake(), until, &err)) {
        case WaitResult::Ready:
            pollSaidReadable = true;
            continue;
        case WaitResult::Woken:
            return m_impl->Result(SerialError::Aborted);
        case WaitResult::TimedOut:
            if (!deadline.infinite && Clock::now() >= deadline.at)
                return m_impl->Result(SerialError::Timeout);
            continue; // the gap ran out: the next pass ends the read
        case WaitResult::HungUp:
            return m_impl->OsResult(EIO);
        case WaitResult::Failed:
            return m_impl->OsResult(err);
        }
    }
    return m_impl->Result({});
}

std::error_code CSerial::Purge()
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    {
        // Aborts the transfers in progress, as the purge of pending I/O does.
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->WakeActiveLocked();
    }
    if (::tcflush(call.Fd(), TCIOFLUSH) != 0)
        return m_impl->OsResult(errno);
    return m_impl->Result({});
}

std::error_code CSerial::SendBreak()
{
    m_impl->Result({});
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered())
        return m_impl->Result(SerialError::NotOpen);
    ::ioctl(call.Fd(), TIOCSBRK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::ioctl(call.Fd(), TIOCCBRK);
    return m_impl->Result({});
}

std::uint32_t CSerial::TakeEvents()
{
    return m_impl->events.exchange(0) & m_impl->watchedEvents;
}

std::uint32_t CSerial::TakeLineErrors()
{
    Impl::CallScope call(m_impl, Direction::None);
    if (!call.Entered()) {
        m_impl->Result(SerialError::NotOpen);
        return 0;
    }
    serial_icounter_struct counts{};
    if (::ioctl(call.Fd(), TIOCGICOUNT, &counts) != 0) {
        m_impl->OsResult(errno); // a pseudo-terminal keeps no line counters
        return 0;
    }
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const serial_icounter_struct before = m_impl->haveCounts ? m_impl->lastCounts : counts;
    m_impl->lastCounts = counts;
    m_impl->haveCounts = true;
    std::uint32_t bits = 0;
    if (counts.buf_overrun != before.buf_overrun)
        bits |= CE_RXOVER;
    if (counts.overrun != before.overrun)
        bits |= CE_OVERRUN;
    if (counts.parity != before.parity)
        bits |= CE_RXPARITY;
    if (counts.frame != before.frame)
        bits |= CE_FRAME;
    if (counts.brk != before.brk)
        bits |= CE_BREAK;
    return bits;
}

std::error_code CSerial::CancelPendingIo()
{
    m_impl->Result({});
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    if (m_impl->fd < 0)
        return m_impl->Result(SerialError::NotOpen);
    m_impl->WakeActiveLocked();
    return m_impl->Result({});
}

bool CSerial::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->fd >= 0;
}

std::error_code CSerial::LastError() const
{
    std::lock_guard<std::mutex> lock(m_impl->errorMutex);
    return m_impl->lastError;
}

std::string CSerial::LastErrorText() const
{
    const std::error_code ec = LastError();
    return ec.category() == std::generic_category() ? std::strerror(ec.value()) : std::string();
}

int CSerial::LowLatencyResult() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->lowLatencyResult;
}

int CSerial::ApplyLineSettings(int fd, const termios& tio)
{
    return ::tcsetattr(fd, TCSANOW, &tio);
}

int CSerial::SerialInfo(int fd, unsigned long request, serial_struct* info)
{
    return ::ioctl(fd, request, info);
}
