// The command line's texts: the string table's (res/ResourceIds.h names the ids: the window's
// where it has them, 960-999 for the command line's own), and the few helpers that shape them
// for a terminal.
#pragma once

#include <string>

#include "ops/Describe.h"

namespace cli {

// Routes the string lookup to the table of the user's language (LANGUAGE, LC_ALL, LC_MESSAGES,
// LANG, as the window chooses), English for what it lacks.
void UseStringTable();

// The text of a string id (UTF-8).
std::string Text(int id);

// printf-style formatting of a string id's text; std::string arguments go in as "%s".
template <class... Args> std::string Format(int id, const Args&... args);
// The same of the text's form for count in the user's language ("1 template", "2 templates").
template <class... Args> std::string FormatCount(int id, long long count, const Args&... args);

// The window's texts break lines with "\r\n": a terminal takes "\n".
std::string TerminalLines(const std::string& text);
// The text on one line: its line breaks become single spaces.
using ops::OneLine;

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

template <class... Args> std::string cli::FormatCount(int id, long long count, const Args&... args)
{
    return ops::FormatCountStr(id, count, detail::VarArg(args)...);
}
