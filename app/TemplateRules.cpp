#include "app/TemplateRules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/StringTable.h"
#include "app/WindowSession.h"
#include "res/ResourceIds.h"

namespace {

// A length for a "%d" of the string table.
int AsInt(std::size_t length)
{
    return static_cast<int>(std::min<std::size_t>(length, INT_MAX));
}

} // namespace

QString TemplateSizeRefusedText()
{
    return TemplateSizeRefusedText(WindowSession().nTemplateSize);
}

QString TemplateSizeRefusedText(long templateSize)
{
    return FormatString(IDS_TEMPLATE_TOO_LARGE, static_cast<int>(templateSize + 2));
}

QString TemplateFileTooLongText(std::size_t length)
{
    return FormatString(IDS_TEMPLATE_FILE_TOO_LONG, AsInt(length), AsInt(TEMPLATE_BUF_SIZE));
}

// Without this refusal the missing bytes of the record would go out as whatever the template
// buffer held before.
QString TemplateFileTooShortText(std::size_t length, std::size_t shortest)
{
    if (length == 0)
        return LoadQString(IDS_TEMPLATE_FILE_EMPTY);
    return FormatString(IDS_TEMPLATE_FILE_TOO_SHORT, AsInt(length), AsInt(shortest));
}

int TemplateNumberOf(const QString& text)
{
    return std::atoi(text.toLatin1().constData());
}
