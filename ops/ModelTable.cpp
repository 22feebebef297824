/*
 * Maps the name a module reports to its template size, slot count and display name.
 * ModelFromReportedName takes the first table row whose key matches and falls back to
 * kDefaultModel when none does. ReportedNameOf goes the other way, and ApplyModel stores the
 * forward result in the session.
 */
#include "ops/ModelTable.h"

#include <algorithm>

#include "protocol/Session.h"

namespace ops {

namespace {

struct ModelRow
{
    const char* szKey;
    // Substring rows match any name that contains the key.
    bool bExact; // the whole name must equal the key; otherwise the name must contain it
    int nTemplateSize;
    int nMaxTemplateNo;
    const char* szDisplayName; // nullptr: the name as reported
};

// Order matters: the first matching row wins, so a name containing two keys takes the earlier row.
constexpr ModelRow kModelTable[] = {
    {"KT41", false, 810, 500, "KT41"},
    {"KT06", false, 496, 3000, "KT06"},
    {"KT17", false, 496, 3000, "KT22"},
    {"VRX48-LMT-7Q", false, 496, 3000, "KT63"},
    {"4087_B516", false, 496, 3000, "KT63A"},
    {"PLX340T", false, 19968, 100, "PLX340T"},
    {"QW NB raTD47 5", true, 19968, 100, "PLX340T"},
    {"PLX290", false, 10080, 100, "PLX290"},
};
// Not part of kModelTable, so its empty key is never tried. Its null display name keeps the
// reported name.
constexpr ModelRow kDefaultModel = {"", false, 496, 100, nullptr};

} // namespace

ModelParams ModelFromReportedName(const std::string& reportedName)
{
    const ModelRow* model = &kDefaultModel;
    for (const ModelRow& row : kModelTable) {
        const bool bMatch = row.bExact ? reportedName == row.szKey
                                       : reportedName.find(row.szKey) != std::string::npos;
        if (bMatch) {
            model = &row;
            break;
        }
    }
    return {model->nTemplateSize, model->nMaxTemplateNo,
            model->szDisplayName ? std::string(model->szDisplayName) : reportedName};
}

// When two rows share a display name, the earlier row's key is returned. A name with no row comes
// back unchanged.
std::string ReportedNameOf(const std::string& model)
{
    for (const ModelRow& row : kModelTable)
        if (row.szDisplayName && model == row.szDisplayName)
            return row.szKey;
    return model;
}

// Includes the default row, so the result is never below its 100.
int LargestTemplateNo()
{
    int largest = kDefaultModel.nMaxTemplateNo;
    for (const ModelRow& row : kModelTable)
        largest = std::max(largest, row.nMaxTemplateNo);
    return largest;
}

void ApplyModel(ModuleSession& session, const std::string& reportedName)
{
    ModelParams params = ModelFromReportedName(reportedName);
    session.nTemplateSize = params.nTemplateSize;
    // The packet length is the template size plus 2, so 496 gives 498.
    session.nTemplatePacketLen = params.nTemplateSize + 2;
    session.nMaxTemplateNo = params.nMaxTemplateNo;
    session.strDeviceName = std::move(params.strDeviceName);
}

} // namespace ops
