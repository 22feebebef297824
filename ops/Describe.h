// The window's words for an answer: the text the result box shows for it.
#pragma once

#include <cstdint>
#include <string>

#include "ops/Answer.h"


namespace ops {

// The result text of answer as the window shows it (from the string table, UTF-8): the words
// of its command's describer (the command table's), or the module's failure and no answer.
std::string DescribeAnswer(const Answer& answer);

// The device name in a Get Device Name answer (its 8-bit bytes as Latin-1, in UTF-8).
std::string DeviceNameOf(const Answer& answer);

// printf-style formatting of a string id's text.
std::string FormatStr(int id, ...);
// The same of the text's form for count ("%d template" / "%d templates": count picks the form,
// the arguments fill it as they do any text).
std::string FormatCountStr(int id, long long count, ...);

// The text on one line: the string table's line breaks ("\r\n", "\n") become single spaces.
std::string OneLine(const std::string& text);

} // namespace ops
