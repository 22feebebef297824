// The sub-commands' runners. Each returns the run's exit code and has printed its results (or
// its one JSON object) and its problems.
#pragma once

#include "cli/Options.h"

namespace cli {

class Output;
class PacketLog;

struct Context
{
    const Options& options;
    Output& out;
    PacketLog& log;
};

int RunPorts(Context& context);
int RunInfo(Context& context);
int RunSend(Context& context);
int RunEnroll(Context& context);
int RunVerify(Context& context);
int RunIdentify(Context& context);
int RunClear(Context& context);
int RunBackup(Context& context);
int RunRestore(Context& context);
int RunCopy(Context& context);
int RunImage(Context& context);

// People and the store.
int RunPersonAdd(Context& context);
int RunPersonList(Context& context);
int RunPersonRename(Context& context);
int RunPersonRemove(Context& context);
int RunStoreImport(Context& context);
int RunStoreExport(Context& context);
int RunStoreLog(Context& context);
int RunStoreCheck(Context& context);
int RunModuleAdd(Context& context);
int RunModuleList(Context& context);
int RunModuleAdopt(Context& context);

// Groups, and keeping the modules equal to the store.
int RunGroupAdd(Context& context);
int RunGroupList(Context& context);
int RunPersonGrant(Context& context);
int RunPersonRevoke(Context& context);
int RunSync(Context& context);
int RunStatus(Context& context);

// Events.
int RunWatch(Context& context);

} // namespace cli
