/*
 * Turns a caller's number into a command's parameter bytes, or into a UsageError, before any
 * packet is sent. Each check goes through ops::CheckParam with the value as decimal text, as the
 * command line would pass it. A rejected value is reported with the message for its kind, and the
 * slot message quotes the session's highest slot number.
 */
#include "ParamCheck.h"

#include <string>

#include "kelvane/error.hpp"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace kelvane::detail {

namespace {

// What a value of kind is, for "... needs a slot."
const char* ValueName(ops::ParamKind kind)
{
    switch (kind) {
    case ops::ParamKind::TemplateNo: return "a slot";
    case ops::ParamKind::SecurityLevel: return "a security level (1-5)";
    case ops::ParamKind::FingerTimeOut: return "a finger time-out (0-60 s)";
    case ops::ParamKind::DeviceId: return "a device ID (1-254)";
    case ops::ParamKind::BaudRate: return "a baud rate";
    case ops::ParamKind::DuplicationCheck: return "1 (on) or 0 (off)";
    case ops::ParamKind::OperationMode: return "1 (access reader) or 2 (command)";
    default: return "a value";
    }
}

// Builds the rejection text for value of kind. Only the slot message needs the session, to quote
// nMaxTemplateNo. Kinds without a message of their own get a generic sentence.
std::string OutOfRange(const ModuleSession& session, ops::ParamKind kind, const std::string& value)
{
    switch (kind) {
    case ops::ParamKind::TemplateNo:
        return ops::FormatStr(IDS_SLOT_OUT_OF_RANGE, value.c_str(), session.nMaxTemplateNo);
    case ops::ParamKind::SecurityLevel: return ops::FormatStr(IDS_LEVEL_OUT_OF_RANGE, value.c_str());
    case ops::ParamKind::FingerTimeOut: return ops::FormatStr(IDS_TIME_OUT_OUT_OF_RANGE, value.c_str());
    case ops::ParamKind::DeviceId: return ops::FormatStr(IDS_DEVICE_ID_OUT_OF_RANGE, value.c_str());
    case ops::ParamKind::BaudRate: return ops::FormatStr(IDS_INVALID_BAUD_RATE, value.c_str());
    case ops::ParamKind::DuplicationCheck: return ops::FormatStr(IDS_DUPLICATION_VALUE, value.c_str());
    case ops::ParamKind::OperationMode: return ops::FormatStr(IDS_OPERATION_MODE_VALUE, value.c_str());
    default: return value + " is not a value this command takes";
    }
}

} // namespace

std::vector<std::uint8_t> CommandParams(const ModuleSession& session, const ops::CatalogRow& row,
                                        std::optional<int> value)
{
    std::vector<std::uint8_t> bytes;
    if (row.param == ops::ParamKind::None) {
        if (value)
            throw UsageError(ops::FormatStr(IDS_TAKES_NO_VALUE, row.szName));
        return bytes;
    }
    if (!value)
        throw UsageError(ops::FormatStr(IDS_NEEDS_VALUES, row.szName, ValueName(row.param)));
    // A true result from CheckParam means the value was rejected. On success, bytes holds the
    // encoded parameter; for example, a security level of 3 reaches CheckParam as the text "3".
    const std::string text = std::to_string(*value);
    if (ops::CheckParam(session, row.param, text, &bytes))
        throw UsageError(OutOfRange(session, row.param, text));
    return bytes;
}

void CheckSlot(const ModuleSession& session, int slot)
{
    // The encoded bytes are discarded: only the range check matters here.
    std::vector<std::uint8_t> bytes;
    const std::string text = std::to_string(slot);
    if (ops::CheckParam(session, ops::ParamKind::TemplateNo, text, &bytes))
        throw UsageError(OutOfRange(session, ops::ParamKind::TemplateNo, text));
}

void CheckBaudRate(std::uint32_t baud)
{
    if (!IsModuleBaudRate(baud))
        throw UsageError(ops::FormatStr(IDS_INVALID_BAUD_RATE, std::to_string(baud).c_str()));
}

} // namespace kelvane::detail
