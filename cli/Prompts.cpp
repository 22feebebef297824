/*
 * Builds the callback that relays a finger command's further answers, plus the first finger
 * prompt. Each answer is printed as progress, sent as a prompt event, and appended as a step to
 * the port's JSON "progress" list.
 */
#include "cli/Prompts.h"

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Texts.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

ops::AnswerCallback RelayPrompts(Context& context, const std::string& port, nlohmann::ordered_json& document,
                                 bool placeAnnounced)
{
    // announced is captured by value and cleared after the first answer, so only the first
    // InputFinger answer after PromptForFinger skips the prompt event. port is copied, while
    // context and document are held by reference and must outlive the callback.
    return [&context, port, &document, announced = placeAnnounced](const ops::Answer& answer) mutable {
        const std::string text = TerminalLines(ops::DescribeAnswer(answer));
        const ops::PromptKind kind = ops::PromptKindOf(answer);
        context.out.Progress(text);
        if (!(announced && kind == ops::PromptKind::InputFinger))
            context.out.Prompt(port, kind, OneLine(text), true);
        announced = false;
        nlohmann::ordered_json step = {{"dat", answer.wDat}, {"text", text},
                                       {"response_packet", Hex(answer.response.data(), answer.response.size())}};
        step["kind"] = ops::PromptKindName(kind);
        step["prompt"] = PlaceOrLift(kind);
        document["progress"].push_back(std::move(step));
        return true;
    };
}

void PromptForFinger(Context& context, const std::string& port)
{
    context.out.Prompt(port, ops::PromptKind::InputFinger, Text(IDS_INPUT_FINGER), false);
}

} // namespace cli
