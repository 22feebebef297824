/*
 * Turns a FileProblem into one string-table message chosen by its kind, passing the path and those
 * of the problem's numbers and texts that kind's message takes. A manifest mismatch gets its
 * reason from NotAsManifest, formatted into an outer message with the path. FileProblemKind::None
 * gives an empty string.
 */
#include "ops/FileProblemText.h"

#include "ops/Describe.h"
#include "protocol/Strings.h"
#include "res/ResourceIds.h"

namespace ops {

namespace {

// The reason text is chosen by the mismatch first, then placed with the path into the outer
// message.
std::string NotAsManifest(const FileProblem& problem)
{
    std::string why;
    switch (problem.mismatch) {
    case ManifestMismatch::Missing: why = LoadStr(IDS_MANIFEST_FILE_MISSING); break;
    case ManifestMismatch::Unlisted: why = LoadStr(IDS_MANIFEST_FILE_UNLISTED); break;
    case ManifestMismatch::SizeDiffers:
        // Here length and longest carry the two sizes being compared, passed as unsigned long
        // long, so the message's format must take that width.
        why = FormatStr(IDS_MANIFEST_SIZE_DIFFERS, static_cast<unsigned long long>(problem.length),
                        static_cast<unsigned long long>(problem.longest));
        break;
    case ManifestMismatch::HashDiffers:
    // A mismatch left at None reads as a hash difference.
    case ManifestMismatch::None: why = LoadStr(IDS_MANIFEST_HASH_DIFFERS); break;
    }
    return FormatStr(IDS_FILE_NOT_AS_MANIFEST, problem.path.c_str(), why.c_str());
}

} // namespace

std::string DescribeFileProblem(const FileProblem& problem)
{
    const char* path = problem.path.c_str();
    switch (problem.kind) {
    case FileProblemKind::FolderUnreadable:
        return FormatStr(IDS_FOLDER_UNREADABLE, path, problem.reason.c_str());
    case FileProblemKind::NotRegularFile:
        return FormatStr(IDS_FOLDER_FILE_UNREADABLE, path, LoadStr(IDS_NOT_REGULAR_FILE).c_str());
    case FileProblemKind::Unreadable:
        return FormatStr(IDS_FOLDER_FILE_UNREADABLE, path, problem.reason.c_str());
    case FileProblemKind::WrongSize:
        // The three sizes are passed as int, in the order found size, shortest, longest.
        return FormatStr(IDS_FOLDER_FILE_WRONG_SIZE, path, int(problem.length), int(problem.shortest),
                         int(problem.longest));
    case FileProblemKind::OutOfRange:
        return FormatStr(IDS_FILE_NOT_A_SLOT, path, int(problem.longest));
    case FileProblemKind::NoTemplateFile:
        return FormatStr(IDS_NO_TEMPLATE_FILE, path);
    case FileProblemKind::RecordSize:
        return FormatStr(IDS_FILE_TEMPLATE_SIZE, path, int(problem.length), int(problem.shortest));
    case FileProblemKind::NoManifest:
        return FormatStr(IDS_NO_MANIFEST, path);
    case FileProblemKind::Incomplete:
        return FormatStr(IDS_BACKUP_NOT_WHOLE, path);
    case FileProblemKind::ManifestUnusable:
        return FormatStr(IDS_MANIFEST_UNUSABLE, path, problem.reason.c_str());
    case FileProblemKind::TemplateSize:
        // Shorter templates cannot be written at all; longer ones go out cut with --force.
        return FormatStr(problem.length < problem.shortest ? IDS_BACKUP_TEMPLATES_TOO_SHORT
                                                           : IDS_BACKUP_TEMPLATE_SIZE,
                         problem.backupModel.c_str(), int(problem.length), problem.moduleModel.c_str(),
                         int(problem.shortest));
    case FileProblemKind::NotAsManifest:
        return NotAsManifest(problem);
    case FileProblemKind::NotCovered:
        return FormatStr(IDS_FILE_NOT_COVERED, path);
    case FileProblemKind::OtherModel:
        return FormatStr(IDS_BACKUP_OF_OTHER_MODEL, path, problem.manifestModel.c_str(),
                         int(problem.length), problem.moduleModel.c_str(), int(problem.shortest));
    case FileProblemKind::None:
        break;
    }
    // Reached for FileProblemKind::None, which has no words.
    return {};
}

} // namespace ops
