/*
 * Maps device names to simulated model properties, and the names a user gives to device names.
 * ReportedName trims a name to what the module would report. LookupModel tests that trimmed name
 * by substring in a fixed order, so the first matching row decides. FindNamedModel and ModelNames
 * both walk kModelNames: the first resolves a user's name in any case, the second lists the
 * choices.
 */
#include "sim/Model.h"

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

struct ModelName
{
    const char* name;
    const char* deviceName;
};

// A model the host shows under another name than its device name's (KT17 is shown as KT22)
// is named both ways.
constexpr ModelName kModelNames[] = {
    {"KT06", "KT06"},         {"KT17", "KT17"},       {"KT22", "KT17"},     {"KT41", "KT41"},
    {"KT63", "VRX48-LMT-7Q"}, {"KT63A", "4087_B516"}, {"PLX290", "PLX290"}, {"PLX340T", "PLX340T"},
};

bool SameIgnoringCase(const std::string& a, const char* b)
{
    const std::string other = b;
    // Sizes are compared first, so std::equal never reads past the shorter string.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string ReportedName(const std::string& deviceName)
{
    // Example: a 20-byte name keeps its first 14 bytes, and "KT41\0xyz" becomes "KT41".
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
    // Rows are tested in order by substring, so a name that contains "KT41" anywhere takes this
    // row even if it also contains another row's key.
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

std::optional<NamedModel> FindNamedModel(const std::string& name)
{
    for (const ModelName& model : kModelNames)
        if (SameIgnoringCase(name, model.name))
            return NamedModel{model.name, model.deviceName};
    return std::nullopt;
}

std::string ModelNames()
{
    std::string names;
    for (const ModelName& model : kModelNames)
        names += (names.empty() ? "" : ", ") + std::string(model.name);
    return names;
}

} // namespace sim
