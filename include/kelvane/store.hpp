// People, their fingers and the modules that hold them, in a store shared by a site's modules:
// a finger enrolled by name gets one slot for the whole fleet (the same on every module of its
// model), and a module's answer (slot 17) reads back as a person.
//
//     kelvane::Store store{"sqlite:/srv/kelvane/store.db"};  // or "postgresql://..."; "" default
//     store.add_person("Ada Lovelace", "E-1001");
//     kelvane::Module door{"/dev/ttyUSB0"};
//     store.enroll(door, "Ada Lovelace", "right-index", [](const kelvane::Prompt& p) { ... });
//     if (auto who = store.identify(door); who && who->person)
//         std::printf("%s\n", who->person->name.c_str());
//
// The store is SQLite on one machine or PostgreSQL for several stations (the same URL on each,
// and the same key file copied to each). Every template is sealed with the site's key file
// before it is stored; names are not encrypted. Each change is one transaction; several
// processes and stations may use one store at once. A Store is used by one thread at a time.
//
// Fingers are named "left-thumb", "left-index", "left-middle", "left-ring", "left-little",
// "right-thumb", ..., "right-little" ("right index" is taken too).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kelvane/error.hpp"
#include "kelvane/export.hpp"
#include "kelvane/module.hpp"

namespace kelvane {

namespace detail {
struct StoreState;
}

// A failure of the store: it cannot be opened or reached, it is no store or of a newer
// version, it is locked beyond its time-out, the key file is missing or not its key, a sealed
// template does not open, or a name is taken or not allowed (control bytes). kind() is
// ErrorKind::Store.
class KELVANE_API StoreError : public Error
{
public:
    explicit StoreError(const std::string& message);
    ~StoreError() override;
};

// No person of that name is in the store (Python: also a KeyError).
class KELVANE_API UnknownPersonError : public StoreError
{
public:
    explicit UnknownPersonError(const std::string& message);
    ~UnknownPersonError() override;
};

// A finger of a person, enrolled into its fleet slot.
struct EnrolledFinger
{
    std::string finger;       // "right-index"
    int slot = 0;             // the fleet slot: the same on every module of its model
    std::string model;        // of the module it was enrolled on
    int template_size = 0;    // bytes of a template
    std::string enrolled_at;  // UTC, ISO 8601
    std::string enrolled_on;  // the module's name in the store, or its port
};

struct Person
{
    std::string name;
    std::optional<std::string> external_id;
    std::vector<EnrolledFinger> fingers; // by slot
};

// Who a slot is: its person and finger; none of them when the store does not know the slot
// (for this model).
struct Match
{
    int slot = 0;
    std::optional<Person> person;
    std::optional<std::string> finger; // "right-index"
};

struct ImportResult
{
    std::string model;         // the backup's
    std::vector<int> adopted;  // slots adopted into the store
    std::vector<int> already;  // in the store already as named, with the same template
    std::vector<int> unnamed;  // the backup's slots no row of the names file names: left out
};

struct ExportResult
{
    std::string folder;
    std::string model;
    std::vector<int> slots;    // one file each ("0017.fpt"), in slot order
    std::string manifest;      // folder/manifest.json
};

struct AuditEntry
{
    std::string time;    // UTC, ISO 8601
    std::string actor;   // who did it: the login name and the host ("ada" on "desk")
    std::string action;  // "person.add", "finger.enroll", ...
    std::string subject;
};

class KELVANE_API Store
{
public:
    // Opens the store at url ("sqlite:/path/store.db", "postgresql://...", a libpq conninfo;
    // empty: KELVANE_STORE, else ~/.local/share/kelvane/store.db), making it on first use, with
    // the site key in key_file (empty: KELVANE_STORE_KEY, else ~/.config/kelvane/store.key),
    // made (0600) when the first template is sealed. Throws StoreError.
    explicit Store(const std::string& url = {}, const std::string& key_file = {});
    ~Store();
    Store(Store&&) noexcept;
    Store& operator=(Store&&) noexcept;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    std::string url() const; // without a password

    // People. Names are unique and hold no control bytes.
    Person add_person(const std::string& name,
                      const std::optional<std::string>& external_id = std::nullopt);
    std::vector<Person> people();
    void rename_person(const std::string& old_name, const std::string& new_name);
    // Removes the person and erases their templates from the store at once; returns the fingers
    // removed. Their slots stay on the modules that hold them until they are cleared there.
    std::vector<EnrolledFinger> remove_person(const std::string& name);

    // Enrols person's finger on module into the finger's fleet slot (three placements;
    // on_prompt says when), reads the template back and stores it sealed. A refusal of the
    // module throws RefusedError, no valid answer PortError, cancel() CancelledError; when the
    // module may hold a template the store does not keep (it failed after enrolling), the
    // message names the slot to clear. UsageError for a finger that is none of the ten.
    EnrolledFinger enroll(Module& module, const std::string& person, const std::string& finger,
                          const PromptCallback& on_prompt = {});
    // The person and finger in a fleet slot; none when no finger of the store is there.
    std::optional<Match> who(int slot);
    // Identifies the finger placed on module and answers with its person: none when no template
    // matches; a Match without person when the module's slot is not the store's.
    std::optional<Match> identify(Module& module, const PromptCallback& on_prompt = {});

    // Adopts a backup folder's templates (checked as a restore checks them, the manifest's
    // digests included), each as the person and finger the names file (a CSV of slot,name,finger
    // rows) says, into its slot. Nothing is written when a check fails (FileError naming the file
    // and line); the people must be in the store.
    ImportResult import_backup(const std::string& folder, const std::string& names_csv);
    // One model's fleet slots (model empty: the one model the store holds) as a whole backup
    // folder that Module::restore takes without any store.
    ExportResult export_backup(const std::string& folder, const std::string& model = {});

    // The audit log, oldest first.
    std::vector<AuditEntry> audit();

private:
    std::unique_ptr<detail::StoreState> m_impl;
};

} // namespace kelvane
