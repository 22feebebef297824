/*
 * Asks a yes-or-no question on standard error and reads the answer from standard input one byte at
 * a time, polling so that a Ctrl-C is seen while it waits. ConfirmDestructive removes all white
 * space from the answer, lowers its case and goes ahead only on y or yes. ConfirmWhenModuleHolds
 * first asks the module for its enrolled count and asks nothing when it is zero. Only one thread
 * at a time puts its question.
 */
#include "cli/Confirm.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include <mutex>

#include "cli/Interrupt.h"
#include "cli/PortChoice.h"
#include "cli/Texts.h"
#include "ops/Command.h"
#include "protocol/Commands.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Poll timeout: at most this long passes before a Ctrl-C during the wait is noticed.
constexpr int kStopCheckMs = 100;

void Say(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

// One line of standard input, without its line break; false at the end of the input or on
// Ctrl-C. Byte by byte, so that nothing after the line is taken from the input.
bool ReadAnswer(std::string* line)
{
    for (;;) {
        if (interrupt::Requested())
            return false;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&fd, 1, kStopCheckMs);
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready <= 0)
            continue;
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        // A '\r' before the break stays in the line; it is stripped later with the other white
        // space.
        if (c == '\n')
            return true;
        *line += c;
    }
}

} // namespace

Failure ConfirmDestructive(const std::string& question, bool yes)
{
    if (yes)
        return {};
    if (!::isatty(STDIN_FILENO))
        return Fail(EXIT_USAGE, Format(IDS_CONFIRM_NEEDS_YES, question));
    Say(question + " [y/N] ");
    std::string answer;
    if (!ReadAnswer(&answer)) {
        Say("\n");
        if (interrupt::Requested())
            return Fail(EXIT_INTERRUPTED, Text(IDS_INTERRUPTED));
        return Fail(EXIT_USAGE, Text(IDS_NOT_CONFIRMED));
    }
    // Every space is removed, not only the ends: " y e s " becomes "yes" and is accepted.
    answer.erase(std::remove_if(answer.begin(), answer.end(),
                                [](unsigned char c) { return std::isspace(c); }),
                 answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (answer == "y" || answer == "yes")
        return {};
    return Fail(EXIT_USAGE, Text(IDS_NOT_CONFIRMED));
}

Failure ConfirmWhenModuleHolds(ModuleSession& session,
                               const std::function<std::string(int count)>& question, bool yes)
{
    if (yes)
        return {};
    ops::Answer count;
    {
        interrupt::Activity activity(session, false);
        count = ops::RunCommand(session, CMD_GET_ENROLL_COUNT, {}, nullptr);
    }
    if (!count.Ok())
        return AnswerFailure(session, count);
    if (count.wDat == 0)
        return {};
    // The count above is taken outside the lock, so several modules are counted in parallel and
    // only their questions wait for each other.
    static std::mutex oneQuestionAtATime;
    std::lock_guard<std::mutex> lock(oneQuestionAtATime);
    return ConfirmDestructive(question(count.wDat), false);
}

} // namespace cli
