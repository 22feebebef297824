// kelvane::Store: the fleet layer (enrol into the store, identify by name, import and export)
// behind the library's face, on a module's session in the module's turn.
#include "kelvane/store.hpp"

#include <map>

#include "Call.h"
#include "EnglishTexts.h"
#include "ModuleImpl.h"
#include "Prompts.h"
#include "fleet/Enrolment.h"
#include "fleet/Export.h"
#include "fleet/Import.h"
#include "fleet/Modules.h"
#include "fleet/NamesFile.h"
#include "fleet/Recognition.h"
#include "fleet/StoreAccess.h"
#include "fleet/Texts.h"
#include "ops/BackupTarget.h"
#include "ops/Describe.h"
#include "ops/Manifest.h"
#include "res/ResourceIds.h"
#include "store/Store.h"

namespace kelvane {

// Holds the opened store. The public Store's m_impl is null only after a move.
struct detail::StoreState
{
    std::unique_ptr<store::Store> store;
};

namespace {

// Maps a store failure onto the library's errors. An unknown person keeps its own error type so
// callers can tell it apart; every other kind becomes StoreError with the same message.
[[noreturn]] void Rethrow(const store::StoreError& error)
{
    if (error.kind() == store::StoreErrorKind::UnknownPerson)
        throw UnknownPersonError(error.what());
    throw StoreError(error.what());
}

// Runs f, the store's failures thrown as the library's.
template <class F> auto Guarded(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const store::StoreError& e) {
        Rethrow(e);
    }
}

// Lowercases ASCII letters only, so a name such as "Thumb" is looked up as "thumb". A name the
// store does not know throws UsageError quoting the name as given.
int FingerNumber(const std::string& name)
{
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (const std::optional<int> finger = store::FingerFromName(lower))
        return *finger;
    throw UsageError(ops::FormatStr(IDS_NAMES_BAD_FINGER, name.c_str()));
}

EnrolledFinger FingerOf(const store::FingerEntry& entry)
{
    EnrolledFinger finger;
    finger.finger = std::string(store::FingerName(entry.finger));
    finger.slot = entry.slot;
    finger.model = entry.model;
    finger.template_size = entry.templateSize;
    finger.enrolled_at = entry.enrolledAt;
    finger.enrolled_on = entry.enrolledOn;
    return finger;
}

Person PersonOf(const store::Person& entry)
{
    Person person;
    person.name = entry.name;
    person.external_id = entry.externalId;
    return person;
}

// Every store operation except url() goes through here, so using a moved-from Store throws
// UsageError rather than dereferencing null.
store::Store& StoreOf(const std::unique_ptr<detail::StoreState>& impl)
{
    if (!impl)
        throw UsageError("This store was moved to another object.");
    return *impl->store;
}

// What a failed enrolment leaves: the slot the module may hold that the store does not know.
std::string MayHoldNote(const fleet::EnrolResult& result)
{
    // Returns an empty string when the enrolment left nothing behind. Otherwise it holds one or
    // two sentences, each led by a space, ready to append to a failure message.
    std::string note;
    if (result.moduleMayHold)
        note += " " + ops::FormatStr(IDS_MODULE_MAY_HOLD_LIB, result.slot, result.slot);
    if (!result.releaseProblem.empty())
        note += " " + ops::FormatStr(IDS_RESERVATION_KEPT, result.slot, result.releaseProblem.c_str());
    return note;
}

} // namespace

Store::Store(const std::string& url, const std::string& key_file) : m_impl(std::make_unique<detail::StoreState>())
{
    detail::UseEnglishTexts();
    fleet::StoreLocation location = fleet::LocateStore(url);
    // A non-empty key_file overrides the key file taken from the URL's location.
    if (!key_file.empty())
        location.keyFile = key_file;
    m_impl->store = Guarded([&] { return fleet::OpenStore(location, true); });
}

Store::~Store() = default;
Store::Store(Store&&) noexcept = default;
Store& Store::operator=(Store&&) noexcept = default;

std::string Store::url() const
{
    return m_impl ? m_impl->store->Url() : std::string();
}

Person Store::add_person(const std::string& name, const std::optional<std::string>& external_id)
{
    store::Store& s = StoreOf(m_impl);
    return PersonOf(Guarded([&] { return s.AddPerson(name, external_id); }));
}

std::vector<Person> Store::people()
{
    store::Store& s = StoreOf(m_impl);
    return Guarded([&] {
        // Fingers are grouped by person name first, so each person picks up their fingers with one
        // lookup. People with no fingers keep an empty list, and fingers under a name missing from
        // People() are left out.
        std::map<std::string, std::vector<EnrolledFinger>> fingers;
        for (const store::FingerEntry& entry : s.Fingers())
            fingers[entry.person].push_back(FingerOf(entry));
        std::vector<Person> people;
        for (const store::Person& entry : s.People()) {
            people.push_back(PersonOf(entry));
            if (const auto theirs = fingers.find(entry.name); theirs != fingers.end())
                people.back().fingers = std::move(theirs->second);
        }
        return people;
    });
}

void Store::rename_person(const std::string& old_name, const std::string& new_name)
{
    store::Store& s = StoreOf(m_impl);
    Guarded([&] { s.RenamePerson(old_name, new_name); });
}

std::vector<EnrolledFinger> Store::remove_person(const std::string& name)
{
    store::Store& s = StoreOf(m_impl);
    std::vector<EnrolledFinger> removed;
    // The fingers the store dropped with the person are returned in the public form.
    for (const store::FingerEntry& entry : Guarded([&] { return s.RemovePerson(name); }))
        removed.push_back(FingerOf(entry));
    return removed;
}

EnrolledFinger Store::enroll(Module& module, const std::string& person, const std::string& finger,
                             const PromptCallback& on_prompt)
{
    store::Store& s = StoreOf(m_impl);
    const int number = FingerNumber(finger);
    // These store checks run before the module is touched. An unknown person, a finger already
    // enrolled (naming the slot that holds it) and a bad store key all fail here, before any
    // finger is placed.
    Guarded([&] {
        if (!s.FindPerson(person))
            throw store::StoreError(store::StoreErrorKind::UnknownPerson,
                                    ops::FormatStr(IDS_UNKNOWN_PERSON, person.c_str()));
        if (const auto held = s.FindFinger(person, number))
            throw store::StoreError(store::StoreErrorKind::Conflict,
                                    ops::FormatStr(IDS_FINGER_ENROLLED_ALREADY, person.c_str(),
                                                   fleet::FingerText(number).c_str(), held->slot));
        // A missing or wrong key is told before anyone places a finger three times.
        s.CheckKey();
    });

    // From here the enrolment runs as a call on the module, and each failing stage leaves through
    // call.Fail.
    detail::Call call(module.m_impl.get(), true);
    ModuleSession& session = call.Session();
    const fleet::EnrolResult result = Guarded([&] {
        fleet::EnrolRequest request;
        request.person = person;
        request.finger = number;
        // An enrolment on a module registered in the store is recorded under that module's name
        // and id; otherwise it is recorded against the port.
        const std::optional<store::ModuleEntry> registered = fleet::RegisteredModuleOn(s, session, module.port());
        request.enrolledOn = registered ? registered->name : module.port();
        if (registered)
            request.moduleId = registered->id;
        // The highest slot the enrolment may use comes from the store together with the session.
        request.maxSlot = fleet::FleetSlotLimit(s, session);
        request.onEnrolled = [&call] { call.EndFingerWait(); };
        return fleet::EnrolIntoStore(session, s, request, [&](const ops::Answer& further) {
            // A callback never stops the wait itself: it cancels, and the module's answer to the
            // cancel ends the enrolment with the line clean.
            call.Guard([&] {
                // on_prompt may be empty; prompts are then not passed on.
                if (on_prompt)
                    on_prompt(detail::PromptOf(further));
            });
            return true;
        });
    });
    const std::string note = MayHoldNote(result);
    // The stage tells where the enrolment stopped. Done returns the new finger; each failing stage
    // builds its own message and appends the note about a slot the module may still hold.
    switch (result.stage) {
    case fleet::EnrolStage::Done:
        call.Finish();
        return FingerOf(result.finger);
    case fleet::EnrolStage::Enrol: {
        detail::Failure failure = call.FailureOf(result.answer);
        // An Enrol failure is described from the module's answer, with any extra problem text
        // appended.
        if (!result.problem.empty())
            failure.message += " " + result.problem;
        failure.message += note;
        call.Fail(failure);
    }
    case fleet::EnrolStage::ReadBack: {
        // At ReadBack, a problem text, when present, replaces the module's answer and is reported
        // as Refused. Either way the message is wrapped in the read-back sentence naming the slot.
        detail::Failure failure = result.problem.empty()
                                      ? call.FailureOf(result.answer)
                                      : detail::Failure{ErrorKind::Refused, result.problem, std::nullopt};
        failure.message = ops::FormatStr(IDS_READ_BACK_NOT_STORED, result.slot,
                                         detail::OneLine(failure.message).c_str()) + note;
        call.Fail(failure);
    }
    case fleet::EnrolStage::Store:
        break;
    }
    // Reached for the Store stage: the store did not keep the enrolment, reported as
    // ErrorKind::Store naming the slot and the problem.
    call.Fail(detail::Failure{ErrorKind::Store,
                              ops::FormatStr(IDS_STORE_DID_NOT_KEEP, result.slot, result.problem.c_str()) + note,
                              std::nullopt});
}

std::optional<Match> Store::who(int slot)
{
    store::Store& s = StoreOf(m_impl);
    return Guarded([&]() -> std::optional<Match> {
        // Looks only in the store, by slot alone. A finger whose person record is missing still
        // gives a match, with no person.
        const std::optional<store::FingerEntry> finger = s.FingerAt(slot);
        if (!finger)
            return std::nullopt;
        Match match;
        match.slot = slot;
        if (const std::optional<store::Person> person = s.FindPerson(finger->person))
            match.person = PersonOf(*person);
        match.finger = std::string(store::FingerName(finger->finger));
        return match;
    });
}

std::optional<Match> Store::identify(Module& module, const PromptCallback& on_prompt)
{
    store::Store& s = StoreOf(m_impl);
    // The module identifies first. No slot means no match, and the store is consulted only for a
    // slot the module returned.
    const std::optional<int> slot = module.identify(on_prompt);
    if (!slot)
        return std::nullopt;
    if (!module.m_impl)
        throw UsageError("This module was moved to another object.");
    // The model is read after identifying, because the identification sets it; the store lookup
    // then uses slot and model together.
    const std::string model = module.m_impl->session.strDeviceName; // set by the identification
    const fleet::Recognition recognition = Guarded([&] { return fleet::WhoIsAt(s, *slot, model); });
    Match match;
    match.slot = *slot;
    // A slot the store does not know for this model still gives a match with only the slot filled.
    if (recognition.person && recognition.finger) {
        match.person = PersonOf(*recognition.person);
        match.finger = std::string(store::FingerName(recognition.finger->finger));
    }
    return match;
}

ImportResult Store::import_backup(const std::string& folder, const std::string& names_csv)
{
    store::Store& s = StoreOf(m_impl);
    fleet::ImportFolder loaded;
    std::string problem;
    // The backup folder and the names file are both read before the store is touched; either one
    // failing throws FileError.
    if (!fleet::LoadImportFolder(folder, &loaded, &problem))
        throw FileError(problem);
    std::vector<fleet::NameRow> rows;
    fleet::NamesProblem namesProblem;
    if (!fleet::ReadNamesFile(names_csv, &rows, &namesProblem))
        throw FileError(fleet::DescribeNamesProblem(names_csv, namesProblem));
    return Guarded([&] {
        fleet::ImportPlan plan;
        // The plan is made against a view of the store before anything is applied, so a plan
        // problem throws FileError before the store changes.
        if (!fleet::PlanImport(loaded, rows, fleet::ViewOf(s), names_csv, &plan, &problem))
            throw FileError(problem);
        ImportResult result;
        result.model = loaded.model;
        // adopted lists the slots ApplyImport stored, already lists the slots of named rows the
        // plan found already present, and unnamed comes from the plan.
        for (const store::FingerEntry& entry : fleet::ApplyImport(s, loaded, plan))
            result.adopted.push_back(entry.slot);
        for (const fleet::NameRow& row : plan.already)
            result.already.push_back(row.slot);
        result.unnamed = plan.unnamed;
        return result;
    });
}

ExportResult Store::export_backup(const std::string& folder, const std::string& model)
{
    store::Store& s = StoreOf(m_impl);
    std::string problem;
    // ExportModel picks the model to export from the store's fingers. An empty result means none
    // could be chosen, and problem says why.
    const std::string chosen = Guarded([&] { return fleet::ExportModel(s.Fingers(), model, &problem); });
    if (chosen.empty())
        throw UsageError(problem);
    if (!ops::PrepareBackupTarget(folder, &problem))
        throw FileError(problem);
    const fleet::ExportResult exported = Guarded([&] { return fleet::ExportBackup(s, folder, chosen, {}, nullptr); });
    const ops::BulkResult& read = exported.backup.read;
    if (!exported.backup.published) {
        // The first slot that could not be moved, with its reason, explains the failure; if there
        // is none, the folder error does.
        const std::string why = !read.notMoved.empty()
                                    ? ops::FormatStr(IDS_TEMPLATE_NOT_SAVED, read.notMoved[0],
                                                     read.notMovedReason[0].c_str())
                                    : exported.backup.folderError;
        throw FileError(ops::FormatStr(IDS_EXPORT_FAILED, folder.c_str(), detail::OneLine(why).c_str()));
    }
    ExportResult result;
    result.folder = folder;
    result.model = chosen;
    result.slots = exported.slots;
    result.manifest = ops::ManifestPath(folder);
    return result;
}

std::vector<AuditEntry> Store::audit()
{
    store::Store& s = StoreOf(m_impl);
    std::vector<AuditEntry> entries;
    // Each store audit entry is copied field by field into the public form, in the order the store
    // returns them.
    for (const store::AuditEntry& entry : Guarded([&] { return s.Audit(); }))
        entries.push_back({entry.time, entry.actor, entry.action, entry.subject});
    return entries;
}

} // namespace kelvane
