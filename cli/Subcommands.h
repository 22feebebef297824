// The sub-commands of kelvane-cli in one table: name, aliases, help line, examples, the
// arguments it adds to the parser and the function that runs it. The parser, the help, the
// suggestion for a mistyped name and the dispatch all read this table.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace cli {

struct Context;
struct Options;

struct Subcommand
{
    const char* name;
    std::vector<const char*> aliases;
    const char* help;     // one line of the main help
    const char* examples; // the footer of its own help, a command a line
    void (*addArguments)(CLI::App& command, Options& options);
    int (*run)(Context& context);
};

const std::vector<Subcommand>& Subcommands();

// The row of a name or alias; nullptr when none.
const Subcommand* FindSubcommand(const std::string& nameOrAlias);

} // namespace cli
