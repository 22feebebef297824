// The command line's texts: named ids of the string table (the window's where it has them,
// ids 960-999 for the command line's own) and the few helpers that shape them for a terminal.
#pragma once

#include <string>

namespace cli {

// The window's texts, used as the window uses them.
constexpr int IDS_OPEN_PORT_FAILED = 102;      // "Failed to open %s port!"
constexpr int IDS_SAVE_TEMPLATE_FAILED = 107;
constexpr int IDS_INPUT_FINGER = 113;
constexpr int IDS_OPEN_TEMPLATE_FAILED = 136;
constexpr int IDS_UPLOADING_IMAGE = 178;
constexpr int IDS_SIMULATED_MODULE = 901;
constexpr int IDS_TEMPLATE_TOO_LARGE = 903;
constexpr int IDS_TEMPLATE_FILE_TOO_LONG = 904;
constexpr int IDS_TEMPLATE_FILE_EMPTY = 905;
constexpr int IDS_TEMPLATE_FILE_TOO_SHORT = 906;
constexpr int IDS_SAVE_IMAGE_FAILED = 907;
constexpr int IDS_FOLDER_FILE_UNREADABLE = 920; // "The template file %s cannot be read (%s). ..."
constexpr int IDS_FOLDER_FILE_WRONG_SIZE = 921;
constexpr int IDS_FOLDER_UNREADABLE = 922;
constexpr int IDS_NOT_REGULAR_FILE = 923;

// The command line's own.
constexpr int IDS_NO_PORT_CHOSEN = 960;
constexpr int IDS_INFO_LINE = 961;
constexpr int IDS_ON = 962;
constexpr int IDS_OFF = 963;
constexpr int IDS_BACKUP_DONE = 964;
constexpr int IDS_TEMPLATE_NOT_SAVED = 965;
constexpr int IDS_RESTORE_DONE = 966;
constexpr int IDS_TEMPLATE_NOT_WRITTEN = 967;
constexpr int IDS_READ_BACK_DIFFERS = 968;
constexpr int IDS_READ_BACK_FAILED = 969;
constexpr int IDS_READ_BACK_EQUAL = 970;
constexpr int IDS_MANIFEST_UNUSABLE = 971;
constexpr int IDS_FILE_NOT_AS_MANIFEST = 972;
constexpr int IDS_MANIFEST_FILE_MISSING = 973;
constexpr int IDS_MANIFEST_FILE_UNLISTED = 974;
constexpr int IDS_MANIFEST_SIZE_DIFFERS = 975;
constexpr int IDS_MANIFEST_HASH_DIFFERS = 976;
constexpr int IDS_BACKUP_TEMPLATE_SIZE = 977;
constexpr int IDS_FILE_TEMPLATE_SIZE = 978;
constexpr int IDS_NO_TEMPLATE_FILE = 979;
constexpr int IDS_FOLDER_HOLDS_BACKUP = 980;
constexpr int IDS_CREATE_FOLDER_FAILED = 981;
constexpr int IDS_WRITE_FILE_FAILED = 982;
constexpr int IDS_OPEN_LOG_FAILED = 983;
constexpr int IDS_COPY_SIZE_DIFFERS = 984;
constexpr int IDS_COPY_DONE = 985;
constexpr int IDS_IMAGE_SAVED = 986;
constexpr int IDS_IMAGE_FILE_TYPE = 987;
constexpr int IDS_UNKNOWN_COMMAND = 988;
constexpr int IDS_TAKES_NO_VALUE = 989;
constexpr int IDS_NEEDS_VALUES = 990;
constexpr int IDS_USE_SUBCOMMAND = 991;
constexpr int IDS_INVALID_BAUD_RATE = 992;
constexpr int IDS_ONE_PORT_ONLY = 993;
constexpr int IDS_COPY_PORTS = 994;
constexpr int IDS_SOURCE_IS_TARGET = 995;
constexpr int IDS_TOO_MANY_STATE_FILES = 996;
constexpr int IDS_SIM_START_FAILED = 997;
constexpr int IDS_INTERRUPTED = 998;
constexpr int IDS_TIME_LEFT = 999;

// The text of a string id (UTF-8).
std::string Text(int id);

// printf-style formatting of a string id's text; std::string arguments go in as "%s".
template <class... Args> std::string Format(int id, const Args&... args);

// The window's texts break lines with "\r\n": a terminal takes "\n".
std::string TerminalLines(const std::string& text);
// The text on one line: its line breaks become single spaces.
std::string OneLine(const std::string& text);

} // namespace cli

#include "ops/Describe.h"

namespace cli::detail {
inline const char* VarArg(const std::string& text) { return text.c_str(); }
template <class T> T VarArg(T value) { return value; }
} // namespace cli::detail

template <class... Args> std::string cli::Format(int id, const Args&... args)
{
    return ops::FormatStr(id, detail::VarArg(args)...);
}
