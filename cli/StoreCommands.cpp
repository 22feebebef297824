// store import, export, log and check: the store and backup folders, its audit log, its
// templates.
#include "cli/Commands.h"
#include "cli/Database.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/StoreAccess.h"
#include "cli/Texts.h"
#include "fleet/Export.h"
#include "fleet/Import.h"
#include "fleet/NamesFile.h"
#include "fleet/TemplateCheck.h"
#include "fleet/Texts.h"
#include "ops/Manifest.h"
#include "ops/Restore.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// One slot of the adopted or already lists, the finger number shown as its name, e.g. {"slot": 5,
// "person": "Ada", "finger": "right-index"}.
nlohmann::ordered_json SlotPersonJson(int slot, const std::string& person, int finger)
{
    return {{"slot", slot}, {"person", person}, {"finger", std::string(store::FingerName(finger))}};
}

} // namespace

// Steps that can refuse without changing anything come first (folder, names file, opening, the
// plan), then a last interrupt check, and only then ApplyImport, which changes the store.
int RunStoreImport(Context& context)
{
    const Options& o = context.options;
    // The folder and the names file first: neither needs the store.
    fleet::ImportFolder folder;
    std::string problem;
    // Folder and names file are read before the store is opened, so a bad folder or CSV is refused
    // before a key file can be made.
    if (!fleet::LoadImportFolder(o.path, &folder, &problem))
        return Refuse(context.out, Fail(EXIT_FILE, problem));
    std::vector<fleet::NameRow> rows;
    fleet::NamesProblem namesProblem;
    if (!fleet::ReadNamesFile(o.namesFile, &rows, &namesProblem))
        return Refuse(context.out, Fail(EXIT_FILE, fleet::DescribeNamesProblem(o.namesFile, namesProblem)));

    std::unique_ptr<store::Store> store;
    // createKey is true: import writes templates into the store, so a missing key file is created
    // here.
    if (Failure failure = OpenRunStore(o, true, &store))
        return Refuse(context.out, failure);
    nlohmann::ordered_json doc;
    std::vector<std::string> lines;
    try {
        fleet::ImportPlan plan;
        if (!fleet::PlanImport(folder, rows, fleet::ViewOf(*store), o.namesFile, &plan, &problem))
            return Refuse(context.out, Fail(EXIT_FILE, problem));
        // The last point where an interrupt stops the import; once ApplyImport starts, nothing
        // here checks again.
        if (interrupt::Requested())
            return Refuse(context.out, Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        const std::vector<store::FingerEntry> adopted = fleet::ApplyImport(*store, folder, plan);
        doc["folder"] = o.path;
        doc["model"] = folder.model;
        doc["template_size"] = folder.templateSize;
        doc["adopted"] = nlohmann::ordered_json::array();
        for (const store::FingerEntry& finger : adopted) {
            doc["adopted"].push_back(SlotPersonJson(finger.slot, finger.person, finger.finger));
            lines.push_back(Format(IDS_IMPORT_ADOPTED, finger.slot, finger.person, fleet::FingerText(finger.finger)));
        }
        doc["already"] = nlohmann::ordered_json::array();
        for (const fleet::NameRow& row : plan.already) {
            doc["already"].push_back(SlotPersonJson(row.slot, row.name, row.finger));
            lines.push_back(Format(IDS_IMPORT_ALREADY, row.slot, row.name, fleet::FingerText(row.finger)));
        }
        // Unnamed slots are always in the JSON, as a possibly empty array; the text line appears
        // only when there are some.
        doc["unnamed"] = plan.unnamed;
        if (!plan.unnamed.empty())
            lines.push_back(Format(IDS_IMPORT_UNNAMED, ops::SlotRanges(plan.unnamed), o.namesFile));
        lines.push_back(Format(IDS_IMPORT_DONE, int(adopted.size()), o.path));
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    return StoreCommandDone(context.out, doc, lines);
}

int RunStoreExport(Context& context)
{
    const Options& o = context.options;
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(o, false, &store))
        return Refuse(context.out, failure);
    std::string model, problem;
    try {
        // An empty model means ExportModel could not settle on one; it is refused as a usage
        // failure with problem as its message.
        model = fleet::ExportModel(store->Fingers(), o.model, &problem);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    if (model.empty())
        return Refuse(context.out, Fail(EXIT_USAGE, problem));
    // The folder is prepared only once the model is known, so a usage failure leaves the disk
    // untouched.
    if (Failure failure = PrepareBackupFolder(o.path))
        return Refuse(context.out, failure);

    fleet::ExportResult result;
    try {
        // The stop flag lets an interrupt end the export part-way; the result then says it was not
        // published.
        result = fleet::ExportBackup(*store, o.path, model, {}, interrupt::StopFlag());
    } catch (const store::StoreError& e) {
        // The store's message is wrapped to name the folder, while StoreFailure keeps the exit
        // code and kind.
        Failure failure = StoreFailure(e);
        failure.message = Format(IDS_EXPORT_FAILED, o.path, failure.message);
        return Refuse(context.out, failure);
    }
    const ops::BulkResult& read = result.backup.read;
    // When the folder was not published, the reason goes by precedence: an interrupt first, then
    // the first template that was not moved, else the folder error.
    if (!result.backup.published) {
        Failure why = Fail(EXIT_FILE, result.backup.folderError);
        if (read.outcome == ops::Outcome::Stopped || interrupt::Requested())
            why = Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
        else if (!read.notMoved.empty())
            why = Fail(EXIT_FILE, Format(IDS_TEMPLATE_NOT_SAVED, read.notMoved[0], read.notMovedReason[0]));
        // Flattened to one line so the wrapped message stays on a single output line.
        why.message = Format(IDS_EXPORT_FAILED, o.path, OneLine(why.message));
        return Refuse(context.out, why);
    }
    nlohmann::ordered_json doc;
    doc["folder"] = o.path;
    doc["model"] = model;
    doc["device_name"] = result.backup.manifest.deviceName;
    doc["template_size"] = result.backup.manifest.templateSize;
    // The count is the length of the slots list written just below.
    doc["exported"] = result.slots.size();
    doc["slots"] = result.slots;
    doc["manifest"] = ops::ManifestPath(o.path);
    return StoreCommandDone(context.out, doc,
                {Format(IDS_EXPORT_DONE, int(result.slots.size()), model, ops::SlotRanges(result.slots), o.path)});
}

int RunStoreLog(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    // The try covers reading the audit log too, so a StoreError while reading becomes the run's
    // failure.
    try {
        nlohmann::ordered_json doc;
        doc["entries"] = nlohmann::ordered_json::array();
        std::vector<std::string> lines;
        for (const store::AuditEntry& entry : store->Audit()) {
            doc["entries"].push_back({{"id", entry.id}, {"time", entry.time}, {"actor", entry.actor},
                                      {"action", entry.action}, {"subject", entry.subject}});
            lines.push_back(entry.time + "  " + entry.actor + "  " + entry.action + "  " + entry.subject);
        }
        // An empty log still prints one text line, while the JSON keeps an empty entries array.
        if (lines.empty())
            lines.push_back(Text(IDS_LOG_EMPTY));
        return StoreCommandDone(context.out, doc, lines);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
}

int RunStoreCheck(Context& context)
{
    std::unique_ptr<store::Store> store;
    if (Failure failure = OpenRunStore(context.options, false, &store))
        return Refuse(context.out, failure);
    fleet::CheckResult result;
    try {
        result = fleet::CheckTemplates(*store);
    } catch (const store::StoreError& e) {
        return Refuse(context.out, StoreFailure(e));
    }
    nlohmann::ordered_json doc;
    doc["checked"] = result.checked;
    doc["faults"] = nlohmann::ordered_json::array();
    // Each fault is printed as a result line as it is listed, before the summary or the problem.
    for (const fleet::TemplateFault& fault : result.faults) {
        doc["faults"].push_back({{"slot", fault.finger.slot}, {"person", fault.finger.person},
                                 {"finger", std::string(store::FingerName(fault.finger.finger))},
                                 {"message", fault.message}});
        context.out.Result(Format(IDS_CHECK_FAULT, fault.finger.slot, fault.finger.person,
                                  fleet::FingerText(fault.finger.finger), fault.message));
    }
    if (result.faults.empty())
        return StoreCommandDone(context.out, doc, {Format(IDS_CHECK_DONE, result.checked)});
    // Exit code and kind come from the first fault's kind through StoreFailure; the message
    // becomes a count, e.g. 8 checked and 2 faults give 2 and 10.
    Failure failure = StoreFailure(store::StoreError(result.faults.front().kind, result.faults.front().message));
    failure.message = Format(IDS_CHECK_FAILED, int(result.faults.size()), result.checked + int(result.faults.size()));
    // Prints the problem and the document itself instead of using Refuse, so the JSON keeps
    // checked and faults next to error and exit_code.
    context.out.Problem(failure.message);
    doc["error"] = {{"kind", failure.KindName()}, {"message", failure.message}};
    doc["exit_code"] = failure.code;
    context.out.Document(doc);
    return failure.code;
}

} // namespace cli
