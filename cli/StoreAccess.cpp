/*
 * Opens the run's store and turns store errors into the run's failures and exit codes, and shapes
 * people and slots into the lines and JSON the commands print. Open is the single spot where
 * OpenStore is called and its StoreError caught, so both opening functions return a Failure
 * instead of throwing; a caller uses *store only when that Failure is empty. StoreFailure sorts
 * each error kind into usage, refusal or file failure.
 */
#include "cli/StoreAccess.h"

#include "cli/Options.h"
#include "cli/Output.h"
#include "cli/Texts.h"
#include "fleet/StoreAccess.h"
#include "fleet/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Set as the failure's kind only on the file failures of StoreFailure; usage and refusal failures
// keep the kind Fail gives them.
constexpr const char* kStoreKind = "store";

// If OpenStore throws, the assignment never happens, so *store keeps what it held and only the
// returned Failure tells the caller the open failed.
Failure Open(const fleet::StoreLocation& location, bool createKey, std::unique_ptr<store::Store>* store)
{
    try {
        *store = fleet::OpenStore(location, createKey);
    } catch (const store::StoreError& e) {
        return StoreFailure(e);
    }
    return {};
}

} // namespace

Failure OpenRunStore(const Options& options, bool createKey, std::unique_ptr<store::Store>* store)
{
    return Open(fleet::LocateStore(options.storeUrl), createKey, store);
}

Failure OpenStoreIfThere(const Options& options, std::unique_ptr<store::Store>* store)
{
    const fleet::StoreLocation location = fleet::LocateStore(options.storeUrl);
    // With nothing at the location, the result is an empty Failure and an untouched *store:
    // identify goes on without a store, and Open is never called to create anything.
    if (!fleet::StoreIsThere(location))
        return {};
    return Open(location, false, store);
}

Failure StoreFailure(const store::StoreError& error)
{
    using K = store::StoreErrorKind;
    // The switch names every kind; the kinds that break fall through to the file failure below,
    // e.g. Busy gives exit 4 with kind "store", while Conflict returns exit 2 at once.
    switch (error.kind()) {
    case K::Url:
    case K::BadValue:
    case K::UnknownPerson:
    case K::UnknownModule:
    case K::UnknownFinger:
    case K::UnknownGroup:
    case K::Conflict:
        return Fail(EXIT_USAGE, error.what());
    case K::NoFreeSlot:
        return Fail(EXIT_REFUSED, error.what());
    case K::NotAStore:
    case K::NewerSchema:
    case K::Busy:
    case K::Unreachable:
    case K::Login:
    case K::Key:
    case K::Integrity:
    case K::Database:
        break;
    }
    Failure failure = Fail(EXIT_FILE, error.what());
    failure.kind = kStoreKind;
    return failure;
}

Failure ParseFinger(const std::string& text, int* finger)
{
    std::string lower;
    // Lowercases ASCII A–Z only, without the locale, so "Right-Index" matches "right-index"; every
    // other byte, UTF-8 included, is kept as it is.
    for (const char c : text)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (const std::optional<int> number = store::FingerFromName(lower)) {
        *finger = *number;
        return {};
    }
    // The message quotes the text as typed, not the lowercased copy.
    return Fail(EXIT_USAGE, "--finger: " + Format(IDS_NAMES_BAD_FINGER, text));
}

nlohmann::ordered_json PersonJson(const store::Person& person)
{
    nlohmann::ordered_json json;
    json["name"] = person.name;
    // A missing external id becomes an explicit null, so the key is present in every person
    // object.
    json["external_id"] = person.externalId ? nlohmann::ordered_json(*person.externalId) : nullptr;
    return json;
}

SlotPerson DescribeSlotPerson(int slot, const std::optional<store::Person>& person,
                              const std::optional<store::FingerEntry>& finger,
                              const std::string& otherModel, const std::string& moduleModel)
{
    SlotPerson described;
    // Both are needed: a person without a finger entry falls through to the other-model or
    // not-in-store line, and person and finger keep the null of a default-built ordered_json.
    if (person && finger) {
        described.line = Format(IDS_SLOT_PERSON, slot, person->name, fleet::FingerText(finger->finger));
        described.person = PersonJson(*person);
        described.finger = std::string(store::FingerName(finger->finger));
    } else if (!otherModel.empty()) {
        described.line = Format(IDS_SLOT_OTHER_MODEL, slot, otherModel, moduleModel);
    } else {
        described.line = Format(IDS_SLOT_NOT_IN_STORE, slot);
    }
    return described;
}

// doc comes by value, so exit_code is added to the copy; the text lines go out before the JSON
// document.
int StoreCommandDone(Output& out, nlohmann::ordered_json doc, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        out.Result(line);
    doc["exit_code"] = EXIT_OK;
    out.Document(doc);
    return EXIT_OK;
}

} // namespace cli
