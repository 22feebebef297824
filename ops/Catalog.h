// The command list: the 37 rows the window offers, each with its text id, command code, the
// name the command line knows it by (its English list text in lower case, words joined by '-',
// written as a command: get-fw-version, enter-standby-mode) and the kind of parameter it takes,
// with the command panel's checks of that parameter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ModuleSession;

namespace ops {

enum class ParamKind
{
    None,
    TemplateNo,       // 1 .. the model's highest template number
    SecurityLevel,    // one digit 1..5
    FingerTimeOut,    // 0..60 s
    DeviceId,         // 1..254
    BaudRate,         // a rate of the list (9600 .. 460800), sent as its row + 1
    DuplicationCheck, // "1" or "0"
    OperationMode,    // 1 access reader, 2 command
    TemplateFile,     // Write Template, Verify Downloaded Feature: a template file (and a slot)
    TwoTemplateFiles, // Identify Downloaded Feature
    SaveFile,         // Read Template, Get Enroll / Feature Data: where the record goes
    Image,            // Up Image
    Folder,           // Upload / Download All Templates
};

struct CatalogRow
{
    int nStringId;
    std::uint16_t wCode;
    const char* szName;
    ParamKind param;
};

constexpr int CATALOG_ROWS = 37;
extern const CatalogRow g_Catalog[CATALOG_ROWS];

// Names the command line knew rows by before, still accepted (scripts keep working).
struct CatalogAlias
{
    const char* szName;
    std::uint16_t wCode;
};
constexpr int CATALOG_ALIASES = 6;
extern const CatalogAlias g_CatalogAliases[CATALOG_ALIASES];

// The row of a name ("get-enroll-count"), an earlier name ("get-f-w-version") or a code
// ("0x128", "296"); nullptr when none.
const CatalogRow* FindCatalogRow(const std::string& nameOrCode);
// The row of a command code; nullptr when none.
const CatalogRow* CatalogRowOfCode(std::uint16_t code);

// The panel's check of a parameter typed for kind: on success the command's parameter bytes
// (a 16-bit word, little-endian; none for kinds without one) and no value; on failure the
// warning to show, as text id and its %d argument (0 when it has none).
struct ParamWarning
{
    int nStringId;
    int nArg;
};
std::optional<ParamWarning> CheckParam(const ModuleSession& session, ParamKind kind,
                                       const std::string& text, std::vector<std::uint8_t>* bytes);

// The parameter text as C atoi reads it: blanks, sign, leading digits; saturates.
int AtoiSaturated(const std::string& text);

} // namespace ops
