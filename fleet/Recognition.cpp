/*
 * Looks up which store finger and person a module's slot or a named person stands for, and checks
 * a stored finger's model and template size against the connected session. Each function returns
 * the entry it found or leaves a message from the string table: WhoIsAt fills otherModel,
 * FingerToVerify sets *problem or throws, ModelProblem returns the text.
 */
#include "fleet/Recognition.h"

#include "fleet/Texts.h"
#include "ops/Describe.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace fleet {

Recognition WhoIsAt(store::Store& store, int slot, const std::string& model)
{
    Recognition recognition;
    recognition.slot = slot;
    std::optional<store::FingerEntry> finger = store.FingerAt(slot);
    if (!finger)
        return recognition;
    // A finger of another model leaves finger and person empty and reports only that model, so a
    // caller never takes it for the person at this slot.
    if (finger->model != model) {
        recognition.otherModel = finger->model;
        return recognition;
    }
    // The person is looked up before finger is moved into the result, since finger->person is read
    // here.
    recognition.person = store.FindPerson(finger->person);
    recognition.finger = std::move(finger);
    return recognition;
}

std::optional<store::FingerEntry> FingerToVerify(store::Store& store, const std::string& person,
                                                 std::optional<int> finger, std::string* problem)
{
    if (!store.FindPerson(person))
        throw store::StoreError(store::StoreErrorKind::UnknownPerson,
                                ops::FormatStr(IDS_UNKNOWN_PERSON, person.c_str()));
    if (finger) {
        std::optional<store::FingerEntry> entry = store.FindFinger(person, *finger);
        if (!entry)
            *problem = ops::FormatStr(IDS_PERSON_LACKS_FINGER, person.c_str(), FingerText(*finger).c_str());
        return entry;
    }
    // Without a named finger, every store finger is scanned for this person: exactly one is
    // returned, while none or several set *problem instead.
    std::vector<store::FingerEntry> theirs;
    for (store::FingerEntry& entry : store.Fingers())
        if (entry.person == person)
            theirs.push_back(std::move(entry));
    if (theirs.size() == 1)
        return theirs.front();
    if (theirs.empty()) {
        *problem = ops::FormatStr(IDS_PERSON_HAS_NO_FINGER, person.c_str());
        return std::nullopt;
    }
    // Two fingers give their two FingerName texts joined by ", ", with no separator before the
    // first.
    std::string names;
    for (const store::FingerEntry& entry : theirs)
        names += (names.empty() ? "" : ", ") + std::string(store::FingerName(entry.finger));
    *problem = ops::FormatStr(IDS_NAME_THE_FINGER, person.c_str(), names.c_str());
    return std::nullopt;
}

std::string ModelProblem(const store::FingerEntry& finger, const ModuleSession& session)
{
    // Both must match: a finger of the same model name but another template size is still a
    // problem.
    if (finger.model == session.strDeviceName && finger.templateSize == session.nTemplateSize)
        return {};
    return ops::FormatStr(IDS_OTHER_MODEL, finger.person.c_str(), FingerText(finger.finger).c_str(),
                          finger.model.c_str(), finger.templateSize, session.strDeviceName.c_str(),
                          session.nTemplateSize);
}

} // namespace fleet
