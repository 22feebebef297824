/*
 * Turns a further answer of a finger command into a public Prompt. Its text is the answer's
 * description folded to one line, and its kind is the operations layer's prompt kind mapped one to
 * one onto the public enum.
 */
#include "Prompts.h"

#include "EnglishTexts.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"

namespace kelvane::detail {

Prompt PromptOf(const ops::Answer& answer)
{
    Prompt prompt;
    prompt.text = OneLine(ops::DescribeAnswer(answer));
    switch (ops::PromptKindOf(answer)) {
    case ops::PromptKind::InputFinger: prompt.kind = PromptKind::InputFinger; break;
    case ops::PromptKind::TwoMore: prompt.kind = PromptKind::TwoMore; break;
    case ops::PromptKind::OneMore: prompt.kind = PromptKind::OneMore; break;
    case ops::PromptKind::ReleaseFinger: prompt.kind = PromptKind::ReleaseFinger; break;
    case ops::PromptKind::CaptureAgain: prompt.kind = PromptKind::CaptureAgain; break;
    case ops::PromptKind::Other: prompt.kind = PromptKind::Other; break;
    }
    return prompt;
}

} // namespace kelvane::detail
