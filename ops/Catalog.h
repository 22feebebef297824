// The command table: one row per command the host sends, with everything known of it. The 37
// rows of the command list come first, in the window's order; then the codes outside the list
// (the connect test, the LED, FP CANCEL). A row gives the command's code, its text id, the name
// the command line knows it by (its English list text in lower case, words joined by '-',
// written as a command: get-fw-version, enter-standby-mode), the kind of parameter it takes
// with the panel's checks of that parameter, how the host waits for it, which inputs the
// window's panel offers for it, how the window lays out its answer, the words of its answer,
// the facts it states by name for scripts, the models the host refuses it for, and for the
// command line the sub-command that runs it instead of send and the question it asks first.
// Adding a command is one row here (and what the simulated module does with it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Commands.h"

struct ModuleSession;

namespace ops {

struct Answer;
struct AnswerField;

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

// What a kind of parameter is: its range, the panel's warnings and the command line's words.
struct ParamRule
{
    ParamKind kind;
    const char* szUsage;    // the command line's placeholder after the name: "SLOT", "1-5", "FILE"
    std::size_t nValues;    // the words it takes on the command line
    bool bPanelValue;       // a value of the panel's box or list (which an empty word leaves empty)
    int nMin, nMax;         // the range; nMax 0: the model's highest template number
    int nMissingId;         // the panel's warning for an empty box (its %d: nMax); 0: as nWarningId
    int nWarningId;         // the panel's warning for a value out of range (its %d: nMax)
    int nOutOfRangeId;      // the command line's ("slot %s is out of range 1-%d"); 0: none
};
const ParamRule& RuleOf(ParamKind kind);

// The answers that follow the command's first one.
enum class FurtherAnswers
{
    None,
    AfterRelease,  // after "release your finger" the verdict (Verify, Identify, Enroll One Time)
    Progress,      // progress prompts; after a bad-quality image the module captures again
    UntilEnded,    // Identify Free: verdicts until one of the results that end it
    AfterDownload, // after "downloaded" the verdict on the finger
};

// What the command exchanges beyond its command packet and answers, and so the procedure that
// runs it (the window and the command line choose it by this column).
enum class DataPhase
{
    None,             // none: ops::RunCommand
    ReadTemplate,     // a slot's template record comes back: ops::ReadTemplate
    WriteTemplate,    // a template record goes out into a slot: ops::WriteTemplate
    EnrollData,       // the record enrolled into RAM comes back: ops::GetEnrollData
    FeatureData,      // the captured finger's record comes back: ops::GetFeatureData
    VerifyFeature,    // a record goes out, the finger is verified: ops::VerifyDownloadedFeature
    IdentifyFeatures, // two go out, the finger is identified: ops::IdentifyDownloadedFeature
    Image,            // the fingerprint image comes back: ops::UpImage
    UploadAll,        // no packet of its own: every template into a folder (ops::UploadAll)
    DownloadAll,      // no packet of its own: a folder's templates into slots (ops::DownloadAll)
};

// A whole transfer the host runs of its own, which the module never answers as one command.
constexpr bool IsHostProcedure(DataPhase phase)
{
    return phase == DataPhase::UploadAll || phase == DataPhase::DownloadAll;
}

// The inputs the window's panel offers for the row (beside its label, see nParamLabelId).
enum class PanelInputs
{
    None,              // the parameter box cleared and disabled
    TypedParam,        // the parameter box, open
    SlotAndSaveFile,   // the parameter box open, the "Save..." path waiting for the answer
    OpenFileThenSlot,  // the "Open..." path open; the parameter box once a file is chosen
    BaudList,          // the baud rate list instead of the box
    OperationModeList, // the operation mode list instead of the box
    SaveFile,          // the "Save..." path, waiting for the answer; the box cleared, disabled
    OpenFile,          // the "Open..." path; the box cleared, disabled
    TwoOpenFiles,      // both "Open..." paths; the box cleared, disabled
    SaveFolder,        // the folder to save into; the box as the previous row left it
    OpenFolder,        // the folder to read from; the box as the previous row left it
    NotListed,         // a code outside the command list
};

// How the window lays out the answer in its result box and which controls it gives back.
enum class AnswerDisplay
{
    Finger,            // progress prompts and the finger verdicts
    Setting,           // a beep, the text and the 24-byte answer
    ReceivedRecord,    // a template record to save
    SentRecord,        // Write Template's verdict
    VerifiedRecord,    // Verify Downloaded Feature's verdict
    IdentifiedRecords, // Identify Downloaded Feature's "downloaded" and verdict
    Image,             // the image viewer
    FieldsOnly,        // only the four answer fields (the LED)
};

// The models the host refuses a command for before anything is sent.
enum class ModelsLacking
{
    None,
    LargeTemplate, // the PLX models (ModuleSession::IsPlx)
};

// The words of an answer the module gave (done or refused), from the string table in UTF-8.
using Describer = std::string (*)(const Answer&);
// The facts an answer the module gave states, by name (FieldNamers.h).
using FieldNamer = std::vector<AnswerField> (*)(const Answer&);

struct CatalogRow
{
    int nStringId;           // the list text; 0 for a code outside the list
    std::uint16_t wCode;
    const char* szName;      // the command line's name
    ParamKind param;
    bool bSlotFirst;         // a template number comes before its file (Read / Write Template)
    WaitClass wait;          // how long the host waits for its answers
    FurtherAnswers further;
    DataPhase phase;
    PanelInputs panel;
    int nParamLabelId;       // the parameter box's label; 0 for none
    AnswerDisplay display;
    Describer describe;      // nullptr only for the host procedures, which the module never answers
    FieldNamer fields;       // never nullptr
    ModelsLacking lackedBy;
    // The command line's own sub-command for it, as written ("backup DIR"), which send points
    // to instead of running it; nullptr when send runs it.
    const char* szSubcommand = nullptr;
    // The command line's question before it is sent while the module holds templates (its %d:
    // how many), which --yes answers; 0 for none.
    int nQuestionId = 0;
};

constexpr int CATALOG_ROWS = 37;
extern const CatalogRow g_Catalog[CATALOG_ROWS];

// The codes the host sends outside the command list: the connect test, the LED, FP CANCEL.
constexpr int UNLISTED_ROWS = 3;
extern const CatalogRow g_UnlistedCommands[UNLISTED_ROWS];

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
// The command list's row of a command code; nullptr when none.
const CatalogRow* CatalogRowOfCode(std::uint16_t code);
// The row of any code the host sends, in the list or not; nullptr when none.
const CatalogRow* CommandRowOfCode(std::uint16_t code);
// True when the session's model lacks row's command (the host refuses it unsent).
bool ModelLacks(const ModuleSession& session, const CatalogRow& row);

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
