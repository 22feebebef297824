// The whole template database to and from a folder of numbered template files ("%04d.fpt"),
// as Upload All Templates and Download All Templates move it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ops/Answer.h"

struct ModuleSession;

namespace ops {

struct BulkStep
{
    int nTemplateNo = 0;      // the template just moved
    int nDone = 0;            // templates moved so far, this one included
    int nTotal = 0;           // templates to move in all
    std::uint64_t nBytes = 0; // template file bytes moved so far
};
using BulkCallback = std::function<void(const BulkStep&)>;

struct BulkResult
{
    // Done: every template was tried. Stopped: the stop request was honoured between templates.
    // Refused / Communication: the answer that ended it is in answer; nTemplateNo says where.
    Outcome outcome = Outcome::Done;
    Answer answer;
    int nStoppedAt = 0;             // the template number being moved when it ended, 0 when none
    std::vector<int> moved;         // saved (upload) or written (download)
    std::vector<int> notMoved;      // not saved / not written, with the reason per number below
    std::vector<std::string> notMovedReason;
    std::string fileProblem;        // a file that stopped the operation before it began
};

// Upload All: every non-empty slot into folder/NNNN.fpt, each file written whole and flushed
// before it is renamed into place. Honours *stop between templates.
BulkResult UploadAll(ModuleSession& session, const std::string& folder,
                     const BulkCallback& onStep, const std::atomic<bool>* stop);

// Download All: checks every numbered file of the folder first (one that exists but cannot be
// read, or has a size the model cannot take, stops it with fileProblem naming the file and
// nothing cleared); then clears the module and writes every file into its slot. With
// clearFirst false the module is not cleared (slots are overwritten one by one).
BulkResult DownloadAll(ModuleSession& session, const std::string& folder, bool clearFirst,
                       const BulkCallback& onStep, const std::atomic<bool>* stop);

// The numbered files of a folder that Download All would write, checked as it checks them:
// false with *problem naming the first bad file.
bool CheckTemplateFolder(const ModuleSession& session, const std::string& folder,
                         std::vector<int>* numbers, std::string* problem);

} // namespace ops
