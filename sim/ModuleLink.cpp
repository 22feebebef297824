// The simulated module's side of the wire: reading and framing what the host sends, writing
// answers (paced at the baud rate when asked), and the injected faults.
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "protocol/Commands.h"
#include "protocol/Packet.h"
#include "sim/ModuleImpl.h"

namespace sim {

namespace {

int MillisUntil(Deadline deadline)
{
    if (!deadline)
        return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60000));
}

Deadline Earlier(Deadline a, Deadline b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return std::min(*a, *b);
}

std::chrono::nanoseconds WireTime(std::size_t bytes, std::uint32_t baud)
{
    // 10 bits a byte: start bit, 8 data bits, stop bit.
    return std::chrono::nanoseconds(static_cast<long long>(bytes) * 10'000'000'000LL / baud);
}

// How much earlier than a packet's wire time the writer's sleep ends. A timer wakes a thread
// some 50-100 us late here; the rest of the wait is spent awake, so that the packet leaves on
// its time instead of a wake-up later. At most this much processor time a packet.
constexpr auto kWakeAhead = std::chrono::microseconds(250);

// Reads whatever a wake-up descriptor holds (an eventfd's count, inotify's events), so that it
// polls quiet again.
void Drain(int fd)
{
    alignas(inotify_event) char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

} // namespace

namespace {

struct RateSpeed
{
    std::uint32_t rate;
    speed_t speed;
};

constexpr RateSpeed RATE_SPEEDS[] = {
    {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
    {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
    {230400, B230400}, {460800, B460800}, {921600, B921600},
};

} // namespace

speed_t TermiosSpeed(std::uint32_t rate)
{
    for (const auto& entry : RATE_SPEEDS)
        if (entry.rate == rate)
            return entry.speed;
    return B0;
}

std::uint32_t TermiosRate(speed_t speed)
{
    for (const auto& entry : RATE_SPEEDS)
        if (entry.speed == speed)
            return entry.rate;
    return 0;
}

std::vector<std::size_t> SplitRecord(std::size_t recordSize, std::size_t maxChunk)
{
    const std::size_t packets = std::max<std::size_t>(1, (recordSize + maxChunk - 1) / maxChunk);
    std::vector<std::size_t> chunks(packets, recordSize / packets);
    for (std::size_t i = 0; i < recordSize % packets; ++i)
        ++chunks[i];
    return chunks;
}

std::uint16_t AnnouncedSize(int templateSize, std::size_t head, std::size_t packets)
{
    const long long dat = templateSize + static_cast<long long>(head) -
                          2 * (static_cast<long long>(std::max<std::size_t>(packets, 1)) - 1);
    return static_cast<std::uint16_t>(std::clamp<long long>(dat, 0, 0xFFFF));
}

// ---- reading

void SimulatedModule::Impl::SetHostPresent(bool present)
{
    hostPresent = present;
    {
        std::lock_guard<std::mutex> lock(mutex);
        hostOpen = present;
    }
    changed.notify_all();
}

void SimulatedModule::Impl::HostGone(const char* why)
{
    if (hostPresent && options.logPackets)
        Log(std::string("host closed the port (") + why + ")");
    linkBroken = true;
    input.clear();
    queue.clear();
    // Whatever either side has not read yet would reach the next host to open the port: drop
    // the module's answers waiting in the port, and what the old host sent but was not read.
    std::string path;
    {
        std::lock_guard<std::mutex> lock(mutex);
        path = slavePath;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        tcflush(fd, TCIOFLUSH);
        close(fd);
    }
    tcflush(masterFd, TCIFLUSH);
    SetHostPresent(false);
}

bool SimulatedModule::Impl::Pump(Deadline deadline)
{
    if (stopRequested)
        return false;
    if (!hostPresent) {
        // Without a host the master reports a hang-up at once: look again every few ms.
        pollfd master{masterFd, POLLIN, 0};
        poll(&master, 1, 0);
        if (master.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            // An open of the slave (openWatchFd) ends the wait at once; the look every few ms
            // stays for whatever the watch misses.
            pollfd fds[2] = {{wakeFd, POLLIN, 0}, {openWatchFd, POLLIN, 0}};
            const int wait = MillisUntil(deadline);
            poll(fds, openWatchFd >= 0 ? 2 : 1, wait < 0 ? HOST_ABSENT_POLL_MS : std::min(wait, HOST_ABSENT_POLL_MS));
            if (fds[0].revents & POLLIN) {
                Drain(wakeFd);
                woken = true;
            }
            if (fds[1].revents & POLLIN)
                Drain(openWatchFd);
            return !stopRequested;
        }
        SetHostPresent(true);
        if (options.logPackets)
            Log("host opened the port");
    }

    Deadline until = deadline;
    if (!input.empty()) // a partial packet: look again when it would count as stalled
        until = Earlier(until, lastInput + std::chrono::milliseconds(STALLED_INPUT_MS + 1));
    pollfd fds[2] = {{masterFd, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int n = poll(fds, 2, MillisUntil(until));
    if (stopRequested)
        return false;
    if (n < 0)
        return errno == EINTR;
    if (fds[1].revents & POLLIN) {
        Drain(wakeFd);
        woken = true;
    }
    if (fds[0].revents & POLLIN) {
        std::uint8_t buf[4096];
        const ssize_t got = read(masterFd, buf, sizeof buf);
        std::uint32_t hostRate = 0, moduleRate = 0;
        if (got > 0 && !HostAtModuleRate(&hostRate, &moduleRate)) {
            // What arrives at a wrong rate also breaks any packet begun before it.
            input.clear();
            if (options.logPackets)
                Log("host> " + std::to_string(got) + " bytes at " + std::to_string(hostRate) +
                    " baud not understood (the module runs at " + std::to_string(moduleRate) + ")");
        } else if (got > 0) {
            const auto now = Clock::now();
            input.insert(input.end(), buf, buf + got);
            lastInput = now;
            bool pacing;
            std::uint32_t baud;
            {
                std::lock_guard<std::mutex> lock(mutex);
                pacing = settings.pacing;
                baud = settings.baudRate;
            }
            rxWire = std::max(rxWire, now);
            if (pacing)
                rxWire += WireTime(static_cast<std::size_t>(got), baud);
            ParseInput();
        } else if (got < 0 && errno == EIO) {
            HostGone("read error");
        }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        HostGone("hang-up");
    }
    if (!input.empty() && Clock::now() - lastInput > std::chrono::milliseconds(STALLED_INPUT_MS)) {
        // The rest of this packet is not coming: look for the next packet start behind it.
        if (options.logPackets)
            Log("host> incomplete packet dropped");
        input.erase(input.begin());
        ParseInput();
        lastInput = Clock::now();
    }
    return !stopRequested;
}

bool SimulatedModule::Impl::HostAtModuleRate(std::uint32_t* hostRate, std::uint32_t* moduleRate)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        *moduleRate = settings.baudRate;
    }
    // A rate no termios speed stands for cannot be set by any host: such a module takes every rate.
    if (TermiosSpeed(*moduleRate) == B0)
        return true;
    // On Linux the master reads the termios the host set on the slave.
    termios line{};
    if (tcgetattr(masterFd, &line) != 0)
        return true;
    *hostRate = TermiosRate(cfgetospeed(&line));
    return *hostRate == *moduleRate;
}

void SimulatedModule::Impl::ParseInput()
{
    std::size_t pos = 0;
    std::size_t skipped = 0;
    while (input.size() - pos >= 2) {
        const std::uint8_t* p = input.data() + pos;
        const std::size_t avail = input.size() - pos;
        const std::uint16_t prefix = GetWord(p, 0);
        std::size_t size;
        std::size_t extent;
        if (prefix == PREFIX_CMD) {
            size = CMD_PACKET_SIZE;
            extent = OFF_CKS_FIXED;
        } else if (prefix == PREFIX_CMD_DATA) {
            if (avail < DATA_PACKET_HEADER_SIZE)
                break;
            const std::uint16_t len = GetWord(p, OFF_LEN);
            if (len > MAX_DATA_PACKET_LEN) {
                ++skipped;
                ++pos;
                continue;
            }
            size = len + 8u;
            extent = DATA_PACKET_HEADER_SIZE + len;
        } else {
            ++skipped;
            ++pos;
            continue;
        }
        if (avail < size)
            break;
        if (GetWord(p, extent) != SumBytes(p, extent)) {
            if (options.logPackets)
                Log("host> packet with a bad checksum dropped");
            pos += 2;
            continue;
        }
        InPacket packet;
        packet.bytes.assign(p, p + size);
        packet.arrival = rxWire;
        RecordPacket(received, packet.bytes);
        LogPacket("host>", packet.bytes);
        queue.push_back(std::move(packet));
        pos += size;
    }
    if (skipped && options.logPackets)
        Log("host> " + std::to_string(skipped) + " stray bytes skipped");
    input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(pos));
}

Wait SimulatedModule::Impl::NextPacket(InPacket* packet, Deadline deadline, bool inCommand)
{
    for (;;) {
        if (stopRequested || (inCommand && linkBroken))
            return Wait::Stopped;
        if (!queue.empty()) {
            *packet = std::move(queue.front());
            queue.pop_front();
            // On a paced wire the packet is in only when its last byte has crossed.
            while (Clock::now() < packet->arrival && !stopRequested)
                std::this_thread::sleep_until(std::min(packet->arrival, Clock::now() + std::chrono::milliseconds(20)));
            replyFrom = packet->arrival;
            return stopRequested ? Wait::Stopped : Wait::Packet;
        }
        if (deadline && Clock::now() >= *deadline)
            return Wait::TimeOut;
        if (!inCommand && woken) {
            woken = false;
            return Wait::TimeOut;
        }
        if (!Pump(deadline))
            return Wait::Stopped;
    }
}

bool SimulatedModule::Impl::CancelQueued()
{
    Pump(Clock::now());
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (it->Prefix() == PREFIX_CMD && it->Code() == CMD_FP_CANCEL) {
            InPacket cancel = std::move(*it);
            queue.erase(it);
            queue.push_front(std::move(cancel));
            return true;
        }
    }
    return false;
}

// ---- writing

bool SimulatedModule::Impl::WriteRaw(const std::uint8_t* data, std::size_t count)
{
    // A real module sends a packet without a pause inside it, and the host ends a read at the
    // first pause. So a packet goes into the port in one write, made only once the port polls
    // writable: Linux then takes a write of up to 1792 bytes whole (with 4 KiB pages; while any
    // room is left it adds a buffer that large), which covers every packet but the long record
    // packets of the large-template models. Writing whatever fits into a full port instead would leave part
    // of a packet there, and the rest would wait for this thread to be woken and run again: on
    // a loaded machine that can take longer than the host's read gap, and the host reads the
    // packet cut short. The master side tells no more than "some room" (TIOCOUTQ on it counts
    // nothing), so a longer packet can still go in parts into a nearly full port; its rest
    // follows as soon as the port takes more.
    bool started = false;
    while (count > 0) {
        pollfd master{masterFd, POLLOUT, 0};
        poll(&master, 1, 0);
        if (!(master.revents & (POLLOUT | POLLHUP | POLLERR | POLLNVAL))) {
            // The port is full: wait until the host reads, leaves, or the module stops.
            pollfd fds[2] = {{masterFd, POLLOUT, 0}, {wakeFd, POLLIN, 0}};
            poll(fds, 2, 1000);
            if (fds[1].revents & POLLIN) {
                Drain(wakeFd);
                woken = true;
            }
            if (stopRequested)
                return false;
            master.revents = fds[0].revents;
        }
        // A host that has closed the port gets nothing more of this command: what is written
        // now would wait in the port for whoever opens it next.
        if (master.revents & (POLLHUP | POLLERR | POLLNVAL)) {
            HostGone(started ? "hang-up while writing" : "hang-up");
            return false;
        }
        if (!(master.revents & POLLOUT))
            continue;
        const ssize_t n = write(masterFd, data, count);
        if (n > 0) {
            data += n;
            count -= static_cast<std::size_t>(n);
            started = true;
        } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
            HostGone("write error");
            return false;
        }
    }
    return true;
}

bool SimulatedModule::Impl::WriteWire(const std::uint8_t* data, std::size_t count)
{
    bool pacing;
    std::uint32_t baud;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pacing = settings.pacing;
        baud = settings.baudRate;
    }
    if (!pacing)
        return WriteRaw(data, count);
    // The packet appears whole when its last byte would have crossed the wire. Sending it in
    // trickles instead would let one late wake-up of this thread open a gap that a reader
    // takes for the end of the packet.
    // A reply goes out on the wire's own clock: from when its command was in, or right behind
    // the packet before it. A late wake-up of this thread is no time of the module's (its UART
    // sends on meanwhile), so it is not added to every packet; a wait of the module's own (a
    // finger, a time-out) is, being longer than any wake-up.
    const auto now = Clock::now();
    const auto onTime = std::max(replyFrom, txWire);
    const auto start = now - onTime < std::chrono::milliseconds(5) ? onTime : now;
    const auto t = start + WireTime(count, baud);
    for (auto at = Clock::now(); at < t; at = Clock::now()) {
        if (stopRequested)
            return false;
        if (t - at > kWakeAhead)
            std::this_thread::sleep_until(std::min(t - kWakeAhead, at + std::chrono::milliseconds(20)));
    }
    txWire = t;
    return WriteRaw(data, count);
}

void SimulatedModule::Impl::PauseBeforeDataPhase()
{
    // A real module sends a data phase without pauses between its packets. The work before
    // one (an image rendered) can keep this thread on the CPU for a while, and on a busy
    // machine the scheduler evens that out by keeping the thread off the CPU afterwards, as
    // long as the others need to catch up (far longer for a niced process), at its next
    // preemption or sleep. Sleeping a moment here takes that pause now, while the host waits
    // for the answer anyway, instead of after the first data packets: a host draining a
    // transfer it refused takes 100 ms of silence for its end, and would find the rest in the
    // answer to its next command. A paced wire sleeps before every packet anyway (WriteWire):
    // a pause here would only lengthen each transfer beyond its wire time.
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (settings.pacing)
            return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool SimulatedModule::Impl::TakeUnsupportedFault(std::uint16_t code)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (fault.kind != FaultKind::Unsupported || fault.phase == FaultPhase::DataPacket)
        return false;
    if (fault.code != 0 && fault.code != code)
        return false;
    if (faultPassed < fault.skip) {
        ++faultPassed;
        return false;
    }
    ++faultsFired;
    if (!fault.persistent) {
        fault = FaultSpec{};
        faultPassed = 0;
    }
    return true;
}

FaultKind SimulatedModule::Impl::TakeFault(bool isData, std::uint16_t code)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (fault.kind == FaultKind::None || fault.kind == FaultKind::Unsupported)
        return FaultKind::None;
    if ((fault.phase == FaultPhase::Response && isData) ||
        (fault.phase == FaultPhase::DataPacket && !isData))
        return FaultKind::None;
    if (fault.code != 0 && fault.code != code)
        return FaultKind::None;
    if (faultPassed < fault.skip) {
        ++faultPassed;
        return FaultKind::None;
    }
    const FaultKind kind = fault.kind;
    ++faultsFired;
    if (!fault.persistent) {
        fault = FaultSpec{};
        faultPassed = 0;
    }
    return kind;
}

bool SimulatedModule::Impl::Send(std::vector<std::uint8_t> packet)
{
    if (linkBroken || stopRequested)
        return false;
    const bool isData = GetWord(packet.data(), OFF_PREFIX) == PREFIX_RCM_DATA;
    const std::uint16_t code = GetWord(packet.data(), OFF_CMD);
    const FaultKind kind = TakeFault(isData, code);
    std::size_t count = packet.size();
    bool goOn = true;
    switch (kind) {
    case FaultKind::BadChecksum: {
        const std::size_t at = packet.size() - 2;
        SetWord(packet.data(), at, static_cast<std::uint16_t>(GetWord(packet.data(), at) + 1));
        break;
    }
    case FaultKind::WrongRcm:
        SetWord(packet.data(), OFF_CMD, static_cast<std::uint16_t>(code + 1));
        SetWord(packet.data(), packet.size() - 2, SumBytes(packet.data(), packet.size() - 2));
        break;
    case FaultKind::OversizedLen:
        SetWord(packet.data(), OFF_LEN, 0xFFFF);
        if (isData)
            goOn = false; // the host cannot frame what follows
        else
            SetWord(packet.data(), OFF_CKS_FIXED, SumBytes(packet.data(), OFF_CKS_FIXED));
        break;
    case FaultKind::ShortPacket:
    case FaultKind::ClosePty:
        count = packet.size() / 2;
        goOn = false;
        break;
    case FaultKind::Silence:
        count = 0;
        goOn = false;
        break;
    case FaultKind::None:
    case FaultKind::Unsupported:
        break;
    }
    if (kind != FaultKind::None && options.logPackets)
        Log(std::string("fault ") + FaultKindName(kind) + " on this packet");
    packet.resize(count);
    if (count > 0) {
        RecordPacket(sent, packet);
        LogPacket("sim >", packet);
    }
    if (kind == FaultKind::ClosePty) {
        // A closed master drops what the host has not read yet: let a host reader that wakes
        // late on a loaded machine take the packets sent before this one first.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool written = count == 0 || WriteWire(packet.data(), count);
    if (kind == FaultKind::ClosePty) {
        // Give the host a moment to take the half packet, then vanish as an unplugged device
        // does, and come back on a new pseudo-terminal.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        RemoveSymlink();
        ClosePty();
        std::string error;
        if (!OpenPty(&error))
            Log(error);
        else if (options.logPackets)
            Log("pseudo-terminal closed; the module is back on " + slavePath);
    }
    if (!goOn)
        linkBroken = true; // the rest of this command is not sent
    return written && goOn;
}

void SimulatedModule::Impl::RecordPacket(std::deque<PacketRecord>& log,
                                         const std::vector<std::uint8_t>& bytes)
{
    PacketRecord record;
    record.bytes = bytes;
    record.prefix = record.Word(OFF_PREFIX);
    record.code = record.Word(OFF_CMD);
    record.len = record.Word(OFF_LEN);
    std::lock_guard<std::mutex> lock(mutex);
    log.push_back(std::move(record));
    if (log.size() > PACKET_LOG_LIMIT)
        log.pop_front();
}

void SimulatedModule::Impl::LogPacket(const char* direction, const std::vector<std::uint8_t>& bytes)
{
    if (!options.logPackets)
        return;
    constexpr std::size_t shown = 40;
    std::string line = direction;
    char hex[4];
    for (std::size_t i = 0; i < bytes.size() && i < shown; ++i) {
        std::snprintf(hex, sizeof hex, " %02X", bytes[i]);
        line += hex;
    }
    if (bytes.size() > shown)
        line += " ... (" + std::to_string(bytes.size()) + " bytes)";
    Log(line);
}

} // namespace sim
