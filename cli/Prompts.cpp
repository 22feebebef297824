#include "cli/Prompts.h"

#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/PacketLog.h"
#include "cli/Texts.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// What the module waits for after a progress answer, by its name in events.
const char* PromptOf(const ops::Answer& answer)
{
    return answer.Ok() && answer.wDat == PROGRESS_RELEASE_FINGER ? "lift_finger" : "place_finger";
}

} // namespace

ops::AnswerCallback RelayPrompts(Context& context, const std::string& port, nlohmann::ordered_json& document)
{
    return [&context, port, &document](const ops::Answer& answer) {
        const std::string text = TerminalLines(ops::DescribeAnswer(answer));
        context.out.Progress(text);
        context.out.Prompt(port, PromptOf(answer), OneLine(text), true);
        nlohmann::ordered_json step = {{"dat", answer.wDat}, {"text", text}, {"response_packet", Hex(answer.response.data(), answer.response.size())}};
        step["prompt"] = PromptOf(answer);
        document["progress"].push_back(std::move(step));
        return true;
    };
}

void PromptForFinger(Context& context, const std::string& port)
{
    context.out.Prompt(port, "place_finger", Text(IDS_INPUT_FINGER), false);
}

} // namespace cli
