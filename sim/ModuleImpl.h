// The simulated module's inner state, shared by the files of sim/.
//
// Two kinds of callers: the control surface (any thread) and the module thread, which owns the
// pseudo-terminal and serves one command at a time. Everything under "shared" is read and
// written under `mutex` only; everything under "module thread" belongs to that thread (and to
// Start/Stop while the thread does not run). No I/O is done while `mutex` is held.
#pragma once

#include <termios.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/Model.h"
#include "sim/SimulatedModule.h"

namespace sim {

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>; // none: no limit

constexpr std::size_t PACKET_LOG_LIMIT = 20000;
constexpr int IMAGE_CHUNK = 498;           // image bytes per data packet (LEN 500)
constexpr int HOST_DATA_WAIT_MS = 5000;    // longest pause inside a data phase from the host
constexpr int STALLED_INPUT_MS = 200;      // a partial packet older than this is dropped
constexpr int HOST_ABSENT_POLL_MS = 5;     // how often an absent host is looked for
constexpr int SAVE_AFTER_IDLE_MS = 300;    // the state file is written after this much quiet
constexpr std::uint16_t FIRMWARE_VERSION = 0x0501; // 1.5: low byte major, high byte minor
constexpr int FIRST_UNKNOWN_FINGER = 60000;
constexpr int MAX_IMAGE_SIDE = 4096;

// A rate and its termios speed, both ways (B0 and 0 when there is none).
speed_t TermiosSpeed(std::uint32_t rate);
std::uint32_t TermiosRate(speed_t speed);

// A packet from the host, as parsed from the wire.
struct InPacket
{
    std::vector<std::uint8_t> bytes;
    Clock::time_point arrival; // when its last byte is in, on a paced wire

    std::uint16_t Word(std::size_t offset) const;
    std::uint16_t Prefix() const { return Word(0); }
    std::uint16_t Code() const { return Word(2); }
    std::uint16_t Len() const { return Word(4); }
    std::uint16_t Param() const { return Word(6); }
};

enum class Capture { Finger, TimeOut, Cancelled, BadQuality, Stopped };
enum class Wait { Packet, TimeOut, Stopped };
enum class Incoming { Done, Cancelled, Abandoned };

// Sizes of the data packets that carry a record: as few packets as maxChunk allows, of nearly
// equal size (so each carries far more than 2 bytes when there are several).
std::vector<std::size_t> SplitRecord(std::size_t recordSize, std::size_t maxChunk);

// The first DAT word of the answer that opens a template transfer of `packets` data packets,
// head being the bytes the host takes off that word (4 for Read Template, 2 otherwise).
//
// The host expects DAT - head bytes, and 2 more after each packet that leaves its count short;
// after k packets it expects DAT - head + 2(k - 1). Announcing templateSize + head - 2(k - 1)
// makes that expectation reach templateSize exactly at the last packet, and no earlier packet
// reaches it (each one carries more than 2 bytes). A PLX host then takes its count, which is
// templateSize since the module sends the template alone; other hosts keep templateSize and
// get the 2-byte longer record in one packet (k = 1: DAT = templateSize + head).
std::uint16_t AnnouncedSize(int templateSize, std::size_t head, std::size_t packets);

struct SimulatedModule::Impl
{
    explicit Impl(ModuleOptions options);

    // ---- shared: under mutex
    mutable std::mutex mutex;
    mutable std::condition_variable changed; // waiting for a finger, commands served
    ModuleOptions options;
    ModuleSettings settings;
    ModelInfo model;
    std::map<int, std::vector<std::uint8_t>> slots;
    std::vector<std::uint8_t> ramRecord;              // Enroll And Store in RAM
    std::vector<std::vector<std::uint8_t>> downloaded; // Identify Downloaded Feature
    int placedFinger = 0;      // 0: none
    int autoDelayMs = 300;     // < 0: no automatic finger
    int autoFinger = 1;
    int badQuality = 0;
    int nextUnknown = FIRST_UNKNOWN_FINGER;
    bool waitingForFinger = false;
    FaultSpec fault;
    int faultPassed = 0;
    int faultsFired = 0;
    std::deque<PacketRecord> received, sent;
    int commandsServed = 0;
    bool serving = false; // a command is being served
    bool hostOpen = false; // the host has the port open, as far as the module has seen
    bool dirty = false;
    bool running = false;
    std::string slavePath;
    std::string loadError; // a state file that could not be read
    LogSink logSink;

    // ---- module thread
    int masterFd = -1;
    int wakeFd = -1; // eventfd, open for the module object's life
    int openWatchFd = -1; // inotify on the slave: readable when somebody opens it
    std::thread thread;
    std::atomic<bool> stopRequested{false};
    bool hostPresent = false;
    bool linkBroken = false; // the host left, or a fault ended the command
    bool woken = false;      // a control call woke the thread
    std::vector<std::uint8_t> input;
    Clock::time_point lastInput;
    std::deque<InPacket> queue;
    Clock::time_point rxWire, txWire;
    Clock::time_point replyFrom; // when the packet being answered was in, on a paced wire

    // Lifecycle (SimulatedModule.cpp).
    bool OpenPty(std::string* error);
    void ClosePty();
    void PlaceSymlink();
    void RemoveSymlink();
    void Wake();
    // Changes what the state file keeps, under the mutex; then wakes the module thread, which
    // saves the file after a quiet moment.
    template <class Change>
    void ChangeKept(Change change)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            change();
            dirty = true;
        }
        Wake();
    }
    void Run();
    void SaveIfDirty();
    void SetModel(const std::string& name); // under mutex
    void Log(const std::string& line);

    // The wire (ModuleLink.cpp).
    bool Pump(Deadline deadline); // reads what came; false when the module must stop
    // Whether the host's line runs at the module's rate. Bytes sent at another rate reach a
    // real module as framing garbage, so the module drops them and does not answer.
    bool HostAtModuleRate(std::uint32_t* hostRate, std::uint32_t* moduleRate);
    void ParseInput();
    void HostGone(const char* why);
    void SetHostPresent(bool present);
    // inCommand: a command is being served; it ends (Stopped) when the host leaves. Between
    // commands a wake-up by a control call also returns (TimeOut), so the main loop looks again.
    Wait NextPacket(InPacket* packet, Deadline deadline, bool inCommand);
    bool CancelQueued(); // reads what came; true (cancel moved to the front) when FP CANCEL waits
    bool Send(std::vector<std::uint8_t> packet); // false: the command must end
    bool WriteWire(const std::uint8_t* data, std::size_t count);
    bool WriteRaw(const std::uint8_t* data, std::size_t count);
    void PauseBeforeDataPhase(); // before the answer that opens a data phase from the module
    bool TakeUnsupportedFault(std::uint16_t code);
    FaultKind TakeFault(bool isData, std::uint16_t code);
    void RecordPacket(std::deque<PacketRecord>& log, const std::vector<std::uint8_t>& bytes);
    void LogPacket(const char* direction, const std::vector<std::uint8_t>& bytes);

    // Commands (ModuleCommands.cpp).
    void Dispatch(const InPacket& packet);
    void Serve(const InPacket& packet);
    bool Reply(std::uint16_t code, bool ok, std::uint16_t dat, int dat2 = -1);
    bool ReplyData(std::uint16_t code, bool ok, std::uint16_t dat, int dat2 = -1);
    bool ReplyCancelledData();
    bool ReplyUnsupported(std::uint16_t code);
    Capture CaptureFinger(int* finger, bool consume = true);
    // CaptureFinger, and when no finger was taken the command's failure answer: in its data
    // phase (dataPhase) a response data packet, a cancel ending it under the cancel's code.
    // True when a finger was taken.
    bool CaptureOrFail(std::uint16_t code, int* finger, bool dataPhase = false);
    // Answers the command with the announced size, then sends the record in data packets.
    bool SendRecord(std::uint16_t code, int templateSize, const std::vector<std::uint8_t>& record,
                    bool numbered, std::uint16_t number);
    Incoming ReceiveHostData(std::uint16_t code, std::size_t target, bool numbered,
                             std::vector<std::uint8_t>* data, int* number);
    void EnrollThreeTimes(std::uint16_t code, int slot);
    void CaptureOnce(std::uint16_t code, int slot);
    void IdentifyFree();
    void FingerDetect();
    void UpImage();
    void ReadTemplate(int slot);
    void WriteTemplate(std::size_t announced);
    void GetEnrollData();
    void GetFeatureData();
    bool AcceptDownload(std::uint16_t code, std::size_t announced, std::size_t* pRecordSize);
    void VerifyDownloaded(std::size_t announced);
    void IdentifyDownloaded(std::size_t announced);
    void LedControl(const InPacket& packet);

    // Template helpers (under mutex).
    bool ValidSlot(int slot) const { return slot >= 1 && slot <= model.maxTemplateNo; }
    int SlotOfFinger(int finger, int exceptSlot = 0) const;
};

} // namespace sim
