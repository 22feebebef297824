/*
 * Finds the word the user meant as a sub-command and offers the closest known name when it is
 * unknown. FirstCommandWord walks the arguments and skips options, along with the value word of
 * any global option that takes one. NearestCommand first maps a module command's name to "send
 * NAME". Otherwise it scores every group name and every name and alias of a stand-alone
 * sub-command with EditDistance and keeps the closest one under a length-based limit.
 */
#include "cli/Suggest.h"

#include <algorithm>
#include <numeric>

#include "cli/Subcommands.h"
#include "ops/Catalog.h"

namespace cli {

namespace {

// The global options that take the next word as their value.
bool TakesValue(const std::string& arg)
{
    for (const char* option : {"-p", "--port", "-b", "--baud", "--sim-state", "--log", "--store"})
        if (arg == option)
            return true;
    // A cluster of short flags ending in one that takes a value: -vp PORT.
    if (arg.size() > 2 && arg[0] == '-' && arg[1] != '-') {
        // The cluster is accepted only when every flag before the last is v, q or y. For example
        // "-vp" gives flags "v" and last 'p', so the next word is skipped as the port.
        const char last = arg.back();
        const std::string flags = arg.substr(1, arg.size() - 2);
        return (last == 'p' || last == 'b') &&
               std::all_of(flags.begin(), flags.end(), [](char c) { return c == 'v' || c == 'q' || c == 'y'; });
    }
    return false;
}

} // namespace

std::string FirstCommandWord(const std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // "--" ends the options, so the word after it is the command even if it starts with '-';
        // with nothing after it there is no command.
        if (arg == "--")
            return i + 1 < args.size() ? args[i + 1] : std::string();
        if (arg.empty() || arg[0] != '-')
            return arg;
        if (TakesValue(arg))
            ++i;
    }
    return {};
}

std::size_t EditDistance(const std::string& a, const std::string& b)
{
    std::vector<std::size_t> row(b.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // One row is kept instead of a table: diagonal carries the previous row's value at j-1,
        // and above saves it before row[j] is overwritten.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three candidates are deletion (row[j]+1), insertion (row[j-1]+1) and
            // substitution or match (diagonal plus 0 or 1).
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string NearestCommand(const std::string& word)
{
    // A module command written without send is meant for send.
    if (const ops::CatalogRow* row = ops::FindCatalogRow(word); row && !word.empty() &&
                                                                 !std::isdigit(static_cast<unsigned char>(word[0])))
        return std::string("send ") + row->szName;
    std::string best;
    // A name must be strictly closer than max(2, length/3)+1. For "statsu" (6 letters) the limit
    // is 3, so distance 2 is offered. Ties keep the first candidate, and groups are tried before
    // sub-commands.
    std::size_t bestDistance = std::max<std::size_t>(2, word.size() / 3) + 1;
    const auto consider = [&](const std::string& name) {
        const std::size_t distance = EditDistance(word, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    };
    for (const CommandGroup& group : CommandGroups())
        consider(group.name);
    for (const Subcommand& command : Subcommands()) {
        if (command.group)
            continue;
        consider(command.name);
        for (const char* alias : command.aliases)
            consider(alias);
    }
    return best;
}

} // namespace cli
