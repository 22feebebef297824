/*
 * Holds the command table and its lookups. g_Catalog lists the window's commands in order,
 * g_UnlistedCommands the codes sent outside the list, and the window and the command line read
 * each CatalogRow's columns to choose inputs, waits, procedures and answer words. Compile-time
 * checks require every module-answered row to have a describer, every row to have a field namer,
 * and every code to appear in one row only. FindCatalogRow resolves a command-line word by name,
 * then by an accepted older name, then as a number, and only ever to a row of the list. CheckParam
 * uses kParamRules, indexed by ParamKind, to turn the panel's typed text into the command's 16-bit
 * parameter or into the warning to show.
 */
#include "ops/Catalog.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "ops/Command.h"
#include "ops/Describers.h"
#include "ops/FieldNamers.h"
#include "protocol/Commands.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// Shorter names for the table's columns.
using P = ParamKind;
using W = WaitClass;
using F = FurtherAnswers;
using D = DataPhase;
using In = PanelInputs;
using Show = AnswerDisplay;
// ModelLacks refuses nothing for rows carrying this value.
constexpr ModelsLacking kAll = ModelsLacking::None;
// ModelLacks refuses rows carrying this value, unsent, when the session's IsPlx is true.
constexpr ModelsLacking kNotPlx = ModelsLacking::LargeTemplate;
constexpr bool kSlot = true; // a template number before the file

} // namespace

// Columns: text id, code, command-line name, parameter, slot before the file, wait, further
// answers, data phase, panel inputs, parameter label, answer display, describer, field namer,
// models that lack it; then, where they apply, the command line's own sub-command for the row
// and its question before sending it.
constexpr CatalogRow g_Catalog[CATALOG_ROWS] = {
    {IDS_CMD_VERIFY, CMD_VERIFY, "verify", P::TemplateNo, false, W::Finger, F::AfterRelease,
     D::None, In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Finger, DescribeFinger,
     MatchedSlotFields, kAll},
    {IDS_CMD_IDENTIFY, CMD_IDENTIFY, "identify", P::None, false, W::Finger, F::AfterRelease,
     D::None, In::None, 0, Show::Finger, DescribeFinger, MatchedSlotFields, kAll},
    {IDS_CMD_IDENTIFY_FREE, CMD_IDENTIFY_FREE, "identify-free", P::None, false, W::Finger,
     F::UntilEnded, D::None, In::None, 0, Show::Finger, DescribeFinger, MatchedSlotFields, kAll},
    {IDS_CMD_ENROLL, CMD_ENROLL, "enroll", P::TemplateNo, false, W::Finger, F::Progress, D::None,
     In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Finger, DescribeFinger, SlotFields, kAll},
    {IDS_CMD_ENROLL_ONE_TIME, CMD_ENROLL_ONE_TIME, "enroll-one-time", P::TemplateNo, false,
     W::Finger, F::AfterRelease, D::None, In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Finger,
     DescribeFinger, SlotFields, kAll},
    {IDS_CMD_CHANGE_TEMPLATE, CMD_CHANGE_TEMPLATE, "change-template", P::TemplateNo, false,
     W::Finger, F::Progress, D::None, In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Finger,
     DescribeFinger, SlotFields, kAll},
    {IDS_CMD_CLEAR_TEMPLATE, CMD_CLEAR_TEMPLATE, "clear-template", P::TemplateNo, false,
     W::Standard, F::None, D::None, In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Setting,
     DescribeSlot, SlotFields, kAll},
    {IDS_CMD_CLEAR_ALL_TEMPLATE, CMD_CLEAR_ALL_TEMPLATE, "clear-all-templates", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeClearedCount,
     ClearedCountFields, kAll, nullptr, IDS_CLEAR_ALL_QUESTION},
    {IDS_CMD_GET_EMPTY_ID, CMD_GET_EMPTY_ID, "get-empty-id", P::None, false, W::Standard, F::None,
     D::None, In::None, 0, Show::Setting, DescribeEmptyId, EmptyIdFields, kAll},
    {IDS_CMD_GET_ENROLL_COUNT, CMD_GET_ENROLL_COUNT, "get-enroll-count", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeEnrollCount,
     EnrollCountFields, kAll},
    {IDS_CMD_GET_TEMPLATE_STATUS, CMD_GET_TEMPLATE_STATUS, "get-template-status", P::TemplateNo,
     false, W::Standard, F::None, D::None, In::TypedParam, IDS_PARAM_TEMPLATE_NO, Show::Setting,
     DescribeTemplateStatus, TemplateStatusFields, kAll},
    {IDS_CMD_GET_BROKEN_TEMPLATE, CMD_GET_BROKEN_TEMPLATE, "get-broken-template", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeBrokenTemplate,
     BrokenTemplateFields, kAll},
    {IDS_CMD_READ_TEMPLATE, CMD_READ_TEMPLATE, "read-template", P::SaveFile, kSlot, W::Standard,
     F::None, D::ReadTemplate, In::SlotAndSaveFile, IDS_PARAM_TEMPLATE_NO, Show::ReceivedRecord,
     DescribeSlot, SlotFields, kAll},
    {IDS_CMD_WRITE_TEMPLATE, CMD_WRITE_TEMPLATE, "write-template", P::TemplateFile, kSlot,
     W::Standard, F::None, D::WriteTemplate, In::OpenFileThenSlot, IDS_PARAM_TEMPLATE_NO,
     Show::SentRecord, DescribeWrittenSlot, SlotFields, kAll},
    {IDS_CMD_SET_SECURITY_LEVEL, CMD_SET_SECURITY_LEVEL, "set-security-level", P::SecurityLevel,
     false, W::Standard, F::None, D::None, In::TypedParam, IDS_PARAM_SECURITY_LEVEL, Show::Setting,
     DescribeSecurityLevel, SecurityLevelFields, kAll},
    {IDS_CMD_GET_SECURITY_LEVEL, CMD_GET_SECURITY_LEVEL, "get-security-level", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeSecurityLevel,
     SecurityLevelFields, kAll},
    {IDS_CMD_SET_FINGER_TIME_OUT, CMD_SET_FINGER_TIME_OUT, "set-finger-timeout", P::FingerTimeOut,
     false, W::Standard, F::None, D::None, In::TypedParam, IDS_PARAM_TIME_OUT, Show::Setting,
     DescribeFingerTimeOut, FingerTimeOutFields, kAll},
    {IDS_CMD_GET_FINGER_TIME_OUT, CMD_GET_FINGER_TIME_OUT, "get-finger-timeout", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeFingerTimeOut,
     FingerTimeOutFields, kAll},
    {IDS_CMD_SET_DEVICE_ID, CMD_SET_DEVICE_ID, "set-device-id", P::DeviceId, false, W::Standard,
     F::None, D::None, In::TypedParam, IDS_PARAM_DEVICE_ID, Show::Setting, DescribeDeviceId,
     DeviceIdFields, kAll},
    {IDS_CMD_GET_DEVICE_ID, CMD_GET_DEVICE_ID, "get-device-id", P::None, false, W::Standard,
     F::None, D::None, In::None, 0, Show::Setting, DescribeDeviceId, DeviceIdFields, kAll},
    {IDS_CMD_GET_FW_VERSION, CMD_GET_FW_VERSION, "get-fw-version", P::None, false, W::Standard,
     F::None, D::None, In::None, 0, Show::Setting, DescribeFwVersion, FwVersionFields, kAll},
    {IDS_CMD_FINGER_DETECT, CMD_FINGER_DETECT, "finger-detect", P::None, false, W::Finger, F::None,
     D::None, In::None, 0, Show::Setting, DescribeFingerDetect, FingerDetectFields, kAll},
    {IDS_CMD_SET_BAUDRATE, CMD_SET_BAUDRATE, "set-baud-rate", P::BaudRate, false, W::Standard,
     F::None, D::None, In::BaudList, IDS_PARAM_BAUD_RATE, Show::Setting, DescribeBaudRate,
     BaudRateFields, kAll},
    {IDS_CMD_SET_DUPLICATION_CHECK, CMD_SET_DUPLICATION_CHECK, "set-duplication-check",
     P::DuplicationCheck, false, W::Standard, F::None, D::None, In::TypedParam, IDS_PARAM_ON_OFF,
     Show::Setting, DescribeDuplicationCheck, DuplicationCheckFields, kAll},
    {IDS_CMD_GET_DUPLICATION_CHECK, CMD_GET_DUPLICATION_CHECK, "get-duplication-check", P::None,
     false, W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeDuplicationCheck,
     DuplicationCheckFields, kAll},
    {IDS_CMD_ENTER_STANDBY_MODE, CMD_ENTER_STANDBY_MODE, "enter-standby-mode", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeDone, NoFields, kAll},
    {IDS_CMD_ENROLL_AND_STORE_IN_RAM, CMD_ENROLL_AND_STORE_IN_RAM, "enroll-and-store-in-ram",
     P::None, false, W::Finger, F::Progress, D::None, In::None, 0, Show::Finger, DescribeFinger,
     NoFields, kAll},
    {IDS_CMD_GET_ENROLL_DATA, CMD_GET_ENROLL_DATA, "get-enroll-data", P::SaveFile, false,
     W::Standard, F::None, D::EnrollData, In::SaveFile, 0, Show::ReceivedRecord, DescribeDone,
     NoFields, kAll},
    {IDS_CMD_GET_FEATURE_DATA, CMD_GET_FEATURE_DATA_OF_CAPTURED_FP,
     "get-feature-data-of-captured-fp", P::SaveFile, false, W::Finger, F::None, D::FeatureData,
     In::SaveFile, 0, Show::ReceivedRecord, DescribeDone, NoFields, kAll},
    {IDS_CMD_VERIFY_DOWNLOADED_FEATURE, CMD_VERIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
     "verify-downloaded-feature-with-captured-fp", P::TemplateFile, false, W::Finger, F::None,
     D::VerifyFeature, In::OpenFile, 0, Show::VerifiedRecord, DescribeVerifiedRecord, MatchedFields,
     kNotPlx},
    {IDS_CMD_IDENTIFY_DOWNLOADED_FEATURE, CMD_IDENTIFY_DOWNLOADED_FEATURE_WITH_CAPTURED_FP,
     "identify-downloaded-feature-with-captured-fp", P::TwoTemplateFiles, false, W::Finger,
     F::AfterDownload, D::IdentifyFeatures, In::TwoOpenFiles, 0, Show::IdentifiedRecords,
     DescribeIdentifiedRecords, IdentifiedRecordsFields, kNotPlx},
    {IDS_CMD_GET_DEVICE_NAME, CMD_GET_DEVICE_NAME, "get-device-name", P::None, false, W::Standard,
     F::None, D::None, In::None, 0, Show::Setting, DescribeDeviceName, DeviceNameFields, kAll},
    {IDS_CMD_SET_OPERATION_MODE, CMD_SET_OPERATION_MODE, "set-operation-mode", P::OperationMode,
     false, W::Standard, F::None, D::None, In::OperationModeList, IDS_PARAM_OPERATION_MODE,
     Show::Setting, DescribeOperationMode, OperationModeFields, kAll},
    {IDS_CMD_GET_OPERATION_MODE, CMD_GET_OPERATION_MODE, "get-operation-mode", P::None, false,
     W::Standard, F::None, D::None, In::None, 0, Show::Setting, DescribeOperationMode,
     OperationModeFields, kAll},
    {IDS_CMD_UP_IMAGE, CMD_UP_IMAGE, "up-image", P::Image, false, W::Standard, F::None, D::Image,
     In::None, 0, Show::Image, DescribeImage, NoFields, kAll, "image FILE.png|FILE.bmp"},
    {IDS_CMD_UPLOAD_ALL_TEMPLATES, HOST_UPLOAD_ALL_TEMPLATES, "upload-all-templates", P::Folder,
     false, W::Standard, F::None, D::UploadAll, In::SaveFolder, 0, Show::FieldsOnly, nullptr,
     NoFields, kAll, "backup DIR"},
    {IDS_CMD_DOWNLOAD_ALL_TEMPLATES, HOST_DOWNLOAD_ALL_TEMPLATES, "download-all-templates",
     P::Folder, false, W::Standard, F::None, D::DownloadAll, In::OpenFolder, 0, Show::FieldsOnly,
     nullptr, NoFields, kAll, "restore DIR"},
};

// nStringId 0 and PanelInputs::NotListed keep these rows out of the window's list. FindCatalogRow
// never returns them, so only CommandRowOfCode reaches them.
constexpr CatalogRow g_UnlistedCommands[UNLISTED_ROWS] = {
    {0, CMD_TEST_CONNECTION, "test-connection", P::None, false, W::Connect, F::None, D::None,
     In::NotListed, 0, Show::FieldsOnly, DescribeDone, NoFields, kAll},
    {0, CMD_SLED_CONTROL, "sled-control", P::None, false, W::Standard, F::None, D::None,
     In::NotListed, 0, Show::FieldsOnly, DescribeDone, NoFields, kAll},
    // The answer of a data phase abandoned by FP CANCEL.
    {0, CMD_FP_CANCEL, "fp-cancel", P::None, false, W::Standard, F::None, D::None, In::NotListed, 0,
     Show::Setting, DescribeCancel, NoFields, kAll},
};

namespace {

// Every answer the module can give has its words: only the host procedures, which never reach
// the module, go without a describer.
template <std::size_t N>
constexpr bool EveryAnswerDescribed(const CatalogRow (&rows)[N])
{
    // A row fails the check when having a describer disagrees with its phase: a module-answered
    // row with nullptr, or an UploadAll/DownloadAll row with one. In g_Catalog only the last two
    // rows carry nullptr.
    for (const CatalogRow& row : rows)
        if ((row.describe == nullptr) != IsHostProcedure(row.phase))
            return false;
    return true;
}
static_assert(EveryAnswerDescribed(g_Catalog), "a command of the list has no describer");
static_assert(EveryAnswerDescribed(g_UnlistedCommands), "a command has no describer");

// Every row names its answer's facts (NoFields when there are none).
template <std::size_t N>
constexpr bool EveryAnswerNamed(const CatalogRow (&rows)[N])
{
    // A nullptr anywhere fails the build, which lets callers call row.fields without a check; rows
    // with nothing to name use NoFields.
    for (const CatalogRow& row : rows)
        if (row.fields == nullptr)
            return false;
    return true;
}
static_assert(EveryAnswerNamed(g_Catalog), "a command of the list has no field namer");
static_assert(EveryAnswerNamed(g_UnlistedCommands), "a command has no field namer");

// A code is in the table once.
constexpr bool CodesUnique()
{
    // Gathers the codes of both tables into one array, so a code shared between a listed and an
    // unlisted row is caught too. With 37 + 3 rows the pairwise loop makes 780 comparisons, all at
    // compile time.
    std::uint16_t codes[CATALOG_ROWS + UNLISTED_ROWS] = {};
    int n = 0;
    for (const CatalogRow& row : g_Catalog)
        codes[n++] = row.wCode;
    for (const CatalogRow& row : g_UnlistedCommands)
        codes[n++] = row.wCode;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (codes[i] == codes[j])
                return false;
    return true;
}
// Because each code is in one row, the order in which CommandRowOfCode searches the two tables
// never changes which row it finds.
static_assert(CodesUnique(), "a command code stands in two rows");

} // namespace


namespace {

// Reads the whole word with strtol's base 0: "296" is decimal, "0x128" hex, and a leading 0 octal
// ("010" is 8). The first character must be a digit, so signs and leading blanks are refused. Any
// trailing character leaves end pointing at it and fails the parse. On overflow strtol saturates
// to LONG_MAX, which the caller's range check then rejects.
bool ParseCode(const std::string& text, long* code)
{
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char* end = nullptr;
    *code = std::strtol(text.c_str(), &end, 0);
    return end && *end == '\0';
}

} // namespace

// Searches only the command list, in row order; a code of g_UnlistedCommands gives nullptr here.
const CatalogRow* CatalogRowOfCode(std::uint16_t code)
{
    for (const CatalogRow& row : g_Catalog)
        if (row.wCode == code)
            return &row;
    return nullptr;
}

// Tries the list first, then the unlisted codes, so FP CANCEL and the connect test also find their
// rows here.
const CatalogRow* CommandRowOfCode(std::uint16_t code)
{
    if (const CatalogRow* row = CatalogRowOfCode(code))
        return row;
    for (const CatalogRow& row : g_UnlistedCommands)
        if (row.wCode == code)
            return &row;
    return nullptr;
}

bool ModelLacks(const ModuleSession& session, const CatalogRow& row)
{
    // Only the LargeTemplate value is checked against the session's model; rows marked kAll are
    // never refused.
    return row.lackedBy == ModelsLacking::LargeTemplate && session.IsPlx();
}

// Each alias names a code that stands in g_Catalog, so FindCatalogRow's lookup through
// CatalogRowOfCode finds a row for all six.
const CatalogAlias g_CatalogAliases[CATALOG_ALIASES] = {
    {"clear-all-template", CMD_CLEAR_ALL_TEMPLATE},
    {"set-finger-time-out", CMD_SET_FINGER_TIME_OUT},
    {"get-finger-time-out", CMD_GET_FINGER_TIME_OUT},
    {"get-f-w-version", CMD_GET_FW_VERSION},
    {"set-baudrate", CMD_SET_BAUDRATE},
    {"entering-standby-mode", CMD_ENTER_STANDBY_MODE},
};

// Tries an exact name of the list, then an alias, then a number; names match exactly, so case and
// dashes must be as written. A numeric word naming an unlisted code still gives nullptr, because
// the number goes through CatalogRowOfCode.
const CatalogRow* FindCatalogRow(const std::string& nameOrCode)
{
    for (const CatalogRow& row : g_Catalog)
        if (nameOrCode == row.szName)
            return &row;
    for (const CatalogAlias& alias : g_CatalogAliases)
        if (nameOrCode == alias.szName)
            return CatalogRowOfCode(alias.wCode);
    long code = 0;
    // The range is checked before the cast, so "65536" or a strtol overflow gives nullptr instead
    // of wrapping round to another code.
    if (ParseCode(nameOrCode, &code) && code >= 0 && code <= 0xFFFF)
        return CatalogRowOfCode(static_cast<std::uint16_t>(code));
    return nullptr;
}

// Leading blanks, one optional sign, then digits up to the first non-digit; anything after is
// ignored. Examples: "  -7" gives -7, "12abc" 12, "" and "abc" 0, "99999999999" INT_MAX.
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
        // Holding the running value at INT_MAX + 1 keeps it from overflowing long long however
        // many digits follow. It also lets a minus sign still reach INT_MIN: "-2147483648" gives
        // exactly INT_MIN, while "2147483648" clamps to INT_MAX below.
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

namespace {

// Indexed by ParamKind, which RulesInOrder checks. For TemplateNo, nMax 0 means CheckParam reads
// session.nMaxTemplateNo instead. FingerTimeOut and DeviceId have nMissingId 0 because CheckParam
// never reads it for them. Kinds without a panel value leave every number at 0 and get no bytes.
constexpr ParamRule kParamRules[] = {
    {ParamKind::None, "", 0, false, 0, 0, 0, 0, 0},
    {ParamKind::TemplateNo, "SLOT", 1, true, 1, 0, IDS_TEMPLATE_NO_MISSING, IDS_TEMPLATE_NO_AGAIN,
     IDS_SLOT_OUT_OF_RANGE},
    {ParamKind::SecurityLevel, "1-5", 1, true, 1, 5, IDS_SECURITY_LEVEL_MISSING,
     IDS_SECURITY_LEVEL_AGAIN, IDS_LEVEL_OUT_OF_RANGE},
    {ParamKind::FingerTimeOut, "0-60", 1, true, 0, 60, 0, IDS_TIME_OUT_RANGE,
     IDS_TIME_OUT_OUT_OF_RANGE},
    {ParamKind::DeviceId, "1-254", 1, true, 1, 254, 0, IDS_DEVICE_ID_RANGE,
     IDS_DEVICE_ID_OUT_OF_RANGE},
    // One of the module's rates; the window's list offers nothing else, so no warning.
    {ParamKind::BaudRate, "RATE", 1, true, int(g_BaudRateTable[0]),
     int(g_BaudRateTable[MODULE_BAUD_RATE_COUNT - 1]), 0, 0, IDS_INVALID_BAUD_RATE},
    {ParamKind::DuplicationCheck, "1|0", 1, true, 0, 1, 0, IDS_ONE_OR_ZERO, IDS_DUPLICATION_VALUE},
    {ParamKind::OperationMode, "1|2", 1, true, 1, 2, 0, IDS_OPERATION_MODE_INVALID,
     IDS_OPERATION_MODE_VALUE},
    {ParamKind::TemplateFile, "FILE", 1, false, 0, 0, 0, 0, 0},
    {ParamKind::TwoTemplateFiles, "FILE FILE", 2, false, 0, 0, 0, 0, 0},
    {ParamKind::SaveFile, "FILE", 1, false, 0, 0, 0, 0, 0},
    {ParamKind::Image, "", 0, false, 0, 0, 0, 0, 0},
    {ParamKind::Folder, "", 0, false, 0, 0, 0, 0, 0},
};

// Every kind has its rule, at its own place.
constexpr bool RulesInOrder()
{
    // Each entry's kind must equal its index, and the count must reach Folder + 1. A new ParamKind
    // without a rule, or a rule out of place, therefore fails the build instead of RuleOf
    // returning another kind's rule.
    int i = 0;
    for (const ParamRule& rule : kParamRules)
        if (static_cast<int>(rule.kind) != i++)
            return false;
    return i == static_cast<int>(ParamKind::Folder) + 1;
}
static_assert(RulesInOrder(), "kParamRules must list every parameter kind in order");

// Pairs the kind's out-of-range warning with its %d argument: the callers pass a maximum where the
// text shows one and 0 where it has none.
std::optional<ParamWarning> OutOfRange(const ParamRule& rule, int max)
{
    return ParamWarning{rule.nWarningId, max};
}

// A number typed into the box: in range or the kind's warning.
std::optional<ParamWarning> CheckNumber(const ParamRule& rule, int value,
                                        std::vector<std::uint8_t>* bytes)
{
    // A value outside nMin..nMax gives the warning with argument 0. Bytes are written only in
    // range, so a failed check leaves them as CheckParam cleared them.
    if (value < rule.nMin || value > rule.nMax)
        return OutOfRange(rule, 0);
    *bytes = WordParam(value);
    return std::nullopt;
}

} // namespace

// Indexes the table directly, with no bounds check; RulesInOrder ensures every enumerator has its
// entry at that index.
const ParamRule& RuleOf(ParamKind kind)
{
    return kParamRules[static_cast<int>(kind)];
}

std::optional<ParamWarning> CheckParam(const ModuleSession& session, ParamKind kind,
                                       const std::string& text, std::vector<std::uint8_t>* bytes)
{
    // Clearing first means every warning, and every kind without a value, returns with no bytes.
    bytes->clear();
    const ParamRule& rule = RuleOf(kind);
    switch (kind) {
    case ParamKind::TemplateNo: {
        // The top of the range is the connected model's highest template number, not the rule's
        // nMax, which is 0 for this kind.
        const int max = session.nMaxTemplateNo;
        // A first character that is not a digit counts as missing: "" and " 5" both give
        // nMissingId with the model's maximum.
        if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0])))
            return ParamWarning{rule.nMissingId, max};
        // More than four characters is forced to 0, which is out of range: "00001" fails though
        // "0001" gives 1. AtoiSaturated drops trailing non-digits, so "12a" passes as 12 when 12
        // is in range.
        const int n = text.size() > 4 ? 0 : AtoiSaturated(text);
        if (n < rule.nMin || n > max)
            return OutOfRange(rule, max);
        *bytes = WordParam(n);
        return std::nullopt;
    }
    case ParamKind::SecurityLevel:
        // One digit, nothing else.
        if (text.empty())
            return ParamWarning{rule.nMissingId, rule.nMax};
        // Compares the character itself with '1'..'5': "3" passes, while "0", "6", "35" and "x"
        // give the warning with 5.
        if (text.size() > 1 || text[0] < '0' + rule.nMin || text[0] > '0' + rule.nMax)
            return OutOfRange(rule, rule.nMax);
        *bytes = WordParam(text[0] - '0');
        return std::nullopt;
    // Both kinds go through AtoiSaturated, so "30s" reads as 30, and an empty or non-numeric box
    // reads as 0. That 0 is a valid time-out but an out-of-range device id.
    case ParamKind::FingerTimeOut:
    case ParamKind::DeviceId:
        return CheckNumber(rule, AtoiSaturated(text), bytes);
    case ParamKind::BaudRate: {
        // One of the module's rates; the module takes the row + 1.
        const int rate = AtoiSaturated(text);
        // Only an exact rate of g_BaudRateTable passes, and its row number plus one is sent: the
        // first row's rate goes out as 1, the last as MODULE_BAUD_RATE_COUNT. Any other value,
        // empty included, gives the warning with 0.
        for (int row = 0; row < MODULE_BAUD_RATE_COUNT; ++row) {
            if (static_cast<int>(g_BaudRateTable[row]) == rate) {
                *bytes = WordParam(row + 1);
                return std::nullopt;
            }
        }
        return OutOfRange(rule, 0);
    }
    case ParamKind::DuplicationCheck:
        // Exactly "1" or "0".
        if (text != "0" && text != "1")
            return OutOfRange(rule, 0);
        // The text is already "0" or "1", so the range check always passes and only writes the
        // word 0 or 1.
        return CheckNumber(rule, text[0] - '0', bytes);
    case ParamKind::OperationMode:
        // Exactly one character is allowed, then read as a number: "1" and "2" pass, while "0",
        // "3" or a non-digit (read as 0) fail the 1..2 range.
        if (text.size() != 1)
            return OutOfRange(rule, 0);
        return CheckNumber(rule, AtoiSaturated(text), bytes);
    // None, the file kinds, Image and Folder carry no word, so they get no warning and keep the
    // cleared bytes.
    default:
        return std::nullopt;
    }
}

} // namespace ops
