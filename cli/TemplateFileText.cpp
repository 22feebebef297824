/*
 * Reads a template file into a byte vector through the file module and turns its two failures into
 * a message for the user.
 */
#include "cli/TemplateFileText.h"

#include <cstring>

#include "cli/Texts.h"
#include "protocol/Session.h"
#include "res/ResourceIds.h"

namespace cli {

TemplateReadStatus ReadTemplateBytes(const std::string& path, std::vector<std::uint8_t>* bytes,
                                     std::string* reason)
{
    // The buffer gets the template buffer's full size first and is cut to the length read only on
    // Ok; after a failure it keeps that size.
    bytes->assign(TEMPLATE_BUF_SIZE, 0);
    std::size_t length = 0;
    int err = 0;
    const TemplateReadStatus status = ReadTemplateFile(path, bytes->data(), bytes->size(), &length, &err);
    switch (status) {
    case TemplateReadStatus::Ok:
        bytes->resize(length);
        break;
    case TemplateReadStatus::OpenFailed:
        *reason = err ? std::strerror(err) : Text(IDS_NOT_REGULAR_FILE);
        break;
    case TemplateReadStatus::TooLong:
        *reason = Format(IDS_TEMPLATE_FILE_TOO_LONG, int(length), int(TEMPLATE_BUF_SIZE));
        break;
    }
    return status;
}

} // namespace cli
