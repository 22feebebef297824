// The module's commands: send() for any plain row of the command table, and the finger and
// clear commands by name.
#include "kelvane/module.hpp"

#include "Call.h"
#include "EnglishTexts.h"
#include "ParamCheck.h"
#include "PlainCommands.h"
#include "Prompts.h"
#include "ops/Command.h"
#include "ops/Describe.h"
#include "protocol/Commands.h"

namespace kelvane {

namespace {

Answer AnswerOf(Command command, const ops::Answer& answer)
{
    Answer result;
    result.command = command;
    result.ok = answer.Ok();
    result.ret = answer.wRet;
    result.dat = answer.wDat;
    result.dat2 = answer.wDat2;
    if (!answer.Ok())
        result.result_code = answer.wDat & 0xFF;
    result.text = detail::OneLine(ops::DescribeAnswer(answer));
    result.command_packet = answer.command;
    result.response_packet = answer.response;
    return result;
}

bool RefusedWith(const ops::Answer& answer, std::uint8_t resultCode)
{
    return answer.outcome == ops::Outcome::Refused && (answer.wDat & 0xFF) == resultCode;
}

// Runs a plain command to its end: the module's answer, success or refusal. Whatever else
// ends it (no valid answer, a command the module lacks, cancel()) throws.
ops::Answer RunPlain(detail::ModuleState* impl, Command command, std::optional<int> value,
                     const PromptCallback& onPrompt)
{
    const ops::CatalogRow* row = detail::PlainRow(command);
    if (!row)
        throw UsageError("Command " + std::to_string(static_cast<int>(command)) +
                         " is no command send() runs.");
    const auto code = static_cast<std::uint16_t>(command);
    detail::Call call(impl, row->wait == WaitClass::Finger);
    ModuleSession& session = call.Session();
    const std::vector<std::uint8_t> params = detail::CommandParams(session, *row, value);
    const ops::Answer answer = ops::RunCommand(session, code, params, [&](const ops::Answer& further) {
        // A callback never stops the wait itself: it cancels, and the module's answer to the
        // cancel ends the command with the line clean.
        call.Guard([&] {
            if (onPrompt)
                onPrompt(detail::PromptOf(further));
        });
        return true;
    });
    const bool moduleAnswered =
        answer.outcome == ops::Outcome::Done || answer.outcome == ops::Outcome::Refused;
    if (!moduleAnswered || (call.Cancelled() && RefusedWith(answer, RESULT_CANCELLED)))
        call.Fail(answer);
    call.Finish();
    // The exchange waits for a finger as long as the module does.
    if (answer.Ok() && (code == CMD_SET_FINGER_TIME_OUT || code == CMD_GET_FINGER_TIME_OUT))
        session.nFingerTimeOut = answer.wDat & 0xFF;
    return answer;
}

// The module's refusal, thrown.
void RequireDone(const ops::Answer& answer)
{
    if (!answer.Ok())
        throw RefusedError(detail::OneLine(ops::DescribeAnswer(answer)), answer.wDat & 0xFF);
}

// The answer when the module did what was asked; its refusal thrown otherwise.
ops::Answer RunDone(detail::ModuleState* impl, Command command, std::optional<int> value,
                    const PromptCallback& onPrompt)
{
    const ops::Answer answer = RunPlain(impl, command, value, onPrompt);
    RequireDone(answer);
    return answer;
}

} // namespace

Answer Module::send(Command command, std::optional<int> value, const PromptCallback& onPrompt)
{
    return AnswerOf(command, RunPlain(m_impl.get(), command, value, onPrompt));
}

int Module::enroll(int slot, const PromptCallback& onPrompt)
{
    return RunDone(m_impl.get(), Command::Enroll, slot, onPrompt).wDat;
}

bool Module::verify(int slot, const PromptCallback& onPrompt)
{
    const ops::Answer answer = RunPlain(m_impl.get(), Command::Verify, slot, onPrompt);
    if (RefusedWith(answer, RESULT_VERIFY_NG))
        return false;
    RequireDone(answer);
    return true;
}

std::optional<int> Module::identify(const PromptCallback& onPrompt)
{
    const ops::Answer answer = RunPlain(m_impl.get(), Command::Identify, std::nullopt, onPrompt);
    if (RefusedWith(answer, RESULT_IDENTIFY_NG))
        return std::nullopt;
    RequireDone(answer);
    return answer.wDat;
}

void Module::clear(int slot)
{
    RunDone(m_impl.get(), Command::ClearTemplate, slot, {});
}

int Module::clear_all()
{
    const ops::Answer answer = RunPlain(m_impl.get(), Command::ClearAllTemplate, std::nullopt, {});
    if (RefusedWith(answer, RESULT_ALL_TEMPLATES_EMPTY))
        return 0; // nothing to clear
    RequireDone(answer);
    return answer.wDat;
}

} // namespace kelvane
