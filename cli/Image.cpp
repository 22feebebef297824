// image FILE.png|FILE.bmp: Up Image, saved whole or not at all.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Jobs.h"
#include "cli/Output.h"
#include "cli/ProgressBar.h"
#include "cli/Texts.h"
#include "files/BmpFile.h"
#include "files/PngFile.h"
#include "ops/Image.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

enum class ImageType { None, Png, Bmp };

// The path is lowercased first, so "SCAN.PNG" counts as PNG. The suffix must be strictly shorter
// than the path, so a bare ".png" is None.
ImageType TypeOf(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    auto endsWith = [&](const char* end) {
        const std::size_t n = std::strlen(end);
        return lower.size() > n && lower.compare(lower.size() - n, n, end) == 0;
    };
    return endsWith(".png") ? ImageType::Png : endsWith(".bmp") ? ImageType::Bmp : ImageType::None;
}

void Capture(Context& context, const PortChoice& choice, ImageType type, PortReport& report)
{
    const std::string& path = context.options.path;
    ModulePort port(choice);
    if (Failure failure = port.Connect(context)) {
        report.Failed(failure);
        return;
    }
    ModuleSession& session = port.Session();
    ProgressBar bar(context.out, {choice.name});
    ops::FingerImage image;
    ops::Answer answer;
    context.out.Progress(Text(IDS_INPUT_FINGER));
    context.out.Prompt(choice.name, ops::PromptKind::InputFinger, Text(IDS_INPUT_FINGER), true);
    {
        // Registering the session as a finger wait lets a first signal send a cancel to the
        // module. The scope ends before Requested() is checked, so the session is no longer
        // registered by then.
        interrupt::Activity activity(session, true);
        answer = ops::UpImage(
            session, &image,
            [&](const ops::Answer&) {
                // The answer callback switches the progress text from the finger prompt to
                // uploading and returns true.
                context.out.Progress(Text(IDS_UPLOADING_IMAGE));
                return true;
            },
            [&](std::size_t received, std::size_t total) {
                // Received bytes drive bar slot 0, the only slot, since the bar was made with this
                // one port name.
                bar.Update(0, ProgressLabel::Reading, received, total, received);
            });
    }
    // The bar is cleared before any failure or result is reported, so it does not mix with those
    // lines.
    bar.Clear();
    // The interrupt is checked before the answer, so a cancelled capture reports EXIT_INTERRUPTED
    // rather than whatever failure the cancel produced.
    if (interrupt::Requested()) {
        report.Failed(Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED)));
        return;
    }
    if (!answer.Ok()) {
        report.Failed(AnswerFailure(session, answer));
        return;
    }
    std::string error;
    // Any type other than Bmp is written as PNG. None never gets here because RunImage rejects it
    // before any port is opened.
    const bool saved = type == ImageType::Bmp
                           ? WriteBmpFile(path.c_str(), image.pixels.data(), image.nWidth, image.nHeight, &error)
                           : WritePngFile(path.c_str(), image.pixels.data(), image.nWidth, image.nHeight, &error);
    if (!saved) {
        report.Failed(Fail(EXIT_FILE, Text(IDS_SAVE_IMAGE_FAILED) + " " + path + ": " + error));
        return;
    }
    report.json["file"] = path;
    report.json["format"] = type == ImageType::Bmp ? "bmp" : "png";
    report.json["width"] = image.nWidth;
    report.json["height"] = image.nHeight;
    report.lines.push_back(Format(IDS_IMAGE_SAVED, image.nWidth, image.nHeight, path));
}

} // namespace

// The file type is checked before a port is chosen or connected. OnePort limits the run to a
// single module, since every capture writes the same path.
int RunImage(Context& context)
{
    const ImageType type = TypeOf(context.options.path);
    if (type == ImageType::None)
        return Refuse(context.out, Fail(EXIT_USAGE, Format(IDS_IMAGE_FILE_TYPE, context.options.path)));
    std::vector<PortChoice> choices;
    if (Failure failure = OnePort(context, &choices))
        return Refuse(context.out, failure);
    std::vector<PortReport> reports = ForEachPort(
        choices, [&](const PortChoice& choice, int, PortReport& report) { Capture(context, choice, type, report); });
    return Publish(context.out, reports);
}

} // namespace cli
