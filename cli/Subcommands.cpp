#include "cli/Subcommands.h"

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

void NoArguments(CLI::App&, Options&) {}

// A folder named by an empty word (an unset variable in a script) is refused with the other
// values, before any port is opened.
std::string FolderNamed(const std::string& folder)
{
    return folder.empty() ? Text(IDS_EMPTY_FOLDER_NAME) : std::string();
}

void SendArguments(CLI::App& command, Options& o)
{
    command.add_option("COMMAND", o.command,
                       "the module command: its name (get-enroll-count) or code (0x128); "
                       "send --list names them all");
    command.add_option("VALUE", o.values,
                       "its value (a slot, a level, ...), or SLOT and FILE for the template "
                       "commands");
    command.add_flag("--list", o.list, "list the commands: name, values, code and text");
}

void SlotArgument(CLI::App& command, Options& o, const char* help)
{
    command.add_option("SLOT", o.command, help)->required();
}

void EnrollArguments(CLI::App& command, Options& o)
{
    SlotArgument(command, o, "the template number to enrol into (1 to the model's last slot)");
}

void VerifyArguments(CLI::App& command, Options& o)
{
    SlotArgument(command, o, "the template number to compare the finger with");
}

void ClearArguments(CLI::App& command, Options& o)
{
    auto* slot = command.add_option("SLOT", o.command, "the template number to clear");
    command.add_flag("--all", o.all, "clear every template (asks first, see --yes)")->excludes(slot);
}

void BackupArguments(CLI::App& command, Options& o)
{
    command.add_option("DIR", o.path,
                       "a new or empty folder (DIR/<port>/ for each of several ports)")
        ->required()
        ->check(FolderNamed);
}

void RestoreArguments(CLI::App& command, Options& o)
{
    command.add_option("DIR", o.path, "a folder written by backup")->required()->check(FolderNamed);
    command.add_flag("--force", o.force,
                     "take a folder without a whole manifest or of another template size");
    command.add_flag("--verify", o.verify, "read every template back and compare");
}

void CopyArguments(CLI::App& command, Options& o)
{
    command.add_option("--from", o.from, "the source port")->required()->type_name("PORT");
    command.add_option("--to", o.to, "a target port; repeatable")
        ->required()
        ->type_name("PORT")
        ->allow_extra_args(false);
}

void ImageArguments(CLI::App& command, Options& o)
{
    command.add_option("FILE", o.path, "where the image goes: FILE.png or FILE.bmp")->required();
}

} // namespace

const std::vector<Subcommand>& Subcommands()
{
    static const std::vector<Subcommand> table = {
        {"ports", {"list-ports"}, "list the serial ports, as the window lists them",
         "  kelvane-cli ports\n  kelvane-cli ports --json | jq -r '.ports[].name'",
         NoArguments, RunPorts},
        {"info", {}, "device name, model, firmware, settings and enrolled count",
         "  kelvane-cli -p ttyUSB0 info\n  kelvane-cli -p ttyUSB0 -p ttyUSB1 --json info",
         NoArguments, RunInfo},
        {"send", {}, "send one module command by name or code",
         "  kelvane-cli -p ttyUSB0 send get-enroll-count\n"
         "  kelvane-cli -p ttyUSB0 send set-security-level 4\n"
         "  kelvane-cli -p ttyUSB0 send read-template 5 five.fpt\n"
         "  kelvane-cli send --list",
         SendArguments, RunSend},
        {"enroll", {"enrol"}, "enrol a finger into SLOT",
         "  kelvane-cli -p ttyUSB0 enroll 5", EnrollArguments, RunEnroll},
        {"verify", {}, "verify a finger against SLOT",
         "  kelvane-cli -p ttyUSB0 verify 5", VerifyArguments, RunVerify},
        {"identify", {}, "identify a finger among the enrolled templates",
         "  kelvane-cli -p ttyUSB0 identify", NoArguments, RunIdentify},
        {"clear", {}, "clear SLOT, or every slot with --all",
         "  kelvane-cli -p ttyUSB0 clear 5\n  kelvane-cli -p ttyUSB0 clear --all --yes",
         ClearArguments, RunClear},
        {"backup", {}, "save every template into DIR with manifest.json",
         "  kelvane-cli -p ttyUSB0 backup ~/modules/door1\n"
         "  kelvane-cli -p ttyUSB0 -p ttyUSB1 backup /srv/modules",
         BackupArguments, RunBackup},
        {"restore", {}, "write the templates of DIR onto the module",
         "  kelvane-cli -p ttyUSB0 restore ~/modules/door1 --verify", RestoreArguments, RunRestore},
        {"copy", {}, "copy every template of one module onto others",
         "  kelvane-cli copy --from ttyUSB0 --to ttyUSB1 --to ttyUSB2", CopyArguments, RunCopy},
        {"image", {"capture"}, "capture a finger and save its image (PNG or BMP)",
         "  kelvane-cli -p ttyUSB0 image finger.png", ImageArguments, RunImage},
    };
    return table;
}

const Subcommand* FindSubcommand(const std::string& nameOrAlias)
{
    for (const Subcommand& command : Subcommands()) {
        if (nameOrAlias == command.name)
            return &command;
        for (const char* alias : command.aliases)
            if (nameOrAlias == alias)
                return &command;
    }
    return nullptr;
}

} // namespace cli
