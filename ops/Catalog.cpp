#include "ops/Catalog.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "ops/Command.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace ops {

const CatalogRow g_Catalog[CATALOG_ROWS] = {
    {IDS_CMD_VERIFY, CMD_VERIFY, "verify", ParamKind::TemplateNo},
    {IDS_CMD_IDENTIFY, CMD_IDENTIFY, "identify", ParamKind::None},
    {IDS_CMD_IDENTIFY_FREE, CMD_IDENTIFY_FREE, "identify-free", ParamKind::None},
    {IDS_CMD_ENROLL, CMD_ENROLL, "enroll", ParamKind::TemplateNo},
    {IDS_CMD_ENROLL_ONE_TIME, CMD_ENROLL_ONE_TIME, "enroll-one-time", ParamKind::TemplateNo},
    {IDS_CMD_CHANGE_TEMPLATE, CMD_CHANGE_TEMPLATE, "change-template", ParamKind::TemplateNo},
    {IDS_CMD_CLEAR_TEMPLATE, CMD_CLEAR_TEMPLATE, "clear-template", ParamKind::TemplateNo},
    {IDS_CMD_CLEAR_ALL_TEMPLATE, CMD_CLEAR_ALL_TEMPLATE, "clear-all-templates", ParamKind::None},
    {IDS_CMD_GET_EMPTY_ID, CMD_GET_EMPTY_ID, "get-empty-id", ParamKind::None},
    {IDS_CMD_GET_ENROLL_COUNT, CMD_GET_ENROLL_COUNT, "get-enroll-count", ParamKind::None},
    {IDS_CMD_GET_TEMPLATE_STATUS, CMD_GET_TEMPLATE_STATUS,
     "get-template-status", ParamKind::TemplateNo},
    {IDS_CMD_GET_BROKEN_TEMPLATE, CMD_GET_BROKEN_TEMPLATE, "get-broken-template", ParamKind::None},
    {IDS_CMD_READ_TEMPLATE, CMD_READ_TEMPLATE, "read-template", ParamKind::SaveFile},
    {IDS_CMD_WRITE_TEMPLATE, CMD_WRITE_TEMPLATE, "write-template", ParamKind::TemplateFile},
    {IDS_CMD_SET_SECURITY_LEVEL, CMD_SET_SECURITY_LEVEL,
     "set-security-level", ParamKind::SecurityLevel},
    {IDS_CMD_GET_SECURITY_LEVEL, CMD_GET_SECURITY_LEVEL, "get-security-level", ParamKind::None},
    {IDS_CMD_SET_FINGER_TIME_OUT, CMD_SET_FINGER_TIME_OUT,
     "set-finger-timeout", ParamKind::FingerTimeOut},
    {IDS_CMD_GET_FINGER_TIME_OUT, CMD_GET_FINGER_TIME_OUT, "get-finger-timeout", ParamKind::None},
    {IDS_CMD_SET_DEVICE_ID, CMD_SET_DEVICE_ID, "set-device-id", ParamKind::DeviceId},
    {IDS_CMD_GET_DEVICE_ID, CMD_GET_DEVICE_ID, "get-device-id", ParamKind::None},
    {IDS_CMD_GET_FW_VERSION, CMD_GET_FW_VERSION, "get-fw-version", ParamKind::None},
    {IDS_CMD_FINGER_DETECT, CMD_FINGER_DETECT, "finger-detect", ParamKind::None},
    {IDS_CMD_SET_BAUDRATE, CMD_SET_BAUDRATE, "set-baud-rate", ParamKind::BaudRate},
    {IDS_CMD_SET_DUPLICATION_CHECK, CMD_SET_DUPLICATION_CHECK,
     "set-duplication-check", ParamKind::DuplicationCheck},
    {IDS_CMD_GET_DUPLICATION_CHECK, CMD_GET_DUPLICATION_CHECK,
     "get-duplication-check", ParamKind::None},
    {IDS_CMD_ENTER_STANDBY_MODE, CMD_ENTER_STANDBY_MODE, "enter-standby-mode", ParamKind::None},
    {IDS_CMD_ENROLL_AND_STORE_IN_RAM, CMD_ENROLL_AND_STORE_IN_RAM,
     "enroll-and-store-in-ram", ParamKind::None},
    {IDS_CMD_GET_ENROLL_DATA, CMD_GET_ENROLL_DATA, "get-enroll-data", ParamKind::SaveFile},
    {IDS_CMD_GET_FEATURE_DATA, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP,
     "get-feature-data-of-captured-fp", ParamKind::SaveFile},
    {IDS_CMD_VERIFY_DOWNLOADED_FEATURE, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
     "verify-downloaded-feature-with-captured-fp", ParamKind::TemplateFile},
    {IDS_CMD_IDENTIFY_DOWNLOADED_FEATURE, CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
     "identify-downloaded-feature-with-captured-fp", ParamKind::TwoTemplateFiles},
    {IDS_CMD_GET_DEVICE_NAME, CMD_GET_DEVICE_NAME, "get-device-name", ParamKind::None},
    {IDS_CMD_SET_OPERATION_MODE, CMD_SET_OPERATION_MODE,
     "set-operation-mode", ParamKind::OperationMode},
    {IDS_CMD_GET_OPERATION_MODE, CMD_GET_OPERATION_MODE, "get-operation-mode", ParamKind::None},
    {IDS_CMD_UP_IMAGE, CMD_UP_IMAGE, "up-image", ParamKind::Image},
    {IDS_CMD_UPLOAD_ALL_TEMPLATES, HOST_UPLOAD_ALL_TEMPLATES,
     "upload-all-templates", ParamKind::Folder},
    {IDS_CMD_DOWNLOAD_ALL_TEMPLATES, HOST_DOWNLOAD_ALL_TEMPLATES,
     "download-all-templates", ParamKind::Folder},
};

namespace {

constexpr int kMaxSecurityLevel = 5;

bool ParseCode(const std::string& text, long* code)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    *code = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

} // namespace

const CatalogRow* CatalogRowOfCode(std::uint16_t code)
{
    for (const CatalogRow& row : g_Catalog)
        if (row.wCode == code)
            return &row;
    return nullptr;
}

const CatalogAlias g_CatalogAliases[CATALOG_ALIASES] = {
    {"clear-all-template", CMD_CLEAR_ALL_TEMPLATE},
    {"set-finger-time-out", CMD_SET_FINGER_TIME_OUT},
    {"get-finger-time-out", CMD_GET_FINGER_TIME_OUT},
    {"get-f-w-version", CMD_GET_FW_VERSION},
    {"set-baudrate", CMD_SET_BAUDRATE},
    {"entering-standby-mode", CMD_ENTER_STANDBY_MODE},
};

const CatalogRow* FindCatalogRow(const std::string& nameOrCode)
{
    for (const CatalogRow& row : g_Catalog)
        if (nameOrCode == row.szName)
            return &row;
    for (const CatalogAlias& alias : g_CatalogAliases)
        if (nameOrCode == alias.szName)
            return CatalogRowOfCode(alias.wCode);
    long code = 0;
    if (ParseCode(nameOrCode, &code) && code >= 0 && code <= 0xFFFF)
        return CatalogRowOfCode(static_cast<std::uint16_t>(code));
    return nullptr;
}

int AtoiSaturated(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

std::optional<ParamWarning> CheckParam(const ModuleSession& session, ParamKind kind,
                                       const std::string& text, std::vector<std::uint8_t>* bytes)
{
    bytes->clear();
    switch (kind) {
    case ParamKind::TemplateNo: {
        const int max = session.nMaxTemplateNo;
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
            return ParamWarning{IDS_TEMPLATE_NO_MISSING, max};
        const int n = text.size() > 4 ? 0 : AtoiSaturated(text);
        if (n < 1 || n > max)
            return ParamWarning{IDS_TEMPLATE_NO_AGAIN, max};
        *bytes = WordParam(n);
        return std::nullopt;
    }
    case ParamKind::SecurityLevel:
        if (text.empty())
            return ParamWarning{IDS_SECURITY_LEVEL_MISSING, kMaxSecurityLevel};
        if (text.size() > 1 || text[0] < '1' || text[0] > '5')
            return ParamWarning{IDS_SECURITY_LEVEL_AGAIN, kMaxSecurityLevel};
        *bytes = WordParam(text[0] - '0');
        return std::nullopt;
    case ParamKind::FingerTimeOut: {
        const int seconds = AtoiSaturated(text);
        if (seconds < 0 || seconds > 60)
            return ParamWarning{IDS_TIME_OUT_RANGE, 0};
        *bytes = WordParam(seconds);
        return std::nullopt;
    }
    case ParamKind::DeviceId: {
        const int id = AtoiSaturated(text);
        if (id < 1 || id > 254)
            return ParamWarning{IDS_DEVICE_ID_RANGE, 0};
        *bytes = WordParam(id);
        return std::nullopt;
    }
    case ParamKind::BaudRate: {
        // The list offers the first seven rates; the module takes the row + 1.
        const int rate = AtoiSaturated(text);
        for (int row = 0; row < BAUD_RATE_COUNT - 1; ++row) {
            if (static_cast<int>(g_BaudRateTable[row]) == rate) {
                *bytes = WordParam(row + 1);
                return std::nullopt;
            }
        }
        return ParamWarning{0, 0};
    }
    case ParamKind::DuplicationCheck:
        if (text != "0" && text != "1")
            return ParamWarning{IDS_ONE_OR_ZERO, 0};
        *bytes = WordParam(text == "1" ? 1 : 0);
        return std::nullopt;
    case ParamKind::OperationMode: {
        const int mode = AtoiSaturated(text);
        if (text.size() != 1 || mode < 1 || mode > 2)
            return ParamWarning{IDS_OPERATION_MODE_INVALID, 0};
        *bytes = WordParam(mode);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace ops
