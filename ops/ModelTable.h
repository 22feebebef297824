// The models the host knows by the name a module reports: template size, number of template
// slots and the name shown.
#pragma once

#include <string>

struct ModuleSession;

namespace ops {

struct ModelParams
{
    int nTemplateSize;
    int nMaxTemplateNo;
    std::string strDeviceName; // the model's display name, or the reported name as it stands
};

ModelParams ModelFromReportedName(const std::string& reportedName);

// A name a module of model (as ModelParams names it) reports, so that ModelFromReportedName
// gives model again: the table's key for it, or model itself when the table has no row for it.
std::string ReportedNameOf(const std::string& model);

// The highest template number of any model the host knows: a slot above it fits no module.
int LargestTemplateNo();

// Sets the session's model parameters and device name from the reported name.
void ApplyModel(ModuleSession& session, const std::string& reportedName);

} // namespace ops
