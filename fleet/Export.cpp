/*
 * Chooses which model a store export covers and streams that model's fingers, in slot order, from
 * the store into ops::GatherBackup. ExportModel is settled first. ExportBackup then builds a
 * record source that GatherBackup drives, handing each template to GatherBackup's sink and
 * reporting progress through onStep. A store failure inside the source is held in an exception_ptr
 * and rethrown only after GatherBackup has returned, so it never passes through that call. The
 * manifest gets the device name, model and template size of the export.
 */
#include "fleet/Export.h"

#include <algorithm>
#include <exception>
#include <set>

#include "ops/Describe.h"
#include "ops/ModelTable.h"
#include "res/ResourceIds.h"

namespace fleet {

namespace {

// Joins the names in the set's sorted order with ", ", e.g. {B, A} gives "A, B", for the problem
// messages.
std::string ModelList(const std::set<std::string>& models)
{
    std::string list;
    for (const std::string& model : models)
        list += (list.empty() ? "" : ", ") + model;
    return list;
}

// The device name the manifest gives: a registered module's of the model, else one that the
// model table takes for it, so that an import of the export finds the model again.
std::string DeviceNameFor(store::Store& store, const std::string& model)
{
    // A registered module's device name is used only when the model table maps it back to this
    // model; otherwise the table's reported name for the model is used.
    for (const store::ModuleEntry& module : store.Modules())
        if (module.model == model && ops::ModelFromReportedName(module.deviceName).strDeviceName == model)
            return module.deviceName;
    return ops::ReportedNameOf(model);
}

} // namespace

std::string ExportModel(const std::vector<store::FingerEntry>& fingers, const std::string& model,
                        std::string* problem)
{
    std::set<std::string> models;
    for (const store::FingerEntry& finger : fingers)
        models.insert(finger.model);
    // A named model must have at least one finger: with fingers of A and B, naming C gives the
    // no-such-model message listing "A, B".
    if (!model.empty()) {
        if (models.count(model))
            return model;
        *problem = models.empty() ? ops::FormatStr(IDS_EXPORT_NOTHING)
                                  : ops::FormatStr(IDS_EXPORT_NO_SUCH_MODEL, model.c_str(),
                                                   ModelList(models).c_str());
        return {};
    }
    // With no model named, it is taken only when the fingers are of exactly one model; none or
    // several set *problem and return "".
    if (models.size() == 1)
        return *models.begin();
    *problem = models.empty() ? ops::FormatStr(IDS_EXPORT_NOTHING)
                              : ops::FormatStr(IDS_EXPORT_NAME_MODEL, ModelList(models).c_str());
    return {};
}

ExportResult ExportBackup(store::Store& store, const std::string& folder, const std::string& model,
                          const ops::BulkCallback& onStep, const std::atomic<bool>* stop)
{
    ExportResult result;
    result.model = model;
    std::vector<store::FingerEntry> fingers = store.Fingers();
    std::erase_if(fingers, [&](const store::FingerEntry& finger) { return finger.model != model; });
    std::sort(fingers.begin(), fingers.end(),
              [](const store::FingerEntry& a, const store::FingerEntry& b) { return a.slot < b.slot; });
    // After the slot sort, the manifest's template size comes from the lowest slot's finger; it is
    // 0 when the model has no fingers.
    const int templateSize = fingers.empty() ? 0 : fingers.front().templateSize;
    const std::string deviceName = DeviceNameFor(store, model);

    std::exception_ptr storeFailure;
    const ops::RecordSource fromStore = [&](const ops::RecordSink& sink) {
        ops::BulkResult read;
        read.nEnrolled = static_cast<int>(fingers.size());
        ops::BulkStep step;
        step.nTotal = static_cast<int>(fingers.size());
        for (const store::FingerEntry& finger : fingers) {
            // Stop is checked before each template, so nStoppedAt is the first slot not handed to
            // the sink.
            if (stop && stop->load()) {
                read.outcome = ops::Outcome::Stopped;
                read.nStoppedAt = finger.slot;
                return read;
            }
            std::vector<std::uint8_t> record;
            try {
                record = store.Template(finger);
            } catch (...) {
                storeFailure = std::current_exception();
                read.outcome = ops::Outcome::Refused;
                read.nStoppedAt = finger.slot;
                return read;
            }
            std::string error;
            step.nTemplateNo = finger.slot;
            ++step.nRead;
            // Only records the sink accepts count as moved and add to nBytes; a refused one keeps
            // its slot and the sink's reason at matching indices.
            if (sink(finger.slot, record, &error)) {
                read.moved.push_back(finger.slot);
                ++step.nDone;
                step.nBytes += record.size();
            } else {
                read.notMoved.push_back(finger.slot);
                read.notMovedReason.push_back(error);
            }
            if (onStep)
                onStep(step);
        }
        return read;
    };
    ops::BackupOptions options;
    options.deviceName = deviceName;
    options.wholeOnly = true;
    result.backup = ops::GatherBackup(folder, options, fromStore, [&](ops::Manifest& manifest) {
        manifest.deviceName = deviceName;
        manifest.model = model;
        manifest.templateSize = templateSize;
    });
    if (storeFailure)
        std::rethrow_exception(storeFailure);
    // Slots are reported as exported only when the backup was published.
    if (result.backup.published)
        result.slots = result.backup.read.moved;
    return result;
}

} // namespace fleet
