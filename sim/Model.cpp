#include "sim/Model.h"

namespace sim {

std::string ReportedName(const std::string& deviceName)
{
    std::string name = deviceName.substr(0, DEVICE_NAME_BYTES);
    const auto zero = name.find('\0');
    if (zero != std::string::npos)
        name.resize(zero);
    return name;
}

ModelInfo LookupModel(const std::string& deviceName)
{
    const std::string name = ReportedName(deviceName);
    auto has = [&](const char* key) { return name.find(key) != std::string::npos; };
    if (has("KT41"))
        return {810, 500, false};
    if (has("KT06") || has("KT17") || has("VRX48-LMT-7Q") || has("4087_B516"))
        return {496, 3000, false};
    if (has("PLX340T") || name == "QW NB raTD47 5")
        return {19968, 100, true};
    if (has("PLX290"))
        return {10080, 100, true};
    return {496, 100, false};
}

} // namespace sim
