// The store's logic: people, fingers and their slots, sealing, modules, placements, groups,
// leases and the audit log, each change one transaction on the SQL engine.
#include "store/SqlStore.h"

#include "store/Names.h"
#include "store/Seal.h"
#include "store/SiteKey.h"
#include "store/Stamp.h"

#include <algorithm>
#include <random>
#include <thread>

namespace store {

namespace {

// A write that met another station's write to the same unique entry, or a transaction the
// database gave up, is run again from its first read: its checks then see the other's row.
constexpr int kWriteAttempts = 30;

// The column order here is the order FingerOf reads by index (0 to 9), so the two must change
// together. The text ends in a space so that a WHERE clause can be appended directly, and the join
// means only fingers whose person row exists are listed.
constexpr const char* kFingerColumns =
    "SELECT f.id, f.person_id, p.name, f.finger, f.slot, f.model, f.template_size, f.digest, "
    "f.enrolled_at, f.enrolled_on FROM fingers f JOIN people p ON p.id = f.person_id ";

// The column order is the index order ModuleOf reads. The trailing space lets callers append
// "WHERE name = ?" or "WHERE id = ?" directly.
constexpr const char* kModuleColumns =
    "SELECT id, name, device_name, device_id, model, slot_count, last_port, last_seen FROM modules ";

// Wraps a name in double quotes for messages: Ann becomes "Ann". Quotes inside the text are left
// as they are.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Builds a message phrase: the quoted person, then "'s ", then FingerWords of the finger index.
std::string Possessive(std::string_view person, int finger)
{
    return Quoted(person) + "'s " + FingerWords(finger);
}

// Copies a bytes column into a fixed-size Digest. A length other than the Digest's size throws
// SqlError (Other), as a wrong type does inside AsBytes, so Read or Write turns it into a
// StoreError naming the operation.
Digest DigestOf(const SqlValue& value)
{
    const SqlBytes& bytes = AsBytes(value);
    Digest digest{};
    if (bytes.size() != digest.size())
        throw SqlError(SqlFailure::Other, "a finger's digest is " + std::to_string(bytes.size()) + " bytes long");
    std::copy(bytes.begin(), bytes.end(), digest.begin());
    return digest;
}

// The reverse of DigestOf: turns a digest into the bytes value bound to a statement.
SqlBytes BytesOf(const Digest& digest) { return SqlBytes(digest.begin(), digest.end()); }

// A row of kFingerColumns, its texts moved out.
FingerEntry FingerOf(SqlRow& row)
{
    // Indices follow kFingerColumns. The texts are moved out of the row, so the row's strings are
    // left empty-moved and must not be read afterwards.
    FingerEntry entry;
    entry.id = AsInt(row[0]);
    entry.personId = AsInt(row[1]);
    entry.person = TakeText(row[2]);
    entry.finger = static_cast<int>(AsInt(row[3]));
    entry.slot = static_cast<int>(AsInt(row[4]));
    entry.model = TakeText(row[5]);
    entry.templateSize = static_cast<int>(AsInt(row[6]));
    entry.digest = DigestOf(row[7]);
    entry.enrolledAt = TakeText(row[8]);
    entry.enrolledOn = TakeText(row[9]);
    return entry;
}

// Takes the result by value so FingerOf can move texts out of its rows. Callers pass the temporary
// that Run returns, and rows keep the query's ORDER BY.
std::vector<FingerEntry> FingersOf(SqlResult result)
{
    std::vector<FingerEntry> fingers;
    fingers.reserve(result.rows.size());
    for (SqlRow& row : result.rows)
        fingers.push_back(FingerOf(row));
    return fingers;
}

// Copies rather than moves, because rows here are const. device_id comes back as a 64-bit integer
// and is narrowed to the 32-bit field RegisterModule stored it from.
ModuleEntry ModuleOf(const SqlRow& row)
{
    ModuleEntry module;
    module.id = AsInt(row[0]);
    module.name = AsText(row[1]);
    module.deviceName = AsText(row[2]);
    module.deviceId = static_cast<std::uint32_t>(AsInt(row[3]));
    module.model = AsText(row[4]);
    module.slotCount = static_cast<int>(AsInt(row[5]));
    module.lastPort = AsText(row[6]);
    module.lastSeen = AsText(row[7]);
    return module;
}

// A NULL column becomes an empty optional; any other value must be text. This is used for
// external_id and verified_at.
std::optional<std::string> OptionalText(const SqlValue& value)
{
    if (IsNull(value))
        return std::nullopt;
    return AsText(value);
}

// Names listed the same way on both engines (their collations differ): letters without regard
// to case, then byte by byte.
bool NameOrder(std::string_view a, std::string_view b)
{
    // Worked example: "Bob" vs "bob". Every byte matches once case is ignored, and the first raw
    // difference is 'B' (66) against 'b' (98). So tie is -1 and "Bob" sorts first.
    int tie = 0; // the first byte difference, for names equal without regard to case
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x == y)
            continue;
        // Only ASCII A to Z are folded to lower case. Every other byte, including each byte of a
        // multi-byte UTF-8 letter, is compared by its raw value.
        const unsigned char fx = x >= 'A' && x <= 'Z' ? x + 32 : x, fy = y >= 'A' && y <= 'Z' ? y + 32 : y;
        if (fx != fy)
            return fx < fy;
        if (!tie)
            tie = x < y ? -1 : 1;
    }
    // A shorter name that matches so far sorts first, whatever tie says. For "ann" vs "Anna", tie
    // is 1 ('a' > 'A'), yet 3 < 4, so "ann" comes first.
    if (a.size() != b.size())
        return a.size() < b.size();
    // With equal lengths, the first case-only difference decides. Identical names leave tie at 0
    // and return false, as a strict weak order for std::sort needs.
    return tie < 0;
}

// Accepts finger indices 0 through kFingerCount - 1. It throws BadValue before any transaction
// starts.
void CheckFinger(int finger)
{
    if (finger < 0 || finger >= kFingerCount)
        throw StoreError(StoreErrorKind::BadValue, "finger " + std::to_string(finger) + " is out of range 0-9");
}

// Slots are numbered from 1. No upper bound is checked here: callers compare against a module's
// slot count themselves (ReserveSlot's maxSlot).
void CheckSlot(int slot)
{
    if (slot < 1)
        throw StoreError(StoreErrorKind::BadValue, "slot " + std::to_string(slot) + " is out of range (from 1)");
}

// A record is the template plus two bytes. With templateSize 498, only a 500-byte record passes. A
// non-positive size is refused before the length is compared.
void CheckRecord(const std::vector<std::uint8_t>& record, int templateSize, std::string_view model)
{
    if (templateSize <= 0)
        throw StoreError(StoreErrorKind::BadValue, "a template size of " + std::to_string(templateSize) + " bytes");
    if (record.size() != static_cast<std::size_t>(templateSize) + 2)
        throw StoreError(StoreErrorKind::BadValue,
                         "a record of " + std::to_string(record.size()) + " bytes, where a template of " +
                             std::string(model) + " (" + std::to_string(templateSize) + " bytes) has a record of " +
                             std::to_string(templateSize + 2));
}

// Implements Store on one SqlEngine. Each public method checks its arguments first, then does its
// database work inside Write (one transaction, retried on Unique or Retry) or Read (no
// transaction, retried once on a lost connection). The site key is loaded lazily and cached in
// m_key.
class SqlStore final : public Store
{
public:
    // m_actor is taken once here, and every audit row this store writes carries it.
    SqlStore(std::unique_ptr<SqlEngine> engine, std::string url, std::string keyFile, bool createKey,
             std::chrono::milliseconds busyTimeout, int version)
        : m_engine(std::move(engine)), m_url(std::move(url)), m_keyFile(std::move(keyFile)),
          m_createKey(createKey), m_busyTimeout(busyTimeout), m_version(version), m_actor(CurrentActor())
    {
    }

    // Only the password is stripped from the URL, for display.
    std::string Url() const override { return UrlWithoutPassword(m_url); }
    std::string KeyFile() const override { return m_keyFile; }
    // Returns the version passed at construction, without querying the database.
    int SchemaVersion() override { return m_version; }
    // Forces the key to be loaded and checked now. The Key errors of Key() surface here rather
    // than at the first seal or unseal.
    void CheckKey() override { Key(); }

    // ---- People.

    Person AddPerson(std::string_view name, std::optional<std::string> externalId) override
    {
        // All names are validated before the transaction, so a bad value never opens one.
        CheckName(name, "a person's name");
        // An empty external id is treated like none and stored as NULL.
        if (externalId && externalId->empty())
            externalId.reset();
        if (externalId)
            CheckName(*externalId, "an external id");
        // If another station inserts the same name concurrently and the insert fails with Unique,
        // Write runs this lambda again. PersonNamed then finds that row, and the caller gets
        // Conflict instead of a database error.
        return Write("adding the person " + Quoted(name), [&] {
            if (PersonNamed(name))
                throw StoreError(StoreErrorKind::Conflict, "a person named " + Quoted(name) + " is already in the store");
            const SqlValue external = externalId ? SqlValue(*externalId) : SqlValue(nullptr);
            const auto id = AsInt(Run("INSERT INTO people (name, external_id, created_at) VALUES (?, ?, ?) RETURNING id",
                                      {std::string(name), external, NowUtc()}).rows.at(0)[0]);
            // The audit subject reads like: Ann (E12) when an external id is given, otherwise just
            // Ann.
            Log("person.add", std::string(name) + (externalId ? " (" + *externalId + ")" : ""));
            return Person{id, std::string(name), externalId};
        });
    }

    std::vector<Person> People() override
    {
        return Read("listing the people", [&] {
            // There is no ORDER BY, because the engines' collations differ. Sorting in C++ by
            // NameOrder gives the same order on SQLite and PostgreSQL.
            SqlResult result = Run("SELECT id, name, external_id FROM people");
            std::vector<Person> people;
            people.reserve(result.rows.size());
            for (SqlRow& row : result.rows)
                people.push_back(Person{AsInt(row[0]), TakeText(row[1]), OptionalText(row[2])});
            std::sort(people.begin(), people.end(), [](const Person& a, const Person& b) { return NameOrder(a.name, b.name); });
            return people;
        });
    }

    std::optional<Person> FindPerson(std::string_view name) override
    {
        CheckName(name, "a person's name");
        // Returns an empty optional when no person has exactly this name, rather than throwing.
        return Read("looking up the person " + Quoted(name), [&] { return PersonNamed(name); });
    }

    void RenamePerson(std::string_view oldName, std::string_view newName) override
    {
        CheckName(oldName, "a person's name");
        CheckName(newName, "the new name");
        Write("renaming " + Quoted(oldName) + " to " + Quoted(newName), [&] {
            // The person is required before the same-name shortcut. Renaming a missing person to
            // its own name therefore still reports UnknownPerson.
            const Person person = RequirePerson(oldName);
            // Same old and new name: the transaction commits with no change and no audit entry.
            if (oldName == newName)
                return;
            if (PersonNamed(newName))
                throw StoreError(StoreErrorKind::Conflict, "a person named " + Quoted(newName) + " is already in the store");
            // The old name in the condition: a station that renamed or removed the person first
            // leaves nothing for this one to change.
            if (Run("UPDATE people SET name = ? WHERE id = ? AND name = ?",
                    {std::string(newName), person.id, std::string(oldName)}).changes != 1)
                throw StoreError(StoreErrorKind::UnknownPerson,
                                 Quoted(oldName) + " was renamed or removed by another station meanwhile");
            // Logged only after the guarded update changed exactly one row.
            Log("person.rename", std::string(oldName) + " -> " + std::string(newName));
        });
    }

    std::vector<FingerEntry> RemovePerson(std::string_view name) override
    {
        CheckName(name, "a person's name");
        return Write("removing " + Quoted(name), [&] {
            // Throws UnknownPerson inside the transaction, which Write rolls back.
            const Person person = RequirePerson(name);
            // The enrolled fingers are read before deletion so they can be returned, since the
            // caller may still need their slots to clear modules, and so they can be listed in the
            // log. Pending reservations are deleted too but are not returned.
            std::vector<FingerEntry> fingers = FingersOf(
                Run(std::string(kFingerColumns) + "WHERE f.person_id = ? AND f.state = 'enrolled' ORDER BY f.slot", {person.id}));
            // Finger rows are removed before the person row they refer to, so no step leaves a
            // finger pointing at a missing person.
            Run("DELETE FROM fingers WHERE person_id = ?", {person.id});
            Run("DELETE FROM people WHERE id = ?", {person.id});
            // Placements are not touched: modules may still hold these slots until they are
            // cleared.
            std::string subject = person.name;
            // The first finger opens the list with " (" and later ones add ", ", giving Ann (X
            // slot 3, Y slot 7). Ids are unique, so only the first entry matches front().
            for (const FingerEntry& finger : fingers)
                subject += std::string(finger.id == fingers.front().id ? " (" : ", ") + std::string(FingerName(finger.finger)) +
                           " slot " + std::to_string(finger.slot);
            // The closing parenthesis is added only when a list was opened, so a person without
            // fingers is logged as the bare name.
            Log("person.remove", subject + (fingers.empty() ? "" : ")"));
            return fingers;
        });
    }

    // ---- Fingers.

    std::vector<FingerEntry> Fingers() override
    {
        return Read("listing the fingers", [&] {
            // Only enrolled fingers are listed, so reservations still in progress are left out.
            // Results are ordered by slot.
            return FingersOf(Run(std::string(kFingerColumns) + "WHERE f.state = 'enrolled' ORDER BY f.slot"));
        });
    }

    std::optional<FingerEntry> FingerAt(int slot) override
    {
        return Read("looking up slot " + std::to_string(slot), [&]() -> std::optional<FingerEntry> {
            // The slot is not range-checked: a slot below 1 simply finds no row and returns an
            // empty optional. Only the first row is used.
            SqlResult result = Run(std::string(kFingerColumns) + "WHERE f.slot = ? AND f.state = 'enrolled'",
                                   {static_cast<std::int64_t>(slot)});
            if (result.rows.empty())
                return std::nullopt;
            return FingerOf(result.rows[0]);
        });
    }

    std::optional<FingerEntry> FindFinger(std::string_view person, int finger) override
    {
        CheckName(person, "a person's name");
        CheckFinger(finger);
        return Read("looking up " + Possessive(person, finger), [&]() -> std::optional<FingerEntry> {
            // The person is matched by name through the join, not by id, so no separate person
            // lookup is needed.
            SqlResult result = Run(std::string(kFingerColumns) + "WHERE p.name = ? AND f.finger = ? AND f.state = 'enrolled'",
                                   {std::string(person), static_cast<std::int64_t>(finger)});
            if (result.rows.empty())
                return std::nullopt;
            return FingerOf(result.rows[0]);
        });
    }

    Reservation ReserveSlot(std::string_view person, int finger, std::string_view model, int templateSize,
                            int maxSlot) override
    {
        CheckName(person, "a person's name");
        CheckFinger(finger);
        CheckName(model, "a model's name");
        if (templateSize <= 0)
            throw StoreError(StoreErrorKind::BadValue, "a template size of " + std::to_string(templateSize) + " bytes");
        if (maxSlot < 1)
            throw StoreError(StoreErrorKind::BadValue, "a module with " + std::to_string(maxSlot) + " slots");
        // The whole decision runs in one write transaction: an existing row for this person's
        // finger is refused, taken over or dropped, and only then is a new slot chosen.
        return Write("reserving a slot for " + Possessive(person, finger), [&] {
            const Person owner = RequirePerson(person);
            // Pending and enrolled rows are both read here, because either kind blocks or shapes
            // the reservation.
            const SqlResult existing = Run("SELECT id, slot, state, reserved_at FROM fingers WHERE person_id = ? AND finger = ?",
                                           {owner.id, static_cast<std::int64_t>(finger)});
            if (!existing.rows.empty())
            {
                const SqlRow& row = existing.rows[0];
                const std::int64_t id = AsInt(row[0]);
                const int slot = static_cast<int>(AsInt(row[1]));
                // An enrolled finger is never reserved again; it has to be removed first.
                if (AsText(row[2]) == "enrolled")
                    throw StoreError(StoreErrorKind::Conflict, Possessive(person, finger) + " is in the store already (slot " +
                                                                   std::to_string(slot) + ")");
                const std::string since = AsText(row[3]);
                // A reserved_at that SecondsOfUtc cannot parse gives an empty optional. The guard
                // below is then false, so the reservation is treated as expired and taken over.
                const auto reserved = SecondsOfUtc(since);
                // A reservation made at second T blocks others until T + kReservationLifetime.
                // After that it counts as abandoned.
                if (reserved && NowSeconds() - *reserved < std::chrono::seconds(kReservationLifetime).count())
                    throw StoreError(StoreErrorKind::Conflict, Possessive(person, finger) +
                                                                   " is being enrolled at another station (slot " +
                                                                   std::to_string(slot) + ", since " + since + ")");
                // Left by a station that stopped mid-enrolment: taken over with its slot, which
                // a module may hold that station's template in.
                if (slot <= maxSlot)
                {
                    Run("UPDATE fingers SET model = ?, template_size = ?, reserved_at = ? WHERE id = ?",
                        {std::string(model), static_cast<std::int64_t>(templateSize), NowUtc(), id});
                    return Reservation{id, slot};
                }
                // A stale slot beyond maxSlot is dropped, and a fresh slot is chosen below within
                // the module's range.
                Run("DELETE FROM fingers WHERE id = ?", {id});
            }
            // LowestFreeSlot also counts placements, so a slot removed from the store but still
            // written on some module is not handed out again.
            const int slot = LowestFreeSlot();
            // Example: maxSlot 100 while slots 1 to 100 are taken gives a lowest free slot of 101,
            // which raises NoFreeSlot.
            if (slot > maxSlot)
                throw StoreError(StoreErrorKind::NoFreeSlot,
                                 "no free slot for " + Possessive(person, finger) + ": every slot from 1 to " +
                                     std::to_string(maxSlot) + " holds a finger, or is still placed on a module that "
                                                               "has not been cleared");
            // If another station's concurrent insert meets a unique entry, the SqlError is Unique.
            // Write then reruns this lambda, whose checks and slot choice see the other row.
            const auto id = AsInt(Run("INSERT INTO fingers (person_id, finger, slot, model, template_size, state, reserved_at) "
                                      "VALUES (?, ?, ?, ?, ?, 'pending', ?) RETURNING id",
                                      {owner.id, static_cast<std::int64_t>(finger), static_cast<std::int64_t>(slot),
                                       std::string(model), static_cast<std::int64_t>(templateSize), NowUtc()})
                                      .rows.at(0)[0]);
            return Reservation{id, slot};
        });
    }

    FingerEntry CompleteEnrolment(const Reservation& reservation, const std::vector<std::uint8_t>& record,
                                  std::string_view enrolledOn) override
    {
        // The name is checked before anything else, so a bad value never loads the key or opens a
        // transaction.
        CheckName(enrolledOn, "the module's name");
        // The key is fetched before Write starts, because Key() may itself run a Read and a Write
        // on the same engine.
        const SiteKey& key = Key();
        return Write("storing the template of slot " + std::to_string(reservation.slot), [&] {
            const SqlResult held = Run("SELECT f.person_id, p.name, f.finger, f.slot, f.model, f.template_size, f.state "
                                       "FROM fingers f JOIN people p ON p.id = f.person_id WHERE f.id = ?",
                                       {reservation.fingerId});
            // The reservation must still exist, still be pending, and still sit in the same slot.
            // Otherwise it was released, taken over elsewhere or lost with its person, and nothing
            // is written.
            if (held.rows.empty() || AsText(held.rows[0][6]) != "pending" || AsInt(held.rows[0][3]) != reservation.slot)
                throw StoreError(StoreErrorKind::Conflict,
                                 "the reservation of slot " + std::to_string(reservation.slot) +
                                     " is no longer held (released, or its person removed): nothing was stored, "
                                     "and a module may still hold a template in slot " +
                                     std::to_string(reservation.slot));
            // Person, finger, model and size come from the reserved row, not from the caller, so
            // the record is checked against what ReserveSlot stored.
            const SqlRow& row = held.rows[0];
            FingerEntry entry;
            entry.id = reservation.fingerId;
            entry.personId = AsInt(row[0]);
            entry.person = AsText(row[1]);
            entry.finger = static_cast<int>(AsInt(row[2]));
            entry.slot = reservation.slot;
            entry.model = AsText(row[4]);
            entry.templateSize = static_cast<int>(AsInt(row[5]));
            // Throws BadValue on a record of the wrong length. Write then rolls back and the
            // reservation stays pending.
            CheckRecord(record, entry.templateSize, entry.model);
            entry.enrolledAt = NowUtc();
            entry.enrolledOn = std::string(enrolledOn);
            // Sets entry.digest and turns the row to enrolled, with the same pending condition
            // repeated in its UPDATE.
            StoreSealed(key, entry, record);
            Log("finger.enroll", entry.person + " " + std::string(FingerName(entry.finger)) + " slot " +
                                     std::to_string(entry.slot) + " on " + entry.enrolledOn);
            return entry;
        });
    }

    void ReleaseReservation(const Reservation& reservation) override
    {
        Write("releasing the reservation of slot " + std::to_string(reservation.slot), [&] {
            // Only a pending row with this id and slot is deleted, so an enrolled finger is never
            // removed this way. An already-gone reservation is a silent no-op, and nothing is
            // logged.
            Run("DELETE FROM fingers WHERE id = ? AND slot = ? AND state = 'pending'",
                {reservation.fingerId, static_cast<std::int64_t>(reservation.slot)});
        });
    }

    FingerEntry AdoptFinger(std::string_view person, int finger, int slot, std::string_view model, int templateSize,
                            const std::vector<std::uint8_t>& record, std::string_view enrolledOn) override
    {
        CheckName(person, "a person's name");
        CheckFinger(finger);
        CheckSlot(slot);
        CheckName(model, "a model's name");
        CheckRecord(record, templateSize, model);
        CheckName(enrolledOn, "where it was enrolled");
        // As in CompleteEnrolment, the key is obtained before the transaction begins.
        const SiteKey& key = Key();
        return Write("adopting " + Possessive(person, finger) + " into slot " + std::to_string(slot), [&] {
            const Person owner = RequirePerson(person);
            // Any row for this person's finger conflicts, whether it is pending or enrolled.
            const SqlResult existing = Run("SELECT slot FROM fingers WHERE person_id = ? AND finger = ?",
                                           {owner.id, static_cast<std::int64_t>(finger)});
            if (!existing.rows.empty())
                throw StoreError(StoreErrorKind::Conflict, Possessive(person, finger) + " is in the store already (slot " +
                                                               std::to_string(AsInt(existing.rows[0][0])) + ")");
            // The slot must be free of every finger row, pending or enrolled. Placements are not
            // consulted, since the template being adopted may sit in exactly this slot on a
            // module.
            const SqlResult holder = Run("SELECT p.name, f.finger FROM fingers f JOIN people p ON p.id = f.person_id "
                                         "WHERE f.slot = ?", {static_cast<std::int64_t>(slot)});
            if (!holder.rows.empty())
                throw StoreError(StoreErrorKind::Conflict,
                                 "slot " + std::to_string(slot) + " holds " +
                                     Possessive(AsText(holder.rows[0][0]), static_cast<int>(AsInt(holder.rows[0][1]))));
            FingerEntry entry;
            // The row is inserted as pending so that StoreSealed, in the same transaction, can
            // apply its pending-only update to it.
            entry.id = AsInt(Run("INSERT INTO fingers (person_id, finger, slot, model, template_size, state, reserved_at) "
                                 "VALUES (?, ?, ?, ?, ?, 'pending', ?) RETURNING id",
                                 {owner.id, static_cast<std::int64_t>(finger), static_cast<std::int64_t>(slot),
                                  std::string(model), static_cast<std::int64_t>(templateSize), NowUtc()})
                                 .rows.at(0)[0]);
            entry.personId = owner.id;
            entry.person = owner.name;
            entry.finger = finger;
            entry.slot = slot;
            entry.model = std::string(model);
            entry.templateSize = templateSize;
            entry.enrolledAt = NowUtc();
            entry.enrolledOn = std::string(enrolledOn);
            StoreSealed(key, entry, record);
            Log("finger.adopt", entry.person + " " + std::string(FingerName(finger)) + " slot " + std::to_string(slot) +
                                    " from " + entry.enrolledOn);
            return entry;
        });
    }

    FingerEntry RemoveFinger(std::string_view person, int finger) override
    {
        CheckName(person, "a person's name");
        CheckFinger(finger);
        return Write("removing " + Possessive(person, finger), [&] {
            const Person owner = RequirePerson(person);
            // Only an enrolled finger is removed, so a finger that is merely reserved reports
            // UnknownFinger.
            SqlResult found = Run(std::string(kFingerColumns) + "WHERE f.person_id = ? AND f.finger = ? AND f.state = 'enrolled'",
                                  {owner.id, static_cast<std::int64_t>(finger)});
            if (found.rows.empty())
                throw StoreError(StoreErrorKind::UnknownFinger, Quoted(person) + " has no " + FingerWords(finger) +
                                                                    " in the store");
            const FingerEntry entry = FingerOf(found.rows[0]);
            // Placements are left in place, and the returned entry gives the caller the slot to
            // clear on modules.
            Run("DELETE FROM fingers WHERE id = ?", {entry.id});
            Log("finger.remove", entry.person + " " + std::string(FingerName(finger)) + " slot " + std::to_string(entry.slot));
            return entry;
        });
    }

    std::vector<std::uint8_t> Template(const FingerEntry& finger) override
    {
        // The key is loaded first, so a wrong key file fails with Key before any template is read.
        const SiteKey& key = Key();
        const std::string which = "the template of slot " + std::to_string(finger.slot) + " (" +
                                  Possessive(finger.person, finger.finger) + ")";
        // Only the query runs inside Read. The Integrity checks below throw StoreError directly
        // and are not retried.
        const SqlResult found = Read("reading " + which, [&] {
            return Run("SELECT slot, model, digest, nonce, sealed, state FROM fingers WHERE id = ?", {finger.id});
        });
        // A row that is gone or no longer enrolled means the listed finger was removed since it
        // was listed.
        if (found.rows.empty() || AsText(found.rows[0][5]) != "enrolled")
            throw StoreError(StoreErrorKind::Conflict, which + " was removed from the store since it was listed");
        const SqlRow& row = found.rows[0];
        const Digest digest = DigestOf(row[2]);
        // Same id but a different slot or digest means the finger was re-enrolled after the caller
        // listed it. The caller's copy is stale.
        if (AsInt(row[0]) != finger.slot || digest != finger.digest)
            throw StoreError(StoreErrorKind::Conflict, which + " was enrolled again since it was listed");
        // The binding uses the listed id and slot with the row's model and digest. A sealed box
        // copied to another row or slot does not open.
        const auto plain = Unseal(key, Sealed{AsBytes(row[3]), AsBytes(row[4])},
                                  FingerBinding(finger.id, finger.slot, AsText(row[1]), digest));
        // The key's check value already matched the store's, so a box that fails to open means the
        // row's data changed.
        if (!plain)
            throw StoreError(StoreErrorKind::Integrity, which + " does not open with the site key although the key is "
                                                                "the store's: it was altered in " + m_engine->Where());
        // The digest stored beside the box is checked against the opened record as a second check.
        if (Sha256(*plain) != digest)
            throw StoreError(StoreErrorKind::Integrity, which + " does not match its digest in " + m_engine->Where());
        return *plain;
    }

    // ---- Modules and placements.

    ModuleEntry RegisterModule(const ModuleEntry& module) override
    {
        // Modules are keyed by name. Registration inserts a new row or refreshes an existing one,
        // all in one transaction.
        CheckName(module.name, "a module's name");
        CheckText(module.deviceName, "a device name");
        CheckName(module.model, "a model's name");
        CheckText(module.lastPort, "a port");
        if (module.slotCount < 1)
            throw StoreError(StoreErrorKind::BadValue, "a module with " + std::to_string(module.slotCount) + " slots");
        return Write("registering the module " + Quoted(module.name), [&] {
            ModuleEntry entry = module;
            entry.lastSeen = NowUtc();
            // This order matches both statements' placeholders, with name last so the UPDATE can
            // use it in its WHERE.
            const std::vector<SqlValue> fields{entry.deviceName, static_cast<std::int64_t>(entry.deviceId), entry.model,
                                               static_cast<std::int64_t>(entry.slotCount), entry.lastPort, entry.lastSeen,
                                               entry.name};
            // Re-registering always refreshes last_port and last_seen. An audit entry is written
            // only when device name, device id, model or slot count changed.
            if (const auto known = ModuleNamed(module.name))
            {
                Run("UPDATE modules SET device_name = ?, device_id = ?, model = ?, slot_count = ?, last_port = ?, "
                    "last_seen = ? WHERE name = ?", fields);
                entry.id = known->id;
                if (known->deviceName != entry.deviceName || known->deviceId != entry.deviceId ||
                    known->model != entry.model || known->slotCount != entry.slotCount)
                    Log("module.update", Describe(entry) + ", was " + Describe(*known));
                return entry;
            }
            // If two stations register the same new name at once, the second insert fails with
            // Unique. The retry then takes the update path above.
            entry.id = AsInt(Run("INSERT INTO modules (device_name, device_id, model, slot_count, last_port, last_seen, name) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING id", fields).rows.at(0)[0]);
            Log("module.add", Describe(entry));
            return entry;
        });
    }

    std::vector<ModuleEntry> Modules() override
    {
        return Read("listing the modules", [&] {
            std::vector<ModuleEntry> modules;
            // Results come unordered from the engine and are sorted by NameOrder below, as for
            // people and groups.
            for (const SqlRow& row : Run(kModuleColumns).rows)
                modules.push_back(ModuleOf(row));
            std::sort(modules.begin(), modules.end(),
                      [](const ModuleEntry& a, const ModuleEntry& b) { return NameOrder(a.name, b.name); });
            return modules;
        });
    }

    std::optional<ModuleEntry> FindModule(std::string_view name) override
    {
        CheckName(name, "a module's name");
        return Read("looking up the module " + Quoted(name), [&] { return ModuleNamed(name); });
    }

    void RecordPlacement(std::int64_t moduleId, int slot, const Digest& digest) override
    {
        CheckSlot(slot);
        Write("recording slot " + std::to_string(slot) + " as written", [&] {
            // Requiring the module first gives UnknownModule rather than a database constraint
            // error.
            RequireModule(moduleId);
            // A rewrite of an occupied slot replaces the digest and time and resets verified_at to
            // NULL. An earlier verification never carries over to new content.
            Run("INSERT INTO placements (module_id, slot, digest, written_at, verified_at) VALUES (?, ?, ?, ?, NULL) "
                "ON CONFLICT (module_id, slot) DO UPDATE SET digest = excluded.digest, written_at = excluded.written_at, "
                "verified_at = NULL",
                {moduleId, static_cast<std::int64_t>(slot), BytesOf(digest), NowUtc()});
        });
    }

    void RecordVerified(std::int64_t moduleId, int slot) override
    {
        CheckSlot(slot);
        Write("recording slot " + std::to_string(slot) + " as verified", [&] {
            const ModuleEntry module = RequireModule(moduleId);
            // Exactly one placement row must exist. Verifying a slot never recorded as written is
            // refused with BadValue.
            if (Run("UPDATE placements SET verified_at = ? WHERE module_id = ? AND slot = ?",
                    {NowUtc(), moduleId, static_cast<std::int64_t>(slot)}).changes != 1)
                throw StoreError(StoreErrorKind::BadValue, "the store holds no placement in slot " + std::to_string(slot) +
                                                               " of the module " + Quoted(module.name));
        });
    }

    void RemovePlacement(std::int64_t moduleId, int slot) override
    {
        // There is no CheckSlot here: clearing a slot the store has no record of deletes nothing
        // and does not fail.
        Write("recording slot " + std::to_string(slot) + " as cleared", [&] {
            RequireModule(moduleId);
            // Once no finger holds the slot either, removing this placement makes it available to
            // LowestFreeSlot.
            Run("DELETE FROM placements WHERE module_id = ? AND slot = ?", {moduleId, static_cast<std::int64_t>(slot)});
        });
    }

    std::vector<Placement> Placements(std::int64_t moduleId) override
    {
        return Read("listing a module's placements", [&] {
            RequireModule(moduleId);
            std::vector<Placement> placements;
            // Ordered by slot. verified_at is NULL until RecordVerified runs after the latest
            // write.
            for (const SqlRow& row : Run("SELECT slot, digest, written_at, verified_at FROM placements "
                                         "WHERE module_id = ? ORDER BY slot", {moduleId}).rows)
                placements.push_back(Placement{moduleId, static_cast<int>(AsInt(row[0])), DigestOf(row[1]),
                                               AsText(row[2]), OptionalText(row[3])});
            return placements;
        });
    }

    // ---- Groups.

    Group AddGroup(std::string_view name) override
    {
        CheckName(name, "a group's name");
        return Write("adding the group " + Quoted(name), [&] {
            // A concurrent insert of the same group name fails with Unique. The retry sees that
            // row here and raises Conflict.
            if (GroupNamed(name))
                throw StoreError(StoreErrorKind::Conflict, "a group named " + Quoted(name) + " is already in the store");
            const auto id = AsInt(Run("INSERT INTO groups (name) VALUES (?) RETURNING id", {std::string(name)}).rows.at(0)[0]);
            Log("group.add", std::string(name));
            return Group{id, std::string(name)};
        });
    }

    std::vector<Group> Groups() override
    {
        return Read("listing the groups", [&] {
            std::vector<Group> groups;
            for (const SqlRow& row : Run("SELECT id, name FROM groups").rows)
                groups.push_back(Group{AsInt(row[0]), AsText(row[1])});
            // Sorted by NameOrder so both engines list groups in the same order.
            std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return NameOrder(a.name, b.name); });
            return groups;
        });
    }

    void AddModuleToGroup(std::string_view module, std::string_view group) override
    {
        // module is true, so Member checks the member as a module's name. The lambda returns rows
        // changed, and ON CONFLICT DO NOTHING yields 0 for an existing membership, which writes no
        // log.
        Member("putting the module " + Quoted(module) + " in the group " + Quoted(group), module, group, true,
               [&](std::int64_t groupId) {
                   const ModuleEntry entry = RequireModuleNamed(module);
                   return Run("INSERT INTO module_groups (module_id, group_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
                              {entry.id, groupId}).changes;
               },
               "group.module.add");
    }

    void RemoveModuleFromGroup(std::string_view module, std::string_view group) override
    {
        // Taking out a module that is not in the group changes 0 rows: no error and no audit
        // entry.
        Member("taking the module " + Quoted(module) + " out of the group " + Quoted(group), module, group, true,
               [&](std::int64_t groupId) {
                   const ModuleEntry entry = RequireModuleNamed(module);
                   return Run("DELETE FROM module_groups WHERE module_id = ? AND group_id = ?", {entry.id, groupId}).changes;
               },
               "group.module.remove");
    }

    std::vector<std::string> ModuleGroups(std::int64_t moduleId) override
    {
        return Read("listing a module's groups", [&] {
            RequireModule(moduleId);
            // Names are sorted in C++ by NameOrder, not in SQL.
            return SortedNames(Run("SELECT g.name FROM groups g JOIN module_groups mg ON mg.group_id = g.id "
                                   "WHERE mg.module_id = ?", {moduleId}));
        });
    }

    void Grant(std::string_view person, std::string_view group) override
    {
        // module is false, so the member is checked as a person's name. Granting a group the
        // person already has changes nothing and is not logged.
        Member("granting " + Quoted(person) + " the group " + Quoted(group), person, group, false,
               [&](std::int64_t groupId) {
                   const Person owner = RequirePerson(person);
                   return Run("INSERT INTO person_groups (person_id, group_id) VALUES (?, ?) ON CONFLICT DO NOTHING",
                              {owner.id, groupId}).changes;
               },
               "person.grant");
    }

    void Revoke(std::string_view person, std::string_view group) override
    {
        // Revoking a group the person does not have changes 0 rows and is silently accepted.
        Member("revoking the group " + Quoted(group) + " of " + Quoted(person), person, group, false,
               [&](std::int64_t groupId) {
                   const Person owner = RequirePerson(person);
                   return Run("DELETE FROM person_groups WHERE person_id = ? AND group_id = ?", {owner.id, groupId}).changes;
               },
               "person.revoke");
    }

    std::vector<std::string> PersonGroups(std::string_view person) override
    {
        CheckName(person, "a person's name");
        return Read("listing the groups of " + Quoted(person), [&] {
            // An unknown person is an UnknownPerson error, not an empty list.
            const Person owner = RequirePerson(person);
            return SortedNames(Run("SELECT g.name FROM groups g JOIN person_groups pg ON pg.group_id = g.id "
                                   "WHERE pg.person_id = ?", {owner.id}));
        });
    }

    std::vector<FingerEntry> FingersFor(std::int64_t moduleId) override
    {
        return Read("listing the fingers a module should hold", [&] {
            RequireModule(moduleId);
            // A module in no group gets every enrolled finger.
            if (Run("SELECT 1 FROM module_groups WHERE module_id = ? LIMIT 1", {moduleId}).rows.empty())
                return FingersOf(Run(std::string(kFingerColumns) + "WHERE f.state = 'enrolled' ORDER BY f.slot"));
            // A module in groups A and B gets only the fingers of people granted A or B. Still
            // ordered by slot.
            return FingersOf(Run(std::string(kFingerColumns) +
                                     "WHERE f.state = 'enrolled' AND f.person_id IN (SELECT pg.person_id FROM person_groups pg "
                                     "JOIN module_groups mg ON mg.group_id = pg.group_id WHERE mg.module_id = ?) "
                                     "ORDER BY f.slot",
                                 {moduleId}));
        });
    }

    // ---- Leases.

    bool TakeLease(std::int64_t moduleId, std::string_view holder, std::chrono::seconds ttl) override
    {
        // Returns true when this holder holds the lease afterwards, either newly taken or renewed,
        // and false when another holder's lease has not expired.
        CheckName(holder, "a lease's holder");
        return Write("taking the lease of a module", [&] {
            RequireModule(moduleId);
            // Times are whole seconds. With ttl 60 and now 1000, the lease runs until 1060, and
            // another station can take it once now reaches 1060.
            const std::int64_t now = NowSeconds();
            const std::int64_t until = now + ttl.count();
            // No row yet: insert. If another station inserts first, Unique makes Write retry, and
            // the retry takes the update path.
            if (Run("SELECT 1 FROM leases WHERE module_id = ?", {moduleId}).rows.empty())
            {
                Run("INSERT INTO leases (module_id, holder, expires_at) VALUES (?, ?, ?)", {moduleId, std::string(holder), until});
                return true;
            }
            // The condition again in the update: of two stations taking an expired lease at once,
            // the second finds the first one's.
            return Run("UPDATE leases SET holder = ?, expires_at = ? WHERE module_id = ? AND (holder = ? OR expires_at <= ?)",
                       {std::string(holder), until, moduleId, std::string(holder), now}).changes == 1;
        });
    }

    void ReleaseLease(std::int64_t moduleId, std::string_view holder) override
    {
        Write("releasing the lease of a module", [&] {
            // Only this holder's own lease is deleted. Someone else's lease, or none at all, is
            // left unchanged.
            Run("DELETE FROM leases WHERE module_id = ? AND holder = ?", {moduleId, std::string(holder)});
        });
    }

    // ---- The audit log.

    std::vector<AuditEntry> Audit() override
    {
        return Read("reading the audit log", [&] {
            std::vector<AuditEntry> entries;
            // Ordered by id, which is the order the entries were inserted.
            for (const SqlRow& row : Run("SELECT id, time, actor, action, subject FROM audit ORDER BY id").rows)
                entries.push_back(AuditEntry{AsInt(row[0]), AsText(row[1]), AsText(row[2]), AsText(row[3]), AsText(row[4])});
            return entries;
        });
    }

private:
    // A pass-through to the engine, so the store's SQL reads without m_engine->.
    SqlResult Run(std::string_view sql, const std::vector<SqlValue>& params = {}) { return m_engine->Run(sql, params); }

    // One transaction; run again from the start when it met another station's write to the
    // same unique entry (its checks then see that entry and say so).
    template <class Body>
    auto Write(const std::string& doing, Body&& body) -> decltype(body())
    {
        // Up to kWriteAttempts tries. Each try begins a new transaction and runs the body from its
        // first statement.
        for (int attempt = 1;; ++attempt)
        {
            try
            {
                // Begin sits outside the body's try, so a failed Begin is never followed by a
                // Rollback.
                m_engine->Begin();
            }
            catch (const SqlError& e)
            {
                // A connection the server dropped while idle (a restart) fails the first
                // statement after it; nothing was sent, so once more on a new connection.
                if (e.failure() == SqlFailure::Lost && attempt == 1)
                    continue;
                RaiseStoreError(e, *m_engine, doing, m_busyTimeout);
            }
            try
            {
                // if constexpr lets one template serve bodies that return nothing and bodies that
                // return a value.
                if constexpr (std::is_void_v<decltype(body())>)
                {
                    body();
                    // A Commit SqlError other than Lost reaches the SqlError handler below, so a
                    // Retry at commit reruns the body. Commit's Lost case throws StoreError, which
                    // falls to catch (...) and is rolled back and rethrown.
                    Commit(doing);
                    return;
                }
                else
                {
                    auto result = body();
                    Commit(doing);
                    return result;
                }
            }
            catch (const SqlError& e)
            {
                m_engine->Rollback();
                // Only Unique and Retry are tried again. Busy has already waited the engine's busy
                // time-out and is reported, as are all other kinds.
                const bool again = e.failure() == SqlFailure::Unique || e.failure() == SqlFailure::Retry;
                if (!again || attempt == kWriteAttempts)
                    RaiseStoreError(e, *m_engine, doing, m_busyTimeout);
                // The pause lets the competing transaction finish before the next try.
                Pause();
            }
            catch (...)
            {
                // StoreErrors from the body's own checks, and anything else, roll back and
                // propagate unchanged.
                m_engine->Rollback();
                throw;
            }
        }
    }

    // A commit whose connection dropped may or may not have been written. That case is reported as
    // Unreachable and never retried.
    void Commit(const std::string& doing)
    {
        try
        {
            m_engine->Commit();
        }
        catch (const SqlError& e)
        {
            // Any other commit failure is rethrown as SqlError for Write to roll back and
            // classify.
            if (e.failure() != SqlFailure::Lost)
                throw;
            throw StoreError(StoreErrorKind::Unreachable, "lost the connection to " + m_engine->Where() + " while " + doing +
                                                              " was committed: whether it was written is not known (" +
                                                              e.what() + ")");
        }
    }

    // Reads outside a transaction; once more on a new connection when the server had dropped
    // the old one (a read changes nothing).
    template <class Body>
    auto Read(const std::string& doing, Body&& body) -> decltype(body())
    {
        // No transaction is opened. The body's statements run on the engine as they come.
        for (int attempt = 1;; ++attempt)
        {
            try
            {
                return body();
            }
            catch (const SqlError& e)
            {
                // Only the first attempt is repeated after a lost connection. A second Lost, or
                // any other SqlError, becomes a StoreError through RaiseStoreError.
                if (e.failure() == SqlFailure::Lost && attempt == 1)
                    continue;
                RaiseStoreError(e, *m_engine, doing, m_busyTimeout);
            }
        }
    }

    // A few milliseconds, different for each process, before a write is tried again.
    static void Pause()
    {
        // The generator is seeded once per thread from random_device, so competing processes pause
        // for different times.
        thread_local std::minstd_rand random{std::random_device{}()};
        // 500 plus 0 to 9999 microseconds, so each pause lasts from 0.5 ms up to just under 10.5
        // ms.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 10000));
    }

    // Called only from inside Write bodies, so the audit row commits or rolls back together with
    // the change it records.
    void Log(std::string_view action, const std::string& subject)
    {
        Run("INSERT INTO audit (time, actor, action, subject) VALUES (?, ?, ?, ?)",
            {NowUtc(), m_actor, std::string(action), subject});
    }

    // The site key, read once and checked against the store's check value; the first key a new
    // store sees becomes its key.
    const SiteKey& Key()
    {
        // Cached after the first success. A failed load leaves m_key empty, so the next call tries
        // again.
        if (m_key)
            return *m_key;
        const char* query = "SELECT value FROM store_meta WHERE name = 'key_check'";
        // The check value is read outside any transaction, before the key file is opened.
        SqlResult stored = Read("reading the store's key check", [&] { return Run(query); });
        const bool storeHasKey = !stored.rows.empty();
        // A key file is created only while the store has no check value, so a store that already
        // has a key never gets a fresh random key.
        SiteKey key = SiteKey::Load(m_keyFile, m_createKey && !storeHasKey);
        const auto check = key.CheckValue();
        const SqlBytes checkBytes(check.begin(), check.end());
        if (!storeHasKey)
            stored = Write("recording the site key's check value", [&] {
                Run("INSERT INTO store_meta (name, value) VALUES ('key_check', ?) ON CONFLICT (name) DO NOTHING", {checkBytes});
                return Run(query);
            });
        // If the check values differ, the key file belongs to another site or store, and nothing
        // is sealed or opened with it.
        if (AsBytes(stored.rows.at(0)[0]) != checkBytes)
            throw StoreError(StoreErrorKind::Key, "the key file " + m_keyFile + " is not the key the templates of " +
                                                      m_engine->Where() + " are sealed with: copy the site's key file "
                                                                          "from a station of this store");
        // Cached only after the check passed.
        m_key = std::move(key);
        return *m_key;
    }

    // Seals record into the pending row of entry and makes it enrolled (entry gets the digest).
    void StoreSealed(const SiteKey& key, FingerEntry& entry, const std::vector<std::uint8_t>& record)
    {
        // The digest is taken of the plain record, which is what Template compares after opening.
        entry.digest = Sha256(record);
        // The box is bound to id, slot, model and digest, the same binding Template rebuilds to
        // open it.
        const Sealed sealed = Seal(key, record, FingerBinding(entry.id, entry.slot, entry.model, entry.digest));
        // The pending condition makes a concurrent release or takeover show up as 0 changed rows,
        // so Conflict is raised rather than writing into a changed row.
        if (Run("UPDATE fingers SET state = 'enrolled', nonce = ?, sealed = ?, digest = ?, enrolled_at = ?, enrolled_on = ? "
                "WHERE id = ? AND state = 'pending'",
                {sealed.nonce, sealed.box, BytesOf(entry.digest), entry.enrolledAt, entry.enrolledOn, entry.id}).changes != 1)
            throw StoreError(StoreErrorKind::Conflict, "the reservation of slot " + std::to_string(entry.slot) +
                                                           " was released meanwhile: nothing was stored");
    }

    // Example: fingers in slots 1, 2 and 4 and a placement in slot 5 give candidates 1, 2, 3, 5
    // and 6. Removing the taken slots {1, 2, 4, 5} leaves 3 and 6, so 3. Empty tables give 1. One
    // past the highest taken slot is never taken, so MIN always has a candidate.
    int LowestFreeSlot()
    {
        // Candidates: 1 and the slot after each taken one; the lowest that neither a finger
        // (enrolled or reserved) nor a module's placement holds.
        const SqlResult result = Run("SELECT MIN(c.s) FROM (SELECT 1 AS s UNION ALL SELECT slot + 1 FROM fingers "
                                     "UNION ALL SELECT slot + 1 FROM placements) c "
                                     "WHERE c.s NOT IN (SELECT slot FROM fingers) AND c.s NOT IN (SELECT slot FROM placements)");
        return static_cast<int>(AsInt(result.rows.at(0)[0]));
    }

    // An exact match with the engine's = on text. Inside a Write it sees the state of the current
    // transaction.
    std::optional<Person> PersonNamed(std::string_view name)
    {
        const SqlResult result = Run("SELECT id, name, external_id FROM people WHERE name = ?", {std::string(name)});
        if (result.rows.empty())
            return std::nullopt;
        const SqlRow& row = result.rows[0];
        return Person{AsInt(row[0]), AsText(row[1]), OptionalText(row[2])};
    }

    // Turns an absent person into UnknownPerson, which the surrounding Write rolls back.
    Person RequirePerson(std::string_view name)
    {
        if (auto person = PersonNamed(name))
            return *person;
        throw StoreError(StoreErrorKind::UnknownPerson, "no person named " + Quoted(name) + " in the store");
    }

    // The same lookup as RequireModuleNamed, but returns an empty optional, for callers that treat
    // absence as normal.
    std::optional<ModuleEntry> ModuleNamed(std::string_view name)
    {
        const SqlResult result = Run(std::string(kModuleColumns) + "WHERE name = ?", {std::string(name)});
        if (result.rows.empty())
            return std::nullopt;
        return ModuleOf(result.rows[0]);
    }

    // Used by the group methods, which name modules by name rather than id.
    ModuleEntry RequireModuleNamed(std::string_view name)
    {
        if (auto module = ModuleNamed(name))
            return *module;
        throw StoreError(StoreErrorKind::UnknownModule, "no module named " + Quoted(name) + " in the store");
    }

    // Looks the module up by id. Placement, group and lease methods call it first, so an unknown
    // id gives UnknownModule.
    ModuleEntry RequireModule(std::int64_t moduleId)
    {
        const SqlResult result = Run(std::string(kModuleColumns) + "WHERE id = ?", {moduleId});
        if (result.rows.empty())
            throw StoreError(StoreErrorKind::UnknownModule, "no module with id " + std::to_string(moduleId) + " in the store");
        return ModuleOf(result.rows[0]);
    }

    // An exact name match, used both for the duplicate check and for membership changes.
    std::optional<Group> GroupNamed(std::string_view name)
    {
        const SqlResult result = Run("SELECT id, name FROM groups WHERE name = ?", {std::string(name)});
        if (result.rows.empty())
            return std::nullopt;
        return Group{AsInt(result.rows[0][0]), AsText(result.rows[0][1])};
    }

    // A change of membership (a module's or a person's) in a group, logged when it changed
    // anything.
    template <class Change>
    void Member(const std::string& doing, std::string_view member, std::string_view group, bool module,
                Change&& change, std::string_view action)
    {
        // The member's kind only chooses the wording of the validation message. Both names are
        // checked before the transaction.
        CheckName(member, module ? "a module's name" : "a person's name");
        CheckName(group, "a group's name");
        Write(doing, [&] {
            const auto found = GroupNamed(group);
            if (!found)
                throw StoreError(StoreErrorKind::UnknownGroup, "no group named " + Quoted(group) + " in the store");
            // change returns the rows it affected. Only a real change writes an audit entry, of
            // the form member: group.
            if (change(found->id) > 0)
                Log(action, std::string(member) + ": " + std::string(group));
        });
    }

    // Collects the first column of each row as text and sorts it by NameOrder.
    static std::vector<std::string> SortedNames(const SqlResult& result)
    {
        std::vector<std::string> names;
        for (const SqlRow& row : result.rows)
            names.push_back(AsText(row[0]));
        std::sort(names.begin(), names.end(), NameOrder);
        return names;
    }

    // Builds an audit text of the form name (model, device "dev" ID 7, 300 slots). module.update
    // logs the new text and the old one.
    static std::string Describe(const ModuleEntry& module)
    {
        return module.name + " (" + module.model + ", device " + Quoted(module.deviceName) + " ID " +
               std::to_string(module.deviceId) + ", " + std::to_string(module.slotCount) + " slots)";
    }

    // Owned by this store. Every Run, Begin, Commit and Rollback goes through it.
    std::unique_ptr<SqlEngine> m_engine;
    std::string m_url;
    std::string m_keyFile;
    // Only matters when the store has no key check yet (see Key).
    bool m_createKey;
    // Passed to RaiseStoreError so Busy messages can state how long the engine waited.
    std::chrono::milliseconds m_busyTimeout;
    int m_version;
    // Captured once at construction and written into every audit row.
    std::string m_actor;
    // Empty until Key() succeeds, then reused for every seal and unseal.
    std::optional<SiteKey> m_key;
};

} // namespace

// Builds the store on an engine that is already open. Ownership of the engine moves into the
// store.
std::unique_ptr<Store> MakeSqlStore(std::unique_ptr<SqlEngine> engine, const std::string& url,
                                    const std::string& keyFile, bool createKey,
                                    std::chrono::milliseconds busyTimeout, int version)
{
    return std::make_unique<SqlStore>(std::move(engine), url, keyFile, createKey, busyTimeout, version);
}

} // namespace store
