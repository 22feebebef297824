// Lifecycle of the simulated module and its control surface.
#include "sim/SimulatedModule.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "protocol/Packet.h"
#include "sim/ModuleImpl.h"
#include "sim/StateFile.h"
#include "sim/Template.h"

namespace sim {

namespace {

// Device name used when neither the options nor the state file give one; it is also what
// LookupModel sees in that case.
constexpr const char* DEFAULT_NAME = "KT06";

// The static mutex keeps lines written from the module thread and from control calls from
// interleaving, and the flush makes each line show at once.
void WriteToStderr(const std::string& line)
{
    static std::mutex outputMutex;
    std::lock_guard<std::mutex> lock(outputMutex);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

} // namespace

// Reads two bytes only when both lie inside the record; otherwise it yields 0 instead of reading
// past the end. With 4 bytes, offset 2 reads bytes 2 and 3, while offset 3 gives 0 since 3 + 1 < 4
// fails.
std::uint16_t PacketRecord::Word(std::size_t offset) const
{
    return offset + 1 < bytes.size() ? GetWord(bytes.data(), offset) : 0;
}

// Same bounds rule as PacketRecord::Word, applied to an incoming packet.
std::uint16_t InPacket::Word(std::size_t offset) const
{
    return offset + 1 < bytes.size() ? GetWord(bytes.data(), offset) : 0;
}

// Builds settings in layers: options first, then a found state file (all but pacing), then
// clamping to legal ranges, then a device name from the options. A failed load leaves its message
// in loadError, and Start refuses to run while it is set.
SimulatedModule::Impl::Impl(ModuleOptions opts) : options(std::move(opts))
{
    // Lives as long as the module object, so that control calls may wake the thread at any time.
    wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    settings.pacing = options.pacing;
    // A rate of 0 in the options means 115200. Current and pending rates start equal.
    settings.baudRate = settings.pendingBaudRate = options.baudRate ? options.baudRate : 115200;
    autoDelayMs = options.fingerDelayMs;
    // Only known fingers can be the automatic finger; values outside the range are pulled to the
    // nearest end.
    autoFinger = std::clamp(options.autoFinger, 1, FIRST_UNKNOWN_FINGER - 1);

    settings.deviceName = DEFAULT_NAME;
    if (!options.stateFile.empty()) {
        StoredState state;
        state.settings = settings;
        bool found = false;
        // When the load succeeds but found stays false, the defaults built above are kept
        // unchanged.
        if (!LoadState(options.stateFile, &state, &found, &loadError)) {
            loadError = "cannot use the state file: " + loadError;
        } else if (found) {
            // Pacing always comes from the options, never from the file.
            const bool keepPacing = settings.pacing;
            settings = state.settings;
            settings.pacing = keepPacing;
            if (settings.deviceName.empty())
                settings.deviceName = DEFAULT_NAME;
            // A hand-edited file cannot give the module settings it could never have.
            settings.securityLevel = std::clamp(settings.securityLevel, 1, 5);
            settings.fingerTimeOut = std::clamp(settings.fingerTimeOut, 0, 60);
            settings.deviceId = std::clamp(settings.deviceId, 1, 254);
            // Any mode other than 1 becomes 2.
            settings.operationMode = settings.operationMode == 1 ? 1 : 2;
            settings.imageWidth = std::clamp(settings.imageWidth, 1, MAX_IMAGE_SIDE);
            settings.imageHeight = std::clamp(settings.imageHeight, 1, MAX_IMAGE_SIDE);
            // The kept pending rate becomes the running rate, since a rate change only takes
            // effect on a restart.
            if (settings.pendingBaudRate == 0)
                settings.pendingBaudRate = 115200;
            settings.baudRate = settings.pendingBaudRate;
            slots = std::move(state.slots);
        }
    }
    // The kept templates belong to the kept model: slots it lacks and records of another size go.
    model = LookupModel(settings.deviceName);
    for (auto it = slots.begin(); it != slots.end();) {
        // A slot is dropped when ValidSlot rejects its number or its record length differs from
        // the model's RecordSize.
        if (!ValidSlot(it->first) || it->second.size() != static_cast<std::size_t>(model.RecordSize()))
            it = slots.erase(it);
        else
            ++it;
    }
    // A name given now wins over the kept one; the templates follow the new model.
    if (!options.deviceName.empty() && options.deviceName != settings.deviceName)
        SetModel(options.deviceName);
    // Neither loading nor a rename from the options counts as a change, so no save is scheduled
    // until something else changes.
    dirty = false;
}

void SimulatedModule::Impl::Log(const std::string& line)
{
    // The sink is copied under the lock and called after the lock is released, so a sink that
    // calls back into locking module methods does not deadlock on the non-recursive mutex.
    LogSink sink;
    {
        std::lock_guard<std::mutex> lock(mutex);
        sink = logSink;
    }
    if (sink)
        sink(line);
    else
        WriteToStderr(line);
}

void SimulatedModule::Impl::Wake()
{
    if (wakeFd >= 0) {
        // Writing to the eventfd adds to its counter, so several wakes before the thread reads
        // collapse into one readable event. With EFD_NONBLOCK a full counter makes the write fail
        // instead of blocking the caller, and the result is ignored.
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(wakeFd, &one, sizeof one);
    }
}

bool SimulatedModule::Impl::OpenPty(std::string* error)
{
    // The line starts at the module's rate, so that a host that opens it without setting a
    // rate is understood.
    std::uint32_t rate;
    {
        std::lock_guard<std::mutex> lock(mutex);
        rate = settings.baudRate;
    }
    // TermiosSpeed gives B0 for a rate it cannot map, and then the line falls back to 115200.
    const speed_t speed = TermiosSpeed(rate) != B0 ? TermiosSpeed(rate) : B115200;
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, speed);
    cfsetospeed(&raw, speed);
    int master = -1, slave = -1;
    char name[256] = {};
    // openpty writes the slave's path into name, which becomes slavePath and the symlink target.
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        if (error)
            *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // The module holds no slave descriptor: a hang-up on the master then tells that the host
    // has closed the port.
    close(slave);
    // A non-blocking master lets a read on an empty line return at once instead of stalling the
    // module thread.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    masterFd = master;
    // A new pseudo-terminal has no host yet, and bytes or queued replies from an earlier session
    // are discarded.
    SetHostPresent(false);
    input.clear();
    queue.clear();
    {
        std::lock_guard<std::mutex> lock(mutex);
        slavePath = name;
    }
    // Without a host the master only reports a hang-up, so the host's open is watched for:
    // the module then answers a first command at once instead of at its next look.
    openWatchFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // If the watch cannot be set, the module runs without the open notice and openWatchFd stays
    // -1.
    if (openWatchFd >= 0 && inotify_add_watch(openWatchFd, name, IN_OPEN) < 0) {
        close(openWatchFd);
        openWatchFd = -1;
    }
    // This must come after slavePath is set, because PlaceSymlink reads the target from it.
    PlaceSymlink();
    return true;
}

void SimulatedModule::Impl::ClosePty()
{
    // Both descriptors are reset to -1, so a second call closes nothing.
    if (masterFd >= 0)
        close(masterFd);
    masterFd = -1;
    if (openWatchFd >= 0)
        close(openWatchFd);
    openWatchFd = -1;
    SetHostPresent(false);
    input.clear();
    queue.clear();
}

// Only an existing symbolic link is replaced. A regular file or directory at the path is left
// alone and logged, and a missing path gets a new link.
void SimulatedModule::Impl::PlaceSymlink()
{
    if (options.symlinkPath.empty())
        return;
    std::string target;
    {
        std::lock_guard<std::mutex> lock(mutex);
        target = slavePath;
    }
    struct stat st{};
    if (lstat(options.symlinkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            Log("not replacing " + options.symlinkPath + ": it is not a symbolic link");
            return;
        }
        unlink(options.symlinkPath.c_str());
    }
    if (symlink(target.c_str(), options.symlinkPath.c_str()) != 0)
        Log("cannot place the link " + options.symlinkPath + ": " + std::strerror(errno));
}

void SimulatedModule::Impl::RemoveSymlink()
{
    if (options.symlinkPath.empty())
        return;
    std::string target;
    {
        std::lock_guard<std::mutex> lock(mutex);
        target = slavePath;
    }
    char buf[256] = {};
    // readlink does not add a terminator, so only the n bytes it returns are compared. The link is
    // removed only while it still points at this module's slave, so a link placed by another
    // instance stays.
    const ssize_t n = readlink(options.symlinkPath.c_str(), buf, sizeof buf - 1);
    if (n > 0 && target == std::string(buf, static_cast<std::size_t>(n)))
        unlink(options.symlinkPath.c_str());
}

// The dirty flag is cleared and the state copied under the lock, while the file is written outside
// it, so control calls are not held up by disk work. A failed save is only logged, and dirty stays
// false until the next change.
void SimulatedModule::Impl::SaveIfDirty()
{
    if (options.stateFile.empty())
        return;
    StoredState state;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!dirty)
            return;
        dirty = false;
        state.settings = settings;
        state.slots = slots;
    }
    std::string error;
    if (!SaveState(options.stateFile, state, &error))
        Log("cannot save the state: " + error);
}

// The caller must hold the mutex; the constructor calls it before any thread exists. Templates
// change only when the record size or the highest template number differs. Then slots above the
// new maximum go, records whose finger TemplateFinger recognises are rebuilt at the new size, and
// other records stay only if they already fit. The RAM record and downloaded data are cleared too.
void SimulatedModule::Impl::SetModel(const std::string& name)
{
    const ModelInfo next = LookupModel(name);
    settings.deviceName = name;
    if (next.RecordSize() != model.RecordSize() || next.maxTemplateNo != model.maxTemplateNo) {
        // Templates follow the new size: a finger's record is made anew, others are dropped.
        std::map<int, std::vector<std::uint8_t>> kept;
        for (const auto& [slot, record] : slots) {
            if (slot > next.maxTemplateNo)
                continue;
            if (const int finger = TemplateFinger(record))
                kept[slot] = MakeTemplateRecord(finger, next.RecordSize());
            else if (record.size() == static_cast<std::size_t>(next.RecordSize()))
                kept[slot] = record;
        }
        slots = std::move(kept);
        ramRecord.clear();
        downloaded.clear();
    }
    model = next;
    dirty = true;
}

// A pending save waits until SAVE_AFTER_IDLE_MS have passed since the last dispatched packet. Only
// packets move lastActivity, so control calls do not postpone a save. NextPacket gets that moment
// as its deadline so it returns in time. Without a pending save it waits with no deadline. Results
// other than Stopped and Packet just run the loop again.
void SimulatedModule::Impl::Run()
{
    // The state file is written once the module has been quiet for a moment after a change.
    auto lastActivity = Clock::now();
    while (!stopRequested) {
        bool saveWaiting;
        {
            std::lock_guard<std::mutex> lock(mutex);
            saveWaiting = dirty && !options.stateFile.empty();
        }
        const auto saveAt = lastActivity + std::chrono::milliseconds(SAVE_AFTER_IDLE_MS);
        if (saveWaiting && Clock::now() >= saveAt) {
            SaveIfDirty();
            // Going round again rereads dirty, since a control call may have changed it during the
            // save.
            continue;
        }
        InPacket packet;
        const Wait w = NextPacket(&packet, saveWaiting ? Deadline(saveAt) : Deadline(), false);
        if (w == Wait::Stopped)
            break;
        if (w == Wait::Packet) {
            Dispatch(packet);
            lastActivity = Clock::now();
        }
    }
}

// ---------------------------------------------------------------------------------------------

SimulatedModule::SimulatedModule(ModuleOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options)))
{
}

SimulatedModule::~SimulatedModule()
{
    // Stop joins the module thread first, so the eventfd is closed only when nothing can still
    // wait on it. The eventfd itself lives across restarts.
    Stop();
    if (m_impl->wakeFd >= 0)
        close(m_impl->wakeFd);
}

bool SimulatedModule::Start(std::string* error)
{
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        // A second Start while running changes nothing and reports success.
        if (d.running)
            return true;
        if (!d.loadError.empty()) {
            if (error)
                *error = d.loadError;
            return false;
        }
        d.settings.baudRate = d.settings.pendingBaudRate; // a new rate takes effect on restart
        d.waitingForFinger = false;
    }
    if (d.wakeFd < 0) {
        if (error)
            *error = std::string("cannot create an event descriptor: ") + std::strerror(errno);
        return false;
    }
    std::uint64_t pending;
    // Drains wakes left over from control calls made while stopped, so the new thread does not
    // start with a spurious wake.
    while (read(d.wakeFd, &pending, sizeof pending) > 0) {
    }
    if (!d.OpenPty(error))
        return false;
    d.stopRequested = false;
    d.linkBroken = false;
    d.rxWire = d.txWire = d.replyFrom = Clock::now();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.running = true;
    }
    // The thread captures the Impl by reference. This holds because the destructor's Stop joins
    // the thread before m_impl is freed.
    d.thread = std::thread([&d] { d.Run(); });
    return true;
}

void SimulatedModule::Stop()
{
    Impl& d = *m_impl;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        if (!d.running)
            return;
    }
    // The flag is set before the wake, so the woken thread sees it and leaves Run. Only after the
    // join are the link and pseudo-terminal torn down, so the thread never uses a closed
    // descriptor.
    d.stopRequested = true;
    d.Wake();
    if (d.thread.joinable())
        d.thread.join();
    d.RemoveSymlink();
    d.ClosePty();
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.running = false;
        d.waitingForFinger = false;
        d.serving = false;
    }
    // Waiters on changed recheck their predicates. For example, WaitUntilIdle returns now that
    // serving is false.
    d.changed.notify_all();
    // Changes not yet saved by the thread's idle rule are written here.
    d.SaveIfDirty();
}

bool SimulatedModule::IsRunning() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->running;
}

std::string SimulatedModule::SlavePath() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->slavePath;
}

// ---- fingers

void SimulatedModule::PlaceFinger(int finger)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Unknown fingers can only be placed through PlaceUnknownFinger.
        m_impl->placedFinger = std::clamp(finger, 1, FIRST_UNKNOWN_FINGER - 1);
    }
    m_impl->Wake();
}

void SimulatedModule::PlaceUnknownFinger()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        Impl& d = *m_impl;
        d.placedFinger = d.nextUnknown;
        // Unknown fingers cycle from FIRST_UNKNOWN_FINGER to MAX_FINGER and then wrap. Once
        // nextUnknown equals MAX_FINGER, the call places MAX_FINGER and the next call starts over
        // at FIRST_UNKNOWN_FINGER.
        d.nextUnknown = d.nextUnknown >= MAX_FINGER ? FIRST_UNKNOWN_FINGER : d.nextUnknown + 1;
    }
    m_impl->Wake();
}

void SimulatedModule::LiftFinger()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->placedFinger = 0;
    }
    m_impl->Wake();
}

bool SimulatedModule::FingerPresent() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->placedFinger != 0;
}

void SimulatedModule::SetAutoFinger(int delayMs, int finger)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // The delay is stored as given, without clamping.
        m_impl->autoDelayMs = delayMs;
        m_impl->autoFinger = std::clamp(finger, 1, FIRST_UNKNOWN_FINGER - 1);
    }
    m_impl->Wake();
}

void SimulatedModule::InjectBadQuality(int count)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // A negative count is stored as 0.
    m_impl->badQuality = std::max(0, count);
}

bool SimulatedModule::IsWaitingForFinger() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->waitingForFinger;
}

bool SimulatedModule::WaitForFingerWait(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Returns true at once if the module is already waiting. Otherwise it rechecks each time
    // changed is notified and returns false when the timeout expires first.
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->waitingForFinger; });
}

// ---- faults

void SimulatedModule::SetFault(FaultKind kind, FaultPhase phase, std::uint16_t code)
{
    FaultSpec armed;
    armed.kind = kind;
    armed.phase = phase;
    armed.code = code;
    SetFault(armed);
}

void SimulatedModule::SetFault(const FaultSpec& fault)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->fault = fault;
    // Rearming restarts faultPassed from 0; faultsFired keeps its running count.
    m_impl->faultPassed = 0;
}

void SimulatedModule::ClearFault()
{
    // Disarms by storing a value-initialised FaultSpec, which also resets faultPassed.
    SetFault(FaultSpec{});
}

FaultSpec SimulatedModule::Fault() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->fault;
}

int SimulatedModule::FaultsFired() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->faultsFired;
}

// ---- templates

std::vector<std::uint8_t> SimulatedModule::FingerTemplate(int finger) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // The record is built at the current model's size, so StoreTemplate accepts it unless the
    // model changes between the two calls.
    return MakeTemplateRecord(finger, m_impl->model.RecordSize());
}

bool SimulatedModule::StoreTemplate(int slot, std::vector<std::uint8_t> record)
{
    const bool result = [&] {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        Impl& d = *m_impl;
        if (!d.ValidSlot(slot) || record.size() != static_cast<std::size_t>(d.model.RecordSize()))
            return false;
        d.slots[slot] = std::move(record);
        d.dirty = true;
        return true;
    }();
    // The thread is woken even when the store is rejected.
    m_impl->Wake(); // the module thread saves the state file after a quiet moment
    return result;
}

bool SimulatedModule::EnrollFinger(int slot, int finger)
{
    // The lock is taken twice in separate calls, so a model change in between makes the store
    // fail.
    return StoreTemplate(slot, FingerTemplate(finger));
}

std::vector<std::uint8_t> SimulatedModule::TemplateAt(int slot) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto it = m_impl->slots.find(slot);
    // An empty slot yields an empty vector.
    return it == m_impl->slots.end() ? std::vector<std::uint8_t>{} : it->second;
}

std::vector<int> SimulatedModule::OccupiedSlots() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    std::vector<int> result;
    // Slots come out in ascending order, as the map keeps its keys sorted.
    for (const auto& entry : m_impl->slots)
        result.push_back(entry.first);
    return result;
}

int SimulatedModule::EnrolledCount() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<int>(m_impl->slots.size());
}

bool SimulatedModule::ClearTemplate(int slot)
{
    const bool result = [&] {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Clearing an empty slot returns false and leaves dirty unchanged.
        if (!m_impl->slots.erase(slot))
            return false;
        m_impl->dirty = true;
        return true;
    }();
    m_impl->Wake(); // the module thread saves the state file after a quiet moment
    return result;
}

void SimulatedModule::ClearAll()
{
    m_impl->ChangeKept([&] { m_impl->slots.clear(); });
}

// ---- settings

void SimulatedModule::SetDeviceName(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // SetModel expects the mutex to be held, so it is taken here.
        m_impl->SetModel(name);
    }
    m_impl->Wake(); // the module thread saves the state file after a quiet moment
}

std::string SimulatedModule::DeviceName() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->settings.deviceName;
}

int SimulatedModule::TemplateSize() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->model.templateSize;
}

int SimulatedModule::MaxTemplateNo() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->model.maxTemplateNo;
}

void SimulatedModule::SetPacing(bool on)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Pacing is not marked dirty, and the constructor ignores the file's pacing anyway.
    m_impl->settings.pacing = on;
}

void SimulatedModule::SetBaudRate(std::uint32_t rate)
{
    // A zero rate is ignored. A non-zero rate sets both the current rate and the pending rate; the
    // current one is used by the next OpenPty.
    if (rate == 0)
        return;
    m_impl->ChangeKept([&] { m_impl->settings.baudRate = m_impl->settings.pendingBaudRate = rate; });
}

void SimulatedModule::SetImageSize(int width, int height)
{
    m_impl->ChangeKept([&] {
        m_impl->settings.imageWidth = std::clamp(width, 1, MAX_IMAGE_SIDE);
        m_impl->settings.imageHeight = std::clamp(height, 1, MAX_IMAGE_SIDE);
    });
}

void SimulatedModule::SetFingerTimeOut(int seconds)
{
    m_impl->ChangeKept([&] { m_impl->settings.fingerTimeOut = std::clamp(seconds, 0, 60); });
}

void SimulatedModule::SetDuplicationCheck(bool on)
{
    m_impl->ChangeKept([&] { m_impl->settings.duplicationCheck = on; });
}

void SimulatedModule::SetSecurityLevel(int level)
{
    m_impl->ChangeKept([&] { m_impl->settings.securityLevel = std::clamp(level, 1, 5); });
}

void SimulatedModule::SetOperationMode(int mode)
{
    // As at load, any mode other than 1 becomes 2.
    m_impl->ChangeKept([&] { m_impl->settings.operationMode = mode == 1 ? 1 : 2; });
}

ModuleSettings SimulatedModule::Settings() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->settings;
}

// ---- records

std::vector<PacketRecord> SimulatedModule::ReceivedPackets() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Callers get a copy taken under the lock, so later traffic does not change it.
    return {m_impl->received.begin(), m_impl->received.end()};
}

std::vector<PacketRecord> SimulatedModule::SentPackets() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return {m_impl->sent.begin(), m_impl->sent.end()};
}

void SimulatedModule::ClearPacketLog()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->received.clear();
    m_impl->sent.clear();
}

int SimulatedModule::CommandsServed() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->commandsServed;
}

bool SimulatedModule::WaitForCommandsServed(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Waits until the count of served commands reaches count, giving false if the timeout expires
    // first.
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->commandsServed >= count; });
}

bool SimulatedModule::HostConnected() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->hostOpen;
}

bool SimulatedModule::WaitForHost(bool connected, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Waits for hostOpen to equal the wanted state, either connect or disconnect.
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return m_impl->hostOpen == connected; });
}

bool SimulatedModule::WaitUntilIdle(int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    return m_impl->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return !m_impl->serving; });
}

void SimulatedModule::SetLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    // Log copies this sink under the same mutex, so a swap never races with a log line.
    m_impl->logSink = std::move(sink);
}

// ---- fault names (the executable's control commands and the tests' tables)

namespace {

struct FaultName
{
    FaultKind kind;
    const char* name;
};

// Shared by both lookups. Names must stay unique, because ParseFaultKind takes the first match.
constexpr FaultName FAULT_NAMES[] = {
    {FaultKind::None, "none"},           {FaultKind::BadChecksum, "badcks"},
    {FaultKind::ShortPacket, "short"},   {FaultKind::OversizedLen, "biglen"},
    {FaultKind::WrongRcm, "wrongrcm"},   {FaultKind::Unsupported, "unsupported"},
    {FaultKind::Silence, "silence"},     {FaultKind::ClosePty, "close"},
};

} // namespace

const char* FaultKindName(FaultKind kind)
{
    for (const auto& entry : FAULT_NAMES)
        if (entry.kind == kind)
            return entry.name;
    // Kinds missing from the table print as "?".
    return "?";
}

// The match is exact and case-sensitive. On a miss, *kind is left untouched and false is returned.
bool ParseFaultKind(const std::string& name, FaultKind* kind)
{
    for (const auto& entry : FAULT_NAMES) {
        if (name == entry.name) {
            *kind = entry.kind;
            return true;
        }
    }
    return false;
}

} // namespace sim
