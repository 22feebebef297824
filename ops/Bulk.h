// The whole template database to and from a folder of numbered template files ("%04d.fpt"),
// as Upload All Templates and Download All Templates move it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/Answer.h"
#include "ops/Manifest.h" // IsNumberedFileName

struct ModuleSession;

namespace ops {

struct BulkStep
{
    int nTemplateNo = 0;      // the template just moved
    int nDone = 0;            // templates moved so far, this one included
    int nTotal = 0;           // templates to move in all
    std::uint64_t nBytes = 0; // template file bytes moved so far
    int nRead = 0;            // Upload All: templates read so far, saved or not
};
using BulkCallback = std::function<void(const BulkStep&)>;

// Optional hooks into the single steps of a bulk transfer, for a caller that shows each one as
// it happens (the window repaints its result box after every template). They run on the
// transfer's thread in the middle of it, and must not run an exchange on the session.
struct BulkHooks
{
    // The checks before the first packet have passed; it goes out next.
    std::function<void()> onBegin;
    // Upload All: the Read Template command of slot n stands in the session's packet buffer
    // and goes out next.
    std::function<void(int n)> onReadCommand;
    // A refusal: of the enrolled count or the clear (the transfer ends; n is 0), of slot n's
    // status (the slot is skipped), of a Read or Write Template (that template is not moved).
    // A refusal by the module (RET != 0, or an announced template size the buffers cannot hold,
    // rewritten as Invalid Parameter with the rest drained) still stands in the session's
    // packet buffer.
    std::function<void(const Answer& refusal, int n)> onRefused;
    // Upload All: slot n's template has been read (step.nTemplateNo, counted in step.nRead);
    // its file is written next, whether or not that then works. nDone and nBytes count the
    // templates saved before it.
    BulkCallback onRead;
};

// Why Download All would not begin: what is wrong with the file (or folder) it names.
enum class FileProblemKind
{
    None,
    FolderUnreadable, // the folder cannot be opened as a folder; reason says why
    NotRegularFile,   // a numbered entry that is a folder, a device, a pipe ...
    Unreadable,       // a numbered file that cannot be opened or read; reason says why
    WrongSize,        // length outside shortest .. longest (an empty file included)
    OutOfRange,       // a numbered file (digits + ".fpt") that is no template number of this
                      // module: its number is outside 1 .. longest, or it is not written as
                      // the module's file of that number ("00001.fpt")
    // The checks of a backup folder before a restore (BackupFolder.h):
    NoTemplateFile,   // no numbered file and no manifest: a mistyped folder
    RecordSize,       // a file of another record size than the module's (length, shortest);
                      // Download All refuses it too
    NoManifest,       // no manifest.json: not known to be a whole backup
    Incomplete,       // the manifest says the backup is not whole
    ManifestUnusable, // manifest.json cannot be read or is no manifest; reason says why
    TemplateSize,     // the manifest's template size (length, of backupModel) is not the module's
                      // (shortest, of moduleModel)
    NotAsManifest,    // a file differs from the manifest: mismatch says how
    NotCovered,       // a numbered file the manifest names as no part of the backup (path)
    // Download All: the folder's manifest names another model (manifestModel, moduleModel) or
    // template size (length, shortest) than the module's.
    OtherModel,
};

enum class ManifestMismatch
{
    None,
    Missing,     // the manifest lists it, the folder lacks it
    Unlisted,    // the folder holds it, the manifest does not list it
    SizeDiffers, // length: the file's, longest: the manifest's
    HashDiffers,
};

struct FileProblem
{
    FileProblemKind kind = FileProblemKind::None;
    std::string path;         // the file or folder
    std::string reason;       // the system's reason (Unreadable, FolderUnreadable)
    std::uint64_t length = 0; // WrongSize: the file's length
    std::size_t shortest = 0; // WrongSize: the record in force ...
    std::size_t longest = 0;  // ... and the template buffer (OutOfRange: the highest number)
    ManifestMismatch mismatch = ManifestMismatch::None;
    std::string manifestModel; // OtherModel: the model the manifest names ...
    std::string backupModel;   // TemplateSize: the model the manifest names ...
    std::string moduleModel;   // ... and this module's (both kinds)
};

struct BulkResult
{
    // Done: every template was tried. Stopped: the stop request was honoured between templates.
    // Refused / Communication / Unsupported: the answer that ended it is in answer, nStoppedAt
    // says where. A file problem found before anything was sent is Refused with fileProblem
    // (and problem) set; a template size the model cannot take is Refused with
    // RESULT_INVALID_PARAMETER and nothing sent.
    Outcome outcome = Outcome::Done;
    Answer answer;
    int nStoppedAt = 0;             // the template number being moved when it ended, 0 when none
    int nEnrolled = -1;             // Upload All: the enrolled count the module gave, -1 before
    std::vector<int> moved;         // saved (upload) or written (download), in order
    std::vector<int> notMoved;      // not saved / not written, with the reason per number below
    std::vector<std::string> notMovedReason; // the module's or the system's words
    // Download All ended without a valid answer after a template's data had gone out: the
    // module may hold that template or not (0: none such). It is in neither list.
    int nUncertain = 0;
    std::string fileProblem;        // the file (or folder) that stopped it before it began
    FileProblem problem;            // what is wrong with it
    // Upload All: manifest.json could not be written after every template was saved (the
    // system's reason); the folder then has no manifest.
    std::string manifestError;
    // Upload All: the numbered files of the folder it did not write ("0004.fpt", in name order),
    // left where they were; the manifest names them and is not complete.
    std::vector<std::string> notCovered;
};

// Where a bulk read puts each record as it arrives: false with the reason in *error when it
// could not be kept (the template then counts as not saved).
using RecordSink = std::function<bool(int n, const std::vector<std::uint8_t>& record, std::string* error)>;

// Asks the enrolled count, then reads every occupied slot (in slot order, until as many were
// read as the count says) into sink. A slot the module refuses to read, or a record the sink
// cannot keep, goes into notMoved and the loop goes on. Honours *stop between templates; onStep
// after every record kept. The answer of the count stands in answer when it ends Done.
BulkResult ReadAllTemplates(ModuleSession& session, const RecordSink& sink,
                            const BulkCallback& onStep, const std::atomic<bool>* stop,
                            const BulkHooks& hooks = {});

// Upload All: ReadAllTemplates into folder/NNNN.fpt ("." when folder is empty). The files are
// written beside the transfer (RecordWriter): each whole and on disk before it is renamed into
// place, so a file of the folder is never a part of a record; the folder's names are flushed at
// the end, also after a stop or a failed answer. A file that cannot be written, flushed or put
// in place counts as not saved (in notMoved, with the reason). A manifest.json already in the
// folder is removed before the first file is written, and a new one (Manifest.h) is written
// last, only when every slot was read. Numbered files of the folder that this upload did not
// write (an older backup's; but for those at the name of a slot not saved, which notMoved
// names) stay where they are, go into notCovered and are named by the manifest, which is then
// not complete: it is "complete" only when no template was left out
// and the folder holds no other numbered file. deviceName goes into the manifest.
BulkResult UploadAll(ModuleSession& session, const std::string& folder,
                     const BulkCallback& onStep, const std::atomic<bool>* stop,
                     const BulkHooks& hooks = {}, const std::string& deviceName = {});

// Download All: checks the folder first (CheckTemplateFolder: a manifest of another model or
// template size, or a numbered file that is no template number of the module, exists but is
// no regular file, cannot be read, or is not exactly the module's record stops it with
// fileProblem naming the file, and nothing is cleared); then clears the module and writes
// every file into its slot (RecordSize bytes; the template size is not changed). With clearFirst false the module is not cleared: when the module refuses a
// file because its slot holds a template, that slot is cleared and the file written again;
// other slots keep theirs. A file that fails after the clear (changed meanwhile, or refused by
// the module) goes into notMoved and the loop goes on. Honours *stop between templates; onStep
// after every template written.
BulkResult DownloadAll(ModuleSession& session, const std::string& folder, bool clearFirst,
                       const BulkCallback& onStep, const std::atomic<bool>* stop,
                       const BulkHooks& hooks = {});

// The numbered files of a folder that Download All would write, checked as it checks them:
// false with *problem naming the first bad file (or the folder, or its manifest) and *detail
// (when given) saying what is wrong. A manifest.json that names another model or template size
// than the module's stops it (OtherModel); one that cannot be read is not looked at. Every
// numbered name of the folder must be a template number of the module (1 .. its highest,
// named "%04d.fpt") and its file exactly the module's record (RecordSize; WrongSize when the
// buffers cannot take its length at all); other names are not looked at.
bool CheckTemplateFolder(const ModuleSession& session, const std::string& folder,
                         std::vector<int>* numbers, std::string* problem,
                         FileProblem* detail = nullptr);

// The numbers of the numbered files (digits + ".fpt") of a folder, in order; false with
// *problem set (FolderUnreadable, OutOfRange) when the folder cannot be read or one of them is
// no template number of 1 .. maxNumber.
bool ScanNumberedFiles(const std::string& folder, int maxNumber, std::vector<int>* numbers,
                       FileProblem* problem);

} // namespace ops
