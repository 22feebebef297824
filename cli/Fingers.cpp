// enroll, verify and identify: by slot, as the module knows its templates, or by a person of
// the store (enroll --person into the finger's fleet slot, verify --person, identify answering
// with the person of the slot).
#include <optional>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/Prompts.h"
#include "cli/RowExtras.h"
#include "cli/Texts.h"
#include "fleet/Enrolment.h"
#include "fleet/Modules.h"
#include "fleet/Recognition.h"
#include "fleet/Texts.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// The words of a run that takes SLOT or --person: exactly one of them, and --finger only with
// --person (needed by enroll). Empty when they fit.
Failure CheckSlotOrPerson(const Options& o, const char* usage, bool fingerNeeded)
{
    // Checked in this order, so the first mismatch is the one reported: SLOT and --person
    // together, then --finger without --person, then neither given, then --person without the
    // --finger that enroll needs. For example, enroll 5 --person NAME is refused as both given,
    // even without --finger.
    if (!o.person.empty() && !o.command.empty())
        return Fail(EXIT_USAGE, Format(IDS_SLOT_OR_PERSON, o.subcommand));
    if (o.person.empty() && !o.finger.empty())
        return Fail(EXIT_USAGE, Text(IDS_FINGER_NEEDS_PERSON));
    if (o.person.empty() && o.command.empty())
        return Fail(EXIT_USAGE, Format(IDS_NEEDS_VALUES, o.subcommand, usage));
    if (!o.person.empty() && fingerNeeded && o.finger.empty())
        return Fail(EXIT_USAGE, Format(IDS_PERSON_NEEDS_FINGER, o.subcommand));
    return {};
}

// The note that a module holds a template the store does not know, and how to clear it.
std::string MayHoldNote(const fleet::EnrolResult& result, const PortChoice& choice)
{
    // Each part begins with a space, so the note appends directly onto a failure message. It is
    // empty when the module holds nothing unknown and the reservation was released.
    std::string note;
    if (result.moduleMayHold)
        note += " " + Format(IDS_MODULE_MAY_HOLD, result.slot, choice.text, result.slot);
    if (!result.releaseProblem.empty())
        note += " " + Format(IDS_RESERVATION_KEPT, result.slot, result.releaseProblem);
    return note;
}

void ReportEnrolment(ModulePort& port, const fleet::EnrolResult& result, const store::Person& person,
                     int finger, PortReport& report)
{
    nlohmann::ordered_json& json = report.json;
    json["person"] = PersonJson(person);
    json["finger"] = std::string(store::FingerName(finger));
    json["slot"] = result.slot;
    json["model"] = port.Session().strDeviceName;
    json["outcome"] = ops::OutcomeName(result.answer.outcome);
    json["text"] = TerminalLines(ops::DescribeAnswer(result.answer));
    // null unless the module may hold a template the store does not know; then it is that slot.
    json["module_may_hold_slot"] = result.moduleMayHold ? nlohmann::ordered_json(result.slot) : nullptr;
    const std::string note = MayHoldNote(result, port.Choice());
    // Only Done is a success. Enrol, ReadBack and Store each fail, with the may-hold note appended
    // to their message.
    switch (result.stage) {
    case fleet::EnrolStage::Done:
        json["enrolled_on"] = result.finger.enrolledOn;
        report.lines.push_back(Format(IDS_ENROLLED_PERSON, person.name, fleet::FingerText(finger), result.slot));
        // A placement the store did not note leaves the enrolment a success, with one more line.
        if (!result.problem.empty())
            report.lines.push_back(Format(IDS_PLACEMENT_NOT_NOTED, result.problem));
        return;
    case fleet::EnrolStage::Enrol: {
        // At the enrol stage the module's answer is the failure, with the result's problem and the
        // note added.
        Failure failure = AnswerFailure(port.Session(), result.answer);
        if (!result.problem.empty())
            failure.message += " " + result.problem;
        failure.message += note;
        report.Failed(failure);
        return;
    }
    case fleet::EnrolStage::ReadBack: {
        // At read-back, the result's own problem, when there is one, is preferred as a refusal
        // over the module's answer.
        Failure failure = result.problem.empty() ? AnswerFailure(port.Session(), result.answer)
                                                 : Fail(EXIT_REFUSED, result.problem);
        failure.message = Format(IDS_READ_BACK_NOT_STORED, result.slot, OneLine(failure.message)) + note;
        report.Failed(failure);
        return;
    }
    case fleet::EnrolStage::Store: {
        // The exit code and kind come from StoreFailure, while the message is replaced by one
        // naming the slot the store did not keep.
        Failure failure = StoreFailure(store::StoreError(*result.storeError, result.problem));
        failure.message = Format(IDS_STORE_DID_NOT_KEEP, result.slot, result.problem) + note;
        report.Failed(failure);
        return;
    }
    }
}

int EnrollIntoStore(Context& context)
{
    const Options& o = context.options;
    // The finger word is parsed before the store opens, so a wrong finger name fails without
    // touching the store.
    int finger = 0;
    if (Failure failure = ParseFinger(o.finger, &finger))
        return Refuse(context.out, failure);
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, true, &store))
        return Refuse(context.out, failure);
    std::optional<store::Person> person;
    try {
        person = store->FindPerson(o.person);
        if (!person)
            return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_UNKNOWN_PERSON, o.person)));
        // A finger the store already holds for this person is refused, naming the slot it sits in.
        if (const auto held = store->FindFinger(o.person, finger))
            return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_FINGER_ENROLLED_ALREADY, o.person,
                                                               fleet::FingerText(finger), held->slot)));
        // A missing or wrong key is told before anyone places a finger three times.
        store->CheckKey();
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    std::vector<PortChoice> choices;
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);
    std::vector<PortReport> reports = ForEachPort(choices, [&](const PortChoice& choice, int, PortReport& report) {
        ModulePort port(choice);
        if (Failure failure = port.Connect(context)) {
            report.Failed(failure);
            return;
        }
        report.json["command"] = "enroll";
        report.json["progress"] = nlohmann::ordered_json::array();
        ModuleSession& session = port.Session();
        fleet::EnrolResult result;
        try {
            fleet::EnrolRequest request;
            request.person = o.person;
            request.finger = finger;
            const std::optional<store::ModuleEntry> registered =
                fleet::RegisteredModuleOn(*store, session, choice.text);
            // A module registered in the store is recorded by its store name and id; otherwise the
            // port's name is recorded.
            request.enrolledOn = registered ? registered->name : choice.name;
            if (registered)
                request.moduleId = registered->id;
            request.maxSlot = fleet::FleetSlotLimit(*store, session);
            // A Ctrl-C that came while the store was being read stops here, before anyone is asked
            // for a finger.
            if (interrupt::Requested()) {
                report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
                return;
            }
            // Ctrl-C reaches the finger wait (FP CANCEL); once the module has enrolled, the
            // read-back and the store run on without it.
            std::optional<interrupt::Activity> activity;
            activity.emplace(session, true);
            // The activity is optional so that this callback can end it partway through
            // EnrolIntoStore; a plain local would last until the try block ends.
            request.onEnrolled = [&] { activity.reset(); };
            PromptForFinger(context, port.Name());
            result = fleet::EnrolIntoStore(session, *store, request, RelayPrompts(context, port.Name(), report.json));
        } catch (const store::StoreError& e) {
            report.Failed(StoreFailure(e));
            return;
        }
        ReportEnrolment(port, result, *person, finger, report);
    });
    return Publish(context.out, reports);
}

} // namespace

int RunEnroll(Context& context)
{
    const Options& o = context.options;
    if (Failure failure = CheckSlotOrPerson(o, "SLOT | --person NAME --finger FINGER", true))
        return Refuse(context.out, failure);
    // Without --person, the slot word goes to the module's enroll command as it stands.
    if (o.person.empty())
        return RunCode(context, CMD_ENROLL, {o.command});
    return EnrollIntoStore(context);
}

int RunVerify(Context& context)
{
    const Options& o = context.options;
    if (Failure failure = CheckSlotOrPerson(o, "SLOT | --person NAME [--finger FINGER]", false))
        return Refuse(context.out, failure);
    if (o.person.empty())
        return RunCode(context, CMD_VERIFY, {o.command});

    // Left empty when --finger is not given, for FingerToVerify to choose the person's finger or
    // to return the problem.
    std::optional<int> finger;
    if (!o.finger.empty()) {
        int number = 0;
        if (Failure failure = ParseFinger(o.finger, &number))
            return Refuse(context.out, failure);
        finger = number;
    }
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    std::optional<store::FingerEntry> entry;
    std::optional<store::Person> person;
    try {
        std::string problem;
        entry = fleet::FingerToVerify(*store, o.person, finger, &problem);
        if (!entry)
            return Refuse(context.out, Fail(EXIT_USAGE, problem));
        person = store->FindPerson(o.person);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    RowExtras extras;
    // Runs once the port is connected and before the command is sent: a non-empty problem from
    // ModelProblem refuses that port.
    extras.beforeSend = [&](ModulePort& port) -> Failure {
        const std::string problem = fleet::ModelProblem(*entry, port.Session());
        return problem.empty() ? Failure{} : Fail(EXIT_REFUSED, problem);
    };
    extras.afterAnswer = [&](ModulePort&, const ops::Answer&, PortReport& report) {
        const SlotPerson described = DescribeSlotPerson(entry->slot, person, entry, {}, {});
        report.json["person"] = described.person;
        report.json["finger"] = described.finger;
        // The person's line goes first, ahead of the lines describing the module's answer.
        report.lines.insert(report.lines.begin(), described.line);
    };
    // The command gets the stored slot, not a word from the command line.
    return RunCode(context, CMD_VERIFY, {std::to_string(entry->slot)}, extras);
}

int RunIdentify(Context& context)
{
    std::unique_ptr<store::Store> store;
    // Without a store in place, identify runs as the plain module command and answers with a slot
    // only.
    if (Failure failure = OpenStoreIfThere(context.options, &store))
        return Refuse(context.out, failure);
    if (!store)
        return RunCode(context, CMD_IDENTIFY, {});
    RowExtras extras;
    extras.afterAnswer = [&](ModulePort& port, const ops::Answer& answer, PortReport& report) {
        // A failed identify keeps its plain report, as there is no slot to look up.
        if (!answer.Ok())
            return;
        const std::string& model = port.Session().strDeviceName;
        fleet::Recognition recognition;
        try {
            // The slot comes from the answer's data word and is looked up together with the
            // module's model.
            recognition = fleet::WhoIsAt(*store, answer.wDat, model);
        } catch (const store::StoreError& e) {
            report.Failed(StoreFailure(e));
            return;
        }
        const SlotPerson described = DescribeSlotPerson(answer.wDat, recognition.person, recognition.finger,
                                                        recognition.otherModel, model);
        report.json["person"] = described.person;
        report.json["finger"] = described.finger;
        // The described line replaces the answer's own lines instead of adding to them.
        report.lines = {described.line};
    };
    return RunCode(context, CMD_IDENTIFY, {}, extras);
}

} // namespace cli
