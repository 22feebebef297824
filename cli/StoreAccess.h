// The store in kelvane-cli: opening the run's store (--store, KELVANE_STORE, the default file),
// its failures as the run's, and people and fingers as the output shows them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/ExitCode.h"
#include "store/Store.h"

namespace cli {

class Output;
struct Options;

// A command of the store alone done: its result lines and JSON object printed; exit code 0.
int StoreCommandDone(Output& out, nlohmann::ordered_json doc, const std::vector<std::string>& lines);

// Opens the run's store; createKey: the key file is made when absent (a command that seals).
Failure OpenRunStore(const Options& options, bool createKey, std::unique_ptr<store::Store>* store);

// For identify: the run's store when one is named or the default file is there; none (and no
// file made) otherwise.
Failure OpenStoreIfThere(const Options& options, std::unique_ptr<store::Store>* store);

// A failure of the store as the run's: a name it does not know or has already is a usage
// failure (2), no free slot a refusal (1), the rest (unreachable, not a store, locked, the key,
// a template that does not open) the file failure (4) of kind "store".
Failure StoreFailure(const store::StoreError& error);

// --finger as a finger number (0..9); a usage failure naming the fingers otherwise.
Failure ParseFinger(const std::string& text, int* finger);

// {"name": ..., "external_id": ... or null}
nlohmann::ordered_json PersonJson(const store::Person& person);

// "Slot 17: Ada Lovelace (right index)" and its JSON keys ("person", "finger") for a slot a
// module answered with; the store's words when it does not know the slot.
struct SlotPerson
{
    std::string line;
    nlohmann::ordered_json person; // null when the store does not know the slot
    nlohmann::ordered_json finger; // "right-index", or null
};
SlotPerson DescribeSlotPerson(int slot, const std::optional<store::Person>& person,
                              const std::optional<store::FingerEntry>& finger,
                              const std::string& otherModel, const std::string& moduleModel);

} // namespace cli
