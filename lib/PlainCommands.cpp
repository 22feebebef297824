/*
 * Picks the command-table rows that send() may run. A code absent from the table gives nullptr,
 * and so does a row whose parameter is a file, two files, a save file, an image or a folder; every
 * other kind returns its row.
 */
#include "PlainCommands.h"

namespace kelvane::detail {

const ops::CatalogRow* PlainRow(Command command)
{
    const ops::CatalogRow* row = ops::CatalogRowOfCode(static_cast<std::uint16_t>(command));
    if (!row)
        return nullptr;
    switch (row->param) {
    case ops::ParamKind::None:
    case ops::ParamKind::TemplateNo:
    case ops::ParamKind::SecurityLevel:
    case ops::ParamKind::FingerTimeOut:
    case ops::ParamKind::DeviceId:
    case ops::ParamKind::BaudRate:
    case ops::ParamKind::DuplicationCheck:
    case ops::ParamKind::OperationMode:
        return row;
    case ops::ParamKind::TemplateFile:
    case ops::ParamKind::TwoTemplateFiles:
    case ops::ParamKind::SaveFile:
    case ops::ParamKind::Image:
    case ops::ParamKind::Folder:
        break;
    }
    return nullptr;
}

} // namespace kelvane::detail
