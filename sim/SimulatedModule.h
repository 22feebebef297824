// A software fingerprint module that speaks the packet protocol on the master side of a
// pseudo-terminal. The host connects to SlavePath() with its real serial port class.
//
// This header is the simulator's public face for the dialog, the tests and the benchmarks.
//
// Threads: the module answers on a thread of its own between Start() and Stop(). Every other
// member may be called from any thread at any time; each call takes effect at once (a finger
// placed while a command waits is captured by that command).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sim {

struct ModuleOptions
{
    std::string deviceName = "KT06"; // the name Get Device Name reports; decides the model
                                     // (empty: the name kept in the state file, else KT06)
    int fingerDelayMs = 300;         // a finger arrives by itself this long after a finger command starts (<0: never)
    int autoFinger = 1;              // which finger arrives by itself
    bool pacing = false;             // each byte takes the wire time of the current baud rate
                                     // (10 bits a byte; a packet arrives when its last byte would)
    std::uint32_t baudRate = 115200; // rate in force at start (a state file's rate wins)
    std::string stateFile;           // keeps templates and settings between runs when not empty
    std::string symlinkPath;         // a symlink to the slave path is placed here when not empty
    bool logPackets = false;         // every packet in hex on standard error (or the log sink)
};

// A fault injected into the packets the module sends. One fault is armed at a time.
enum class FaultKind
{
    None,
    BadChecksum,  // the packet goes out with a wrong CKS; the command goes on
    ShortPacket,  // only the first half of the packet goes out; the command is abandoned
    OversizedLen, // LEN reads 0xFFFF. A response data packet keeps its real body behind it and
                  // the command is abandoned; a response packet (whose LEN the host ignores)
                  // gets a right checksum and the command goes on
    WrongRcm,     // RCM is the command code + 1, checksum right; the command goes on
    Unsupported,  // the command is answered with RCM 0x160 instead of being served
                  // (armed for any packet or for responses; code picks the command)
    Silence,      // nothing goes out; the command is abandoned
    ClosePty,     // half the packet goes out, then the pseudo-terminal is closed (and a new one
                  // opened at once, as a replugged device: SlavePath() and the symlink follow)
};

// Which packets a fault may hit.
enum class FaultPhase
{
    AnyPacket,  // response packets and response data packets
    Response,   // 24-byte response packets only
    DataPacket, // response data packets only (template data, image data, data-phase answers)
};

struct FaultSpec
{
    FaultKind kind = FaultKind::None;
    FaultPhase phase = FaultPhase::AnyPacket;
    std::uint16_t code = 0;  // only packets of this command code (0: any; 0x130: the cancel's answer)
    int skip = 0;            // this many matching packets pass untouched before the fault fires
    bool persistent = false; // stays armed after firing, until ClearFault
};

// One packet as it crossed the wire.
struct PacketRecord
{
    std::uint16_t prefix = 0;
    std::uint16_t code = 0; // CMD or RCM
    std::uint16_t len = 0;
    std::vector<std::uint8_t> bytes; // the whole packet

    std::uint16_t Word(std::size_t offset) const; // 0 beyond the packet
    std::uint16_t Ret() const { return Word(6); }
    std::uint16_t Dat() const { return Word(8); }
    std::uint16_t Dat2() const { return Word(10); }
};

// The module's settings, as Get/Set commands see them.
struct ModuleSettings
{
    std::string deviceName;
    int securityLevel = 3;    // 1..5
    int fingerTimeOut = 5;    // seconds, 0 = wait for ever
    int deviceId = 1;         // 1..254
    bool duplicationCheck = false;
    int operationMode = 2;    // 1 access reader, 2 command
    std::uint32_t baudRate = 115200;        // in force now
    std::uint32_t pendingBaudRate = 115200; // in force after the next start
    int imageWidth = 256;
    int imageHeight = 288;
    bool pacing = false;
    std::vector<std::uint8_t> led; // parameter bytes of the last LED command
};

using LogSink = std::function<void(const std::string& line)>;

class SimulatedModule
{
public:
    explicit SimulatedModule(ModuleOptions options = {});
    ~SimulatedModule(); // stops and closes the pseudo-terminal

    SimulatedModule(const SimulatedModule&) = delete;
    SimulatedModule& operator=(const SimulatedModule&) = delete;

    // Opens the pseudo-terminal and starts answering on a thread of its own. A rate set by
    // Set BaudRate comes into force here. Start after Stop opens a new pseudo-terminal, whose
    // line starts at the module's rate.
    //
    // The module honours its rate: what a host sends while its line is set to another rate
    // (the slave's termios, as the master reads it) is dropped unanswered, as a real module
    // drops framing garbage.
    bool Start(std::string* error = nullptr);
    void Stop(); // also saves the state file
    bool IsRunning() const;
    std::string SlavePath() const;

    // ---- Virtual fingers. Finger numbers are 1..59999; the same finger gives the same template
    // and the same image every time. A placed finger stays until a capture takes it or it is
    // lifted; each capture needs a fresh placement (or the automatic finger).
    void PlaceFinger(int finger);
    void PlaceUnknownFinger(); // a finger never seen before (never matches)
    void LiftFinger();
    bool FingerPresent() const;
    // The automatic finger arrives delayMs after a capture starts and leaves after it
    // (delayMs < 0: off). It serves only when no finger was placed by hand.
    void SetAutoFinger(int delayMs, int finger = 1);
    // The next count captures give a bad-quality image (enrolment answers 0x21 and captures again).
    void InjectBadQuality(int count);
    bool IsWaitingForFinger() const;
    bool WaitForFingerWait(int timeoutMs) const; // true once a command waits for a finger

    // ---- Faults.
    void SetFault(FaultKind kind, FaultPhase phase = FaultPhase::AnyPacket, std::uint16_t code = 0);
    void SetFault(const FaultSpec& fault);
    void ClearFault();
    FaultSpec Fault() const;
    int FaultsFired() const; // how often an armed fault has fired since Start

    // ---- Templates (slots 1..MaxTemplateNo()).
    // The record of a finger on this model: TemplateSize() + 2 bytes, on a PLX model TemplateSize().
    std::vector<std::uint8_t> FingerTemplate(int finger) const;
    bool StoreTemplate(int slot, std::vector<std::uint8_t> record); // false for a bad slot or size
    bool EnrollFinger(int slot, int finger);
    std::vector<std::uint8_t> TemplateAt(int slot) const; // empty when the slot is empty
    std::vector<int> OccupiedSlots() const;
    int EnrolledCount() const;
    bool ClearTemplate(int slot); // false when the slot was empty
    void ClearAll();

    // ---- Settings.
    void SetDeviceName(const std::string& name); // changes the model; templates follow its size
    std::string DeviceName() const;
    int TemplateSize() const;  // template size of the model (the host's record is 2 bytes longer)
    int MaxTemplateNo() const; // slot count of the model
    void SetPacing(bool on);
    // In force at once (for pacing and for the rate the module understands) and after restarts.
    void SetBaudRate(std::uint32_t rate);
    void SetImageSize(int width, int height); // each side 1..4096 (the host's buffer holds 240000 bytes)
    void SetFingerTimeOut(int seconds);
    void SetDuplicationCheck(bool on);
    void SetSecurityLevel(int level);
    void SetOperationMode(int mode);
    ModuleSettings Settings() const;

    // ---- What crossed the wire (the last 20000 packets each way) and what was served.
    std::vector<PacketRecord> ReceivedPackets() const; // from the host, valid packets only
    std::vector<PacketRecord> SentPackets() const;     // to the host, as sent (faults included)
    void ClearPacketLog();
    int CommandsServed() const; // command packets answered (or abandoned by a fault)
    bool WaitForCommandsServed(int count, int timeoutMs) const;
    // True once no command is being served (a command ends early when the host closes the port).
    bool WaitUntilIdle(int timeoutMs) const;
    // Whether the host has the port open, as the module has seen it. Once the module has seen
    // the host close the port, it has dropped whatever the host left unread, so a new opener
    // starts clean (a pseudo-terminal, unlike a real port, would keep it).
    bool HostConnected() const;
    bool WaitForHost(bool connected, int timeoutMs) const;

    // Log lines (packets in hex when logPackets is on, and events); standard error by default.
    void SetLogSink(LogSink sink);

    // The synthetic fingerprint image of a finger: width * height grey bytes, first row first.
    static std::vector<std::uint8_t> FingerImage(int finger, int width, int height);

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

const char* FaultKindName(FaultKind kind);
bool ParseFaultKind(const std::string& name, FaultKind* kind);

} // namespace sim
