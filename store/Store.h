// The store: people, their fingers (each on one fleet slot, its template sealed), the modules
// that hold them, what was placed where, and an append-only audit log. One schema on SQLite
// (one machine) or PostgreSQL (stations and sites sharing one server), chosen by a URL.
//
// No module I/O happens here: the fleet layer talks to modules and records what they did.
// Templates go in and come out in plain bytes (a record as a .fpt file holds it); the store seals
// each with the site key before it is written and opens (and checks against its digest) on the
// way out, so neither the database file nor the server ever holds a plain template.
//
// Every change is one transaction. A failure throws StoreError with a kind and a message that
// names what failed (the file, the server, the key file, the person). Not thread-safe: one Store
// per thread; several processes may share a database.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store {

using Digest = std::array<std::uint8_t, 32>; // SHA-256 of the plain record

// Fingers 0..9: "left-thumb", "left-index", "left-middle", "left-ring", "left-little",
// "right-thumb", ..., "right-little".
constexpr int kFingerCount = 10;
std::string_view FingerName(int finger);                      // "" when out of range
std::optional<int> FingerFromName(std::string_view name);     // also takes "right index"
std::string FingerWords(int finger);                          // "right index"

enum class StoreErrorKind
{
    Url,            // the URL names no engine this build has, or is malformed
    NotAStore,      // the file or database holds something else
    NewerSchema,    // written by a newer version: not touched
    Busy,           // locked by another process beyond the busy time-out
    Unreachable,    // the server is down or the file's folder cannot be made
    Login,          // the server refused the login
    Key,            // key file missing, of the wrong size or mode, or not the key templates were sealed with
    Integrity,      // a sealed template does not open or does not match its digest
    Conflict,       // a unique name or slot taken (another station got there first)
    UnknownPerson,
    UnknownModule,
    BadValue,       // a name with control bytes, an empty name, a finger out of range
    NoFreeSlot,     // every slot that every module of the model has is taken
    UnknownFinger,  // the person has no such finger in the store
    UnknownGroup,
    Database,       // any other failure of the database (disk full, read-only file), in its words
};

class StoreError : public std::runtime_error
{
public:
    StoreError(StoreErrorKind kind, const std::string& message)
        : std::runtime_error(message), m_kind(kind) {}
    StoreErrorKind kind() const noexcept { return m_kind; }

private:
    StoreErrorKind m_kind;
};

// Where the store is: "sqlite:/path/store.db", "sqlite:relative/store.db" or
// "sqlite:///path/store.db"; "postgresql://..." / "postgres://..." (libpq's URI), or a libpq
// conninfo ("host=... dbname=..."). Empty: KELVANE_STORE, else
// sqlite:$XDG_DATA_HOME/kelvane/store.db (~/.local/share/kelvane/store.db).
std::string DefaultStoreUrl();
// The site key's file: KELVANE_STORE_KEY (a path), else $XDG_CONFIG_HOME/kelvane/store.key
// (~/.config/kelvane/store.key).
std::string DefaultKeyFile();
// url with its password left out ("postgresql://ada@host/db", "host=h dbname=d").
std::string UrlWithoutPassword(const std::string& url);

// How long a write waits for another process's lock (SQLite's busy time-out, PostgreSQL's
// lock_timeout) before it fails with Busy.
constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};
// A reservation older than this is taken as left by a station that stopped mid-enrolment: the
// next ReserveSlot of the same person's finger takes it over (with its slot).
constexpr std::chrono::minutes kReservationLifetime{10};

struct Person
{
    std::int64_t id = 0;
    std::string name;
    std::optional<std::string> externalId;
};

struct FingerEntry
{
    std::int64_t id = 0;
    std::int64_t personId = 0;
    std::string person;        // the person's name
    int finger = 0;            // 0..9
    int slot = 0;              // the fleet slot, the same on every module of its model
    std::string model;         // of the module it was enrolled on
    int templateSize = 0;      // bytes of a template (a record is 2 more)
    Digest digest{};           // of the plain record
    std::string enrolledAt;    // UTC, ISO 8601
    std::string enrolledOn;    // the module's name (or port) it was enrolled on
};

struct ModuleEntry
{
    std::int64_t id = 0;
    std::string name;          // the site's name for it ("door-2")
    std::string deviceName;    // as the module reports it
    std::uint32_t deviceId = 0;
    std::string model;
    int slotCount = 0;
    std::string lastPort;      // the port it was last seen on
    std::string lastSeen;      // UTC, ISO 8601
};

struct Placement
{
    std::int64_t moduleId = 0;
    int slot = 0;
    Digest digest{};
    std::string writtenAt;
    std::optional<std::string> verifiedAt;
};

struct Group
{
    std::int64_t id = 0;
    std::string name;
};

struct AuditEntry
{
    std::int64_t id = 0;
    std::string time;          // UTC, ISO 8601
    std::string actor;         // user@host
    std::string action;        // "person.add", "finger.enroll", ...
    std::string subject;       // what it was done to ("Ada Lovelace right-index slot 17")
};

// A fleet slot held for an enrolment in progress: taken with a unique constraint, so two
// stations enrolling at once never get the same slot. Completed with the module's record, or
// released when the enrolment fails.
struct Reservation
{
    std::int64_t fingerId = 0;
    int slot = 0;
};

class Store
{
public:
    // Opens (creating on first use: the SQLite file 0600 in a folder made 0700, the schema) and
    // applies the migrations this version knows. A file or database that holds something else
    // is refused (NotAStore), one of a newer schema too (NewerSchema); neither is written to.
    // An empty url is DefaultStoreUrl(), an empty keyFile DefaultKeyFile().
    //
    // The key is read when first needed (sealing, opening, CheckKey), not here: listing people
    // needs none. keyFile is made then (32 random bytes, 0600, its folder 0700) when it is
    // absent, createKey is true and the store has no key yet; a store that has one needs that
    // key's file copied in (Key otherwise).
    static std::unique_ptr<Store> Open(const std::string& url, const std::string& keyFile,
                                       bool createKey = true,
                                       std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    virtual ~Store() = default;

    virtual std::string Url() const = 0;       // without a password
    virtual std::string KeyFile() const = 0;
    virtual int SchemaVersion() = 0;
    // Reads (or makes) the key file now and checks it is the store's key: before an enrolment
    // that would otherwise learn of a missing key only after the finger was placed three times.
    virtual void CheckKey() = 0;

    // People.
    virtual Person AddPerson(std::string_view name, std::optional<std::string> externalId) = 0;
    virtual std::vector<Person> People() = 0;
    virtual std::optional<Person> FindPerson(std::string_view name) = 0;
    virtual void RenamePerson(std::string_view oldName, std::string_view newName) = 0;
    // Removes the person and erases their sealed templates at once; returns the fingers removed
    // (their slots stay placed on modules until the fleet clears them).
    virtual std::vector<FingerEntry> RemovePerson(std::string_view name) = 0;

    // Fingers.
    virtual std::vector<FingerEntry> Fingers() = 0;            // every finger, by slot
    virtual std::optional<FingerEntry> FingerAt(int slot) = 0; // who is in a fleet slot
    virtual std::optional<FingerEntry> FindFinger(std::string_view person, int finger) = 0;
    // The lowest slot from 1 up, not beyond maxSlot (the smallest slot count of the modules of
    // this model), that no finger holds or is reserved, and that no module still holds a
    // placement in (a removed person's template not yet cleared): held for person's finger.
    // Refused (Conflict) when the person has that finger, or another station is enrolling it
    // (a reservation younger than kReservationLifetime; an older one is taken over, slot and
    // all). NoFreeSlot when every slot up to maxSlot is taken.
    virtual Reservation ReserveSlot(std::string_view person, int finger, std::string_view model,
                                    int templateSize, int maxSlot) = 0;
    // Seals record (templateSize + 2 bytes) into the reservation's finger and records the
    // enrolment. Conflict when the reservation is no longer held.
    virtual FingerEntry CompleteEnrolment(const Reservation& reservation,
                                          const std::vector<std::uint8_t>& record,
                                          std::string_view enrolledOn) = 0;
    // Frees the slot of a reservation still pending; nothing when it is not.
    virtual void ReleaseReservation(const Reservation& reservation) = 0;
    // A template adopted from elsewhere (a backup folder) into a given slot. Conflict when the
    // slot holds another finger or the person has this one.
    virtual FingerEntry AdoptFinger(std::string_view person, int finger, int slot,
                                    std::string_view model, int templateSize,
                                    const std::vector<std::uint8_t>& record,
                                    std::string_view enrolledOn) = 0;
    // Removes one finger and erases its sealed template; its slot stays placed on modules until
    // the fleet clears it. UnknownFinger when the person has none such.
    virtual FingerEntry RemoveFinger(std::string_view person, int finger) = 0;
    // The plain record of a finger, opened and checked against its digest (Integrity, Key).
    // Conflict when the finger was removed or enrolled again since the entry was read.
    virtual std::vector<std::uint8_t> Template(const FingerEntry& finger) = 0;

    // Modules and what was placed on them.
    virtual ModuleEntry RegisterModule(const ModuleEntry& module) = 0; // by name: insert or update
    virtual std::vector<ModuleEntry> Modules() = 0;
    virtual std::optional<ModuleEntry> FindModule(std::string_view name) = 0;
    virtual void RecordPlacement(std::int64_t moduleId, int slot, const Digest& digest) = 0;
    virtual void RecordVerified(std::int64_t moduleId, int slot) = 0;
    virtual void RemovePlacement(std::int64_t moduleId, int slot) = 0;
    virtual std::vector<Placement> Placements(std::int64_t moduleId) = 0;

    // Groups: a module holds the fingers of the people granted one of its groups; a module in
    // no group (every module of a store without groups) holds everyone's.
    virtual Group AddGroup(std::string_view name) = 0;                  // Conflict when taken
    virtual std::vector<Group> Groups() = 0;
    virtual void AddModuleToGroup(std::string_view module, std::string_view group) = 0;
    virtual void RemoveModuleFromGroup(std::string_view module, std::string_view group) = 0;
    virtual std::vector<std::string> ModuleGroups(std::int64_t moduleId) = 0;
    virtual void Grant(std::string_view person, std::string_view group) = 0;
    virtual void Revoke(std::string_view person, std::string_view group) = 0;
    virtual std::vector<std::string> PersonGroups(std::string_view person) = 0;
    // The fingers a module should hold by the rule above, by slot.
    virtual std::vector<FingerEntry> FingersFor(std::int64_t moduleId) = 0;

    // A lease on a module for one writer among several processes or stations: taken when free,
    // expired, or already holder's (then renewed for ttl). False when another holder has it.
    virtual bool TakeLease(std::int64_t moduleId, std::string_view holder,
                           std::chrono::seconds ttl) = 0;
    virtual void ReleaseLease(std::int64_t moduleId, std::string_view holder) = 0;

    // The audit log, oldest first.
    virtual std::vector<AuditEntry> Audit() = 0;
};

} // namespace store
