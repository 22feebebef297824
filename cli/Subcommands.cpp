/*
 * Declares every kelvane-cli command in one table: its name, aliases, help line, examples, a
 * function that adds its arguments and options to its CLI11 app bound to fields of Options, the
 * function that runs it, and, for commands under person, store, module or group, that group word.
 * The argument functions only bind words to fields and refuse bad ones at parse time; what a field
 * means, such as o.command holding send's COMMAND and the SLOT of enroll, verify and clear, is
 * left to the run functions. CommandGroups lists the group words. FindSubcommand looks up only the
 * commands outside any group, by name or alias.
 */
#include "cli/Subcommands.h"

#include <CLI/CLI.hpp>

#include "cli/Commands.h"
#include "cli/Texts.h"
#include "res/ResourceIds.h"

namespace cli {

namespace {

// Argument builder for every table entry whose command takes no words or options of its own; it
// adds nothing to the app.
void NoArguments(CLI::App&, Options&) {}

// A folder named by an empty word (an unset variable in a script) is refused with the other
// values, before any port is opened.
std::string FolderNamed(const std::string& folder)
{
    // CLI11 validator convention: an empty string accepts the value, a non-empty string rejects it
    // with that text as the message, so an empty DIR such as "" fails at parse time.
    return folder.empty() ? Text(IDS_EMPTY_FOLDER_NAME) : std::string();
}

void SendArguments(CLI::App& command, Options& o)
{
    // COMMAND is a single word in o.command; the VALUE words after it are collected in order into
    // o.values, so read-template 5 five.fpt yields the values 5 and five.fpt.
    command.add_option("COMMAND", o.command,
                       "the module command: its name (get-enroll-count) or code (0x128); "
                       "send --list names them all");
    command.add_option("VALUE", o.values,
                       "its value (a slot, a level, ...), or SLOT and FILE for the template "
                       "commands");
    // --list is a flag only; the parser still allows COMMAND beside it, since neither positional
    // is marked required.
    command.add_flag("--list", o.list, "list the commands: name, values, code and text");
}

void PersonOption(CLI::App& command, Options& o, const char* help)
{
    // type_name sets the placeholder shown in help (--person NAME); the value is stored as given.
    command.add_option("--person", o.person, help)->type_name("NAME");
}

void FingerOption(CLI::App& command, Options& o, const char* help)
{
    // The finger is stored as text here; turning it into a number is done elsewhere, not by the
    // parser.
    command.add_option("--finger", o.finger, help)->type_name("FINGER");
}

void EnrollArguments(CLI::App& command, Options& o)
{
    // SLOT shares o.command with send's COMMAND and stays text; SLOT and --person are both
    // optional here, so the parser does not force a choice between them.
    command.add_option("SLOT", o.command,
                       "the template number to enrol into (1 to the model's last slot); or "
                       "--person and --finger");
    PersonOption(command, o, "enrol a finger of this person of the store, into its fleet slot");
    FingerOption(command, o, "with --person: which finger (right-index, left-thumb, ...)");
}

void VerifyArguments(CLI::App& command, Options& o)
{
    // As in enroll, SLOT lands in o.command and neither it nor --person is required by the parser.
    command.add_option("SLOT", o.command, "the template number to compare the finger with; or --person");
    PersonOption(command, o, "compare with this person's finger in the store");
    FingerOption(command, o, "with --person: which finger, when the person has several");
}

void ClearArguments(CLI::App& command, Options& o)
{
    // excludes makes SLOT together with --all a parse error in CLI11; giving neither is not
    // refused here.
    auto* slot = command.add_option("SLOT", o.command, "the template number to clear");
    command.add_flag("--all", o.all, "clear every template (asks first, see --yes)")->excludes(slot);
}

void BackupArguments(CLI::App& command, Options& o)
{
    // DIR is required and checked by FolderNamed, so both a missing DIR and an empty word are
    // refused at parse time.
    command.add_option("DIR", o.path,
                       "a new or empty folder (DIR/<port>/ for each of several ports)")
        ->required()
        ->check(FolderNamed);
}

void RestoreArguments(CLI::App& command, Options& o)
{
    command.add_option("DIR", o.path, "a folder written by backup")->required()->check(FolderNamed);
    // --force and --verify are independent flags; restore also runs with both or neither.
    command.add_flag("--force", o.force,
                     "take a folder without a whole manifest or of another template size");
    command.add_flag("--verify", o.verify, "read every template back and compare");
}

void CopyArguments(CLI::App& command, Options& o)
{
    // --from takes exactly one port and must be given.
    command.add_option("--from", o.from, "the source port")->required()->type_name("PORT");
    // allow_extra_args(false) makes each --to take one port, so the word after it is not
    // swallowed; repeating --to collects more ports into o.to.
    command.add_option("--to", o.to, "a target port; repeatable")
        ->required()
        ->type_name("PORT")
        ->allow_extra_args(false);
}

void WatchArguments(CLI::App& command, Options& o)
{
    // expected(1, -1) takes one or more words, so every word after --on-match becomes the program
    // or its arguments; that is why the help tells to give it last.
    command.add_option("--on-match", o.onMatch,
                       "run PROGRAM [ARG...] for each match (no shell), the facts in KELVANE_* "
                       "variables and as JSON on its standard input; give it last")
        ->type_name("PROGRAM [ARG...]")
        ->expected(1, -1);
    // Stored as given; 10 is the default named in help, with no default value set here.
    command.add_option("--hook-timeout", o.hookTimeoutSeconds,
                       "seconds a hook may run before it is killed (default 10)")
        ->type_name("SECONDS");
    // The URL is stored as given; no check on its scheme is made at parse time.
    command.add_option("--mqtt", o.mqttUrl, "publish the events on this MQTT broker (mqtt://HOST[:PORT], mqtts://...)")
        ->type_name("URL");
    command.add_option("--mqtt-credentials", o.mqttCredentials,
                       "the broker's user (first line) and password (second), a file of mode 0600")
        ->type_name("FILE");
    command.add_option("--mqtt-ca", o.mqttCa, "mqtts: the certificate authority to trust (default: the system's)")
        ->type_name("FILE");
    // Stored as given; the 1000 in help is not set here.
    command.add_option("--mqtt-queue", o.mqttQueue, "events kept while the broker is away (default 1000)")
        ->type_name("N");
    // --homeassistant is a flag of its own; the parser does not tie it to --mqtt.
    command.add_flag("--homeassistant", o.homeAssistant,
                     "with --mqtt: Home Assistant discovery, each module a device");
}

void ImageArguments(CLI::App& command, Options& o)
{
    // One file name is required; whether it ends in .png or .bmp is not checked by the parser.
    command.add_option("FILE", o.path, "where the image goes: FILE.png or FILE.bmp")->required();
}

void PersonAddArguments(CLI::App& command, Options& o)
{
    // o.names is a list, but expected(1) lets exactly one NAME in, so it holds a single name.
    command.add_option("NAME", o.names, "the person's name, unique in the store")->required()->expected(1);
    // The each callback runs for every value given, so externalIdGiven is set even for
    // --external-id "", which tells an explicit empty id apart from none at all.
    command.add_option("--external-id", o.externalId, "an identifier of one's own (a staff number)")
        ->type_name("ID")
        ->each([&o](const std::string&) { o.externalIdGiven = true; });
}

void PersonRenameArguments(CLI::App& command, Options& o)
{
    // Exactly two words: o.names[0] is the old name, o.names[1] the new one; one or three words is
    // a parse error.
    command.add_option("NAMES", o.names, "OLD and NEW: the name now and the name it becomes")
        ->required()
        ->expected(2);
}

void PersonRemoveArguments(CLI::App& command, Options& o)
{
    // Exactly one NAME, stored as the only element of o.names.
    command.add_option("NAME", o.names, "the person to remove")->required()->expected(1);
}

void StoreImportArguments(CLI::App& command, Options& o)
{
    // DIR is required, like backup's, but without the FolderNamed check.
    command.add_option("DIR", o.path, "a backup folder (written by backup, with its manifest)")->required();
    // --names is required, so the parser refuses an import without a names file before anything is
    // read.
    command.add_option("--names", o.namesFile,
                       "a CSV file of slot,name,finger rows: who each template is (the people "
                       "must be in the store)")
        ->type_name("FILE")
        ->required();
}

void StoreExportArguments(CLI::App& command, Options& o)
{
    command.add_option("DIR", o.path, "a new or empty folder")->required();
    // --model is optional; left empty it is stored as such.
    command.add_option("--model", o.model,
                       "the model whose fleet slots to export (needed when the store holds "
                       "several)")
        ->type_name("MODEL");
}

void ModuleAddArguments(CLI::App& command, Options& o)
{
    // The module name goes into o.names as its only element, like person and group names.
    command.add_option("NAME", o.names, "the site's name for the module (door-2)")->required()->expected(1);
    // Each --group takes one group, as with copy's --to, and repeating it collects more into
    // o.groups.
    command.add_option("--group", o.groups, "a group the module is in (it holds the fingers of the "
                                            "people granted it); repeatable")
        ->type_name("GROUP")
        ->allow_extra_args(false);
}

void ModuleAdoptArguments(CLI::App& command, Options& o)
{
    // The name of the registered module being replaced; exactly one word.
    command.add_option("NAME", o.names, "the registered module the one on the port replaces")
        ->required()
        ->expected(1);
}

void GroupAddArguments(CLI::App& command, Options& o)
{
    // One group name, stored as the only element of o.names.
    command.add_option("NAME", o.names, "the group's name, unique in the store")->required()->expected(1);
}

void PersonGroupArguments(CLI::App& command, Options& o)
{
    // Exactly two words, the person first and the group second, shared by grant and revoke.
    command.add_option("NAMES", o.names, "NAME and GROUP: the person and the group")->required()->expected(2);
}

void SyncArguments(CLI::App& command, Options& o)
{
    // The same o.verify field that restore's --verify sets.
    command.add_flag("--verify", o.verify, "read back every slot held for the store and compare");
    // --dry-run and --prune are independent flags; the parser allows both together.
    command.add_flag("--dry-run", o.dryRun, "print what would be written and cleared, touch nothing");
    command.add_flag("--prune", o.prune,
                     "clear templates the store does not know too (asks first, see --yes)");
}

} // namespace

const std::vector<Subcommand>& Subcommands()
{
    // Built once, on the first call, as a function-local static, so the pointers FindSubcommand
    // returns stay valid for the whole run. Entries with a group word may reuse a name (add and
    // list appear under several groups); grant and revoke carry "person" though they sit after the
    // group entries.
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
        {"enroll", {"enrol"}, "enrol a finger into SLOT, or a person's finger into the store",
         "  kelvane-cli -p ttyUSB0 enroll 5\n"
         "  kelvane-cli -p ttyUSB0 enroll --person 'Ada Lovelace' --finger right-index",
         EnrollArguments, RunEnroll},
        {"verify", {}, "verify a finger against SLOT, or against a person's",
         "  kelvane-cli -p ttyUSB0 verify 5\n  kelvane-cli -p ttyUSB0 verify --person 'Ada Lovelace'",
         VerifyArguments, RunVerify},
        {"identify", {}, "identify a finger among the enrolled templates (and its person)",
         "  kelvane-cli -p ttyUSB0 identify\n  kelvane-cli -p ttyUSB0 --json identify | jq .person.name",
         NoArguments, RunIdentify},
        {"watch", {}, "wait for fingers on every port and report each one, until stopped",
         "  kelvane-cli -p ttyUSB0 -p ttyUSB1 watch\n"
         "  kelvane-cli -p ttyUSB0 --json-lines watch --on-match /usr/local/bin/open-door",
         WatchArguments, RunWatch},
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

        {"add", {}, "add a person to the store",
         "  kelvane-cli person add 'Ada Lovelace'\n"
         "  kelvane-cli person add 'Ada Lovelace' --external-id E-1001",
         PersonAddArguments, RunPersonAdd, "person"},
        {"list", {"ls"}, "the people of the store with their fingers and slots",
         "  kelvane-cli person list\n  kelvane-cli person list --json | jq -r '.people[].name'",
         NoArguments, RunPersonList, "person"},
        {"rename", {}, "give a person of the store another name",
         "  kelvane-cli person rename 'Ada Byron' 'Ada Lovelace'", PersonRenameArguments,
         RunPersonRename, "person"},
        {"remove", {"rm"}, "remove a person and their templates from the store (asks first)",
         "  kelvane-cli person remove 'Ada Lovelace'\n"
         "  kelvane-cli -p ttyUSB0 person remove 'Ada Lovelace' --yes",
         PersonRemoveArguments, RunPersonRemove, "person"},

        {"import", {}, "adopt a backup folder's templates into the store, named by a CSV file",
         "  kelvane-cli store import ~/modules/door1 --names door1.csv", StoreImportArguments,
         RunStoreImport, "store"},
        {"export", {}, "one model's fleet slots as a backup folder that restore takes",
         "  kelvane-cli store export ~/fleet-kt06\n"
         "  kelvane-cli -p ttyUSB1 restore ~/fleet-kt06 --verify",
         StoreExportArguments, RunStoreExport, "store"},
        {"log", {}, "the store's audit log: who changed what, and when",
         "  kelvane-cli store log\n  kelvane-cli store log --json | jq '.entries[-1]'", NoArguments,
         RunStoreLog, "store"},
        {"check", {}, "open every sealed template and compare it with its digest",
         "  kelvane-cli store check", NoArguments, RunStoreCheck, "store"},

        {"add", {}, "register the module on the port under NAME, by what it reports",
         "  kelvane-cli module add door-2 -p ttyUSB0", ModuleAddArguments, RunModuleAdd, "module"},
        {"list", {"ls"}, "the modules of the store", "  kelvane-cli module list", NoArguments,
         RunModuleList, "module"},
        {"adopt", {}, "take the module on the port as NAME (a replacement); sync then fills it",
         "  kelvane-cli -p ttyUSB1 module adopt door-2\n  kelvane-cli -p ttyUSB1 sync",
         ModuleAdoptArguments, RunModuleAdopt, "module"},

        {"add", {}, "add a group: its modules hold the fingers of the people granted it",
         "  kelvane-cli group add staff\n  kelvane-cli -p ttyUSB0 module add door-2 --group staff",
         GroupAddArguments, RunGroupAdd, "group"},
        {"list", {"ls"}, "the groups with their modules and people", "  kelvane-cli group list",
         NoArguments, RunGroupList, "group"},
        {"grant", {}, "put a person's fingers on the modules of a group (at the next sync)",
         "  kelvane-cli person grant 'Ada Lovelace' staff", PersonGroupArguments, RunPersonGrant,
         "person"},
        {"revoke", {}, "take a person's fingers off the modules of a group (at the next sync)",
         "  kelvane-cli person revoke 'Ada Lovelace' staff", PersonGroupArguments, RunPersonRevoke,
         "person"},

        {"sync", {}, "make each module hold exactly the fingers the store gives it",
         "  kelvane-cli -p ttyUSB0 -p ttyUSB1 sync\n  kelvane-cli -p ttyUSB0 sync --dry-run\n"
         "  kelvane-cli -p ttyUSB0 --json sync --verify",
         SyncArguments, RunSync},
        {"status", {}, "every registered module: its groups, and how far it is behind the store",
         "  kelvane-cli status\n  kelvane-cli status --json | jq '.modules[] | select(.behind > 0)'",
         NoArguments, RunStatus},
    };
    // A reference to the one static table; callers never get a copy.
    return table;
}

const std::vector<CommandGroup>& CommandGroups()
{
    // The same words the table's grouped entries carry, with a help line for each group.
    static const std::vector<CommandGroup> groups = {
        {"person", "the people of the store: add, list, rename, remove, grant, revoke"},
        {"store", "the store: import and export backups, its log, check its templates"},
        {"module", "the modules of the store: add, list, adopt"},
        {"group", "groups of modules and people: add, list"},
    };
    return groups;
}

bool IsCommandGroup(const std::string& name)
{
    // Linear search over four entries; the match is exact and case-sensitive.
    for (const CommandGroup& group : CommandGroups())
        if (name == group.name)
            return true;
    return false;
}

const Subcommand* FindSubcommand(const std::string& nameOrAlias)
{
    for (const Subcommand& command : Subcommands()) {
        // Grouped entries are skipped, so a top-level "list" or "ls" finds nothing instead of
        // resolving to person list.
        if (command.group)
            continue;
        if (nameOrAlias == command.name)
            return &command;
        // Aliases are checked after the name, per entry, e.g. "enrol" gives enroll, "list-ports"
        // gives ports and "capture" gives image.
        for (const char* alias : command.aliases)
            if (nameOrAlias == alias)
                return &command;
    }
    // nullptr when no top-level name or alias matches, including the group words such as "person".
    return nullptr;
}

} // namespace cli
