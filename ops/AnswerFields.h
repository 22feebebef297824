// An answer's facts by name, for scripts: the same names in every locale ("enroll_count",
// "device_name", "template_no", "matched", ...), beside the window's localised text.
#pragma once

#include <string>
#include <vector>

#include "ops/Answer.h"

namespace ops {

struct AnswerField
{
    enum class Kind
    {
        Number,
        Flag,
        Text,
    };
    std::string name; // snake_case
    Kind kind = Kind::Number;
    long number = 0;
    bool flag = false;
    std::string text; // UTF-8

    static AnswerField Of(std::string name, long value);
    static AnswerField FlagOf(std::string name, bool value);
    static AnswerField TextOf(std::string name, std::string value);
};

// The named facts of a final answer (Done or Refused; none for the other outcomes). A refused
// verify or identify says "matched": false; a refusal names the module's "result_code".
std::vector<AnswerField> AnswerFields(const Answer& answer);

// The F/W version of a Get F/W Version answer as "major.minor".
std::string FirmwareVersion(const Answer& answer);

} // namespace ops
