// The exception classes, the version and the command names: the small exported pieces.
#include "kelvane/command.hpp"
#include "kelvane/error.hpp"
#include "kelvane/store.hpp"
#include "kelvane/version.hpp"

#include "PlainCommands.h"

namespace kelvane {

// Only RefusedError among the subclasses below passes a module result code. The others use the
// two-argument form, and each fixes its own ErrorKind.
Error::Error(ErrorKind kind, const std::string& message, std::optional<int> resultCode)
    : std::runtime_error(message), m_kind(kind), m_resultCode(resultCode)
{
}
Error::~Error() = default;

RefusedError::RefusedError(const std::string& message, std::optional<int> resultCode)
    : Error(ErrorKind::Refused, message, resultCode)
{
}
RefusedError::~RefusedError() = default;

UsageError::UsageError(const std::string& message) : Error(ErrorKind::Usage, message) {}
UsageError::~UsageError() = default;

PortError::PortError(const std::string& message) : Error(ErrorKind::Port, message) {}
PortError::~PortError() = default;

FileError::FileError(const std::string& message) : Error(ErrorKind::File, message) {}
FileError::~FileError() = default;

CancelledError::CancelledError(const std::string& message) : Error(ErrorKind::Interrupted, message) {}
CancelledError::~CancelledError() = default;

StoreError::StoreError(const std::string& message) : Error(ErrorKind::Store, message) {}
StoreError::~StoreError() = default;

// UnknownPersonError derives from StoreError, so it reports ErrorKind::Store, and a handler for
// StoreError also catches it.
UnknownPersonError::UnknownPersonError(const std::string& message) : StoreError(message) {}
UnknownPersonError::~UnknownPersonError() = default;

// Each ErrorKind maps to a lowercase word. A value outside the enumerators falls past the switch
// to the empty string, so the result is never null.
const char* error_kind_name(ErrorKind kind) noexcept
{
    switch (kind) {
    case ErrorKind::Refused: return "refused";
    case ErrorKind::Usage: return "usage";
    case ErrorKind::Port: return "port";
    case ErrorKind::File: return "file";
    case ErrorKind::Interrupted: return "interrupted";
    case ErrorKind::Store: return "store";
    }
    return "";
}

// The three parts come from the build's KELVANE_VERSION macros.
Version version() noexcept
{
    return {KELVANE_VERSION_MAJOR, KELVANE_VERSION_MINOR, KELVANE_VERSION_PATCH};
}

// Only a command with a plain catalog row gets a name; any other gives "" rather than null.
const char* command_name(Command command) noexcept
{
    const ops::CatalogRow* row = detail::PlainRow(command);
    return row ? row->szName : "";
}

// FindCatalogRow matches the name or code. A row it finds still gives nullopt unless PlainRow
// accepts its code, so every command returned here also has a name from command_name.
std::optional<Command> find_command(const std::string& nameOrCode)
{
    const ops::CatalogRow* row = ops::FindCatalogRow(nameOrCode);
    if (!row || !detail::PlainRow(static_cast<Command>(row->wCode)))
        return std::nullopt;
    return static_cast<Command>(row->wCode);
}

} // namespace kelvane
