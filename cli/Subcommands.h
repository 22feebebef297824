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
    const char* group = nullptr; // the word before it ("person" of "person add"); none: on its own
};

// A word that leads sub-commands of its own ("person add", "person list"): its help line.
struct CommandGroup
{
    const char* name;
    const char* help;
};

const std::vector<Subcommand>& Subcommands();
const std::vector<CommandGroup>& CommandGroups();

// The row of a name or alias of a sub-command on its own (not one of a group's); nullptr when
// none.
const Subcommand* FindSubcommand(const std::string& nameOrAlias);
// Whether name leads a group of sub-commands.
bool IsCommandGroup(const std::string& name);

} // namespace cli
