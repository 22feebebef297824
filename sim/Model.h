// What the simulated module derives from the device name it reports.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

constexpr std::size_t DEVICE_NAME_BYTES = 14; // the name field of Get Device Name

struct ModelInfo
{
    int templateSize = 496;
    int maxTemplateNo = 100;  // slots 1..maxTemplateNo
    bool plx = false;         // large templates; no downloaded-feature commands
    // What the module keeps of a template and sends in its data phases: templateSize + 2 bytes,
    // or on a PLX model the templateSize bytes alone (the host files 2 bytes more, which never
    // reach the module).
    int RecordSize() const { return plx ? templateSize : templateSize + 2; }
};

// The name as the module reports it: at most 14 bytes, up to the first zero byte.
std::string ReportedName(const std::string& deviceName);

// The model of a device name, by the same rows the host applies to the reported name.
ModelInfo LookupModel(const std::string& deviceName);

// The models a simulated module is started as (sim:MODEL, --model), named as the host shows
// them (KT17 also by its device name), in any case. A device name of one's own is given as
// such, never taken for a model.
struct NamedModel
{
    std::string name;       // as listed: "KT41"
    std::string deviceName; // what a module of the model reports
};
// The model called name, in any case; none for any other name.
std::optional<NamedModel> FindNamedModel(const std::string& name);
// The models' names for a message: "KT06, KT17, ...".
std::string ModelNames();

} // namespace sim
