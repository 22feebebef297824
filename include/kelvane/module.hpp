// One fingerprint module on a serial port: connect and identify, the module's commands, its
// templates one at a time and as a whole backup, enrolment and matching.
//
// Every call runs on the caller's thread and returns when the module has answered; a failure
// throws a kelvane::Error (error.hpp). One call runs at a time on a module: calls from several
// threads are taken in turn. cancel() may come from any thread at any time. Modules on different
// ports are independent and run side by side in as many threads.
//
// Callbacks (prompts, progress) run on the calling thread in the middle of the call. They may
// call cancel() and close() of the same module (close() takes effect when the call ends); any
// other call of that module from a callback throws UsageError. One that throws ends the call as
// cancel() does, and its exception comes out of the call once the module is back in a known state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvane/command.hpp"
#include "kelvane/export.hpp"

namespace kelvane {

namespace detail {
struct ModuleState;
}

class Store;

// What the module says about itself.
struct Info
{
    std::string device_name;               // as the module reports it
    std::string model;                     // the model the host knows it as
    std::optional<std::string> fw_version; // "major.minor"; none when the module lacks the query
    int security_level = 0;                // 1..5
    int finger_timeout = 0;                // seconds; 0: no limit
    int enroll_count = 0;                  // templates held
    int template_size = 0;                 // bytes of a template; a record is 2 bytes more
    int slot_count = 0;                    // slots 1..slot_count
};

// The module's answer to a command of send(), as the command table reads it.
struct Answer
{
    Command command = Command::GetEnrollCount;
    bool ok = false;                 // the module answered with success
    int ret = 0;                     // RET, DAT and the second DAT word as received
    int dat = 0;
    int dat2 = 0;
    std::optional<int> result_code;  // when refused: the low byte of DAT
    std::string text;                // in English, one line: "Result : Success Enroll Count : 3"
    std::vector<std::uint8_t> command_packet;  // as sent
    std::vector<std::uint8_t> response_packet; // the last answer as received
};

// A further answer while a finger command runs: what the person at the sensor is to do.
enum class PromptKind
{
    InputFinger,   // place a finger
    TwoMore,       // enrolment: two more placements
    OneMore,       // enrolment: one more placement
    ReleaseFinger, // lift the finger
    CaptureAgain,  // the image was poor: the module captures again
    Other,         // any other intermediate answer (Identify Free's verdicts)
};

struct Prompt
{
    PromptKind kind = PromptKind::Other;
    std::string text; // in English: "Input your finger", "Two More", ...
};
using PromptCallback = std::function<void(const Prompt&)>;

// How far a backup or a restore has got.
enum class Phase
{
    Reading,   // backup: templates read from the module
    Writing,   // restore: templates written into their slots
    Verifying, // restore with verify: templates read back and compared
    Removing,  // restore: the module's templates the backup does not hold, removed
};

struct Progress
{
    Phase phase = Phase::Reading;
    int slot = 0;            // the slot just done
    int done = 0;            // of this phase, this one included
    int total = 0;           // of this phase
    std::uint64_t bytes = 0; // template bytes moved so far in this phase
};
using ProgressCallback = std::function<void(const Progress&)>;

struct BackupResult
{
    std::string folder;
    std::vector<int> slots; // the templates saved, one file each ("0001.fpt"), in slot order
    std::string manifest;   // the manifest's path (folder/manifest.json)
};

struct RestoreOptions
{
    bool force = false;         // take a folder without a whole-backup manifest (another tool's)
    bool verify = false;        // read every template written back and compare it
    bool remove_others = true;  // remove the module's templates the backup does not hold
};

struct RestoreResult
{
    std::vector<int> written;  // slots written, in order
    std::vector<int> verified; // slots read back equal (verify)
    std::vector<int> removed;  // the module's other templates, removed after the writing
};

class KELVANE_API Module
{
public:
    // Opens port at baud, tests the connection and identifies the module. port is a device path
    // ("/dev/ttyUSB0"), a name under /dev ("ttyUSB0"), or "sim" / "sim:MODEL" for a simulated
    // module started in this process (model KT06 unless named; in any case). baud is one of the
    // module's rates (9600, 19200, 38400, 57600, 115200, 230400, 460800), or 0 to try them in
    // turn. Throws UsageError for another rate or a model the simulator lacks (before any port is
    // opened), PortError when the port cannot be opened or the module does not answer,
    // RefusedError when it refuses to identify.
    explicit Module(const std::string& port, std::uint32_t baud = 115200);
    ~Module(); // closes the port (and stops a simulated module)
    Module(Module&&) noexcept;
    Module& operator=(Module&&) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // The port as given, and its device path (a simulated module's pseudo-terminal).
    const std::string& port() const noexcept;
    std::string device() const;
    // Closes the port once the call in progress (if any) has ended; every later call throws
    // UsageError. From a callback of that call it returns at once, and the port closes when the
    // call ends. Safe to call twice.
    void close() noexcept;
    bool is_open() const noexcept;

    // Identification again, the F/W version and the enrolled count.
    Info info();
    int enroll_count();
    // The occupied slots in ascending order (Get Template Status slot by slot until as many
    // were found as the module holds).
    std::vector<int> slots();

    // One template as a .fpt file holds it (the model's template size + 2 bytes).
    std::vector<std::uint8_t> read_template(int slot);
    // Writes record into slot. A record of another length than this model's (a template of
    // another model) is refused with RefusedError before anything is sent.
    void write_template(int slot, const std::vector<std::uint8_t>& record);

    // Every template into folder, whole or not at all: the files are gathered beside folder,
    // manifest.json is written last and the whole put in place with one rename. folder must be
    // absent or hold no backup; its parents are made (readable by the owner only). A backup
    // that cannot be whole (a template the module will not give, a disk that fills, a cancel)
    // leaves folder as it was and throws, saying how far it got.
    BackupResult backup(const std::string& folder, const ProgressCallback& progress = {});
    // A backup folder back onto the module. Every file is read and checked before anything is
    // sent (a whole backup of this model unless options.force); then the templates replace
    // what their slots hold one slot at a time, and the module's other templates are removed
    // only after every one was written. The slots a forced backup's manifest lists as not
    // saved are never cleared, nor, with remove_others false, any slot outside the backup: a
    // template the module then refuses as their duplicate is not written (RefusedError naming
    // the slot). A restore cut short throws, saying how far it got; the same restore again
    // finishes it. It does not ask: the caller decides whether a module's templates may be
    // replaced.
    RestoreResult restore(const std::string& folder, const RestoreOptions& options = {},
                          const ProgressCallback& progress = {});

    // Any command of the table (command.hpp) with its value, checked against the model before
    // anything is sent (UsageError). Returns the module's answer, success or refusal; throws
    // RefusedError when the module lacks the command, PortError when no valid answer came.
    Answer send(Command command, std::optional<int> value = std::nullopt,
                const PromptCallback& onPrompt = {});

    // Enrols a finger into slot (three placements; onPrompt says when). Returns the slot.
    // A refusal (slot taken, finger already enrolled elsewhere, time-out) throws RefusedError.
    int enroll(int slot, const PromptCallback& onPrompt = {});
    // True when the finger placed matches slot's template, false when it does not; any other
    // refusal (time-out, empty slot) throws RefusedError.
    bool verify(int slot, const PromptCallback& onPrompt = {});
    // The slot whose template matches the finger placed; none when no template matches.
    std::optional<int> identify(const PromptCallback& onPrompt = {});
    // Clears one slot; clears every slot and returns how many were cleared.
    void clear(int slot);
    int clear_all();

    // From any thread: ends the call in progress as soon as the module allows. A finger wait
    // gets FP CANCEL at once; a backup or restore stops between two templates. The call then
    // throws CancelledError (unless it had finished). A second cancel() of the same call also
    // breaks off a wait on a silent module at once. Without a call in progress, nothing happens.
    void cancel() noexcept;

private:
    friend class Store; // enrols and identifies on the module's session, in the module's turn
    std::unique_ptr<detail::ModuleState> m_impl;
};

} // namespace kelvane
