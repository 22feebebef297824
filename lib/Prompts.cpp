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
    if (answer.Ok() && ops::IsProgress(answer.wDat)) {
        static const PromptKind kinds[] = {PromptKind::InputFinger, PromptKind::TwoMore,
                                           PromptKind::OneMore, PromptKind::ReleaseFinger};
        prompt.kind = kinds[answer.wDat - PROGRESS_INPUT_FINGER];
    } else if (!answer.Ok() && (answer.wDat & 0xFF) == RESULT_BAD_QUALITY) {
        prompt.kind = PromptKind::CaptureAgain;
    }
    return prompt;
}

} // namespace kelvane::detail
