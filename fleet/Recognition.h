// Who a module's slot is: the fleet slot's finger and person in the store, for identify and
// verify by name. A slot means the same finger on every module of the finger's model; on a
// module of another model the slot holds something else, and the store's finger is not taken
// for it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/Store.h"

struct ModuleSession;

namespace fleet {

struct Recognition
{
    int slot = 0;
    std::optional<store::FingerEntry> finger; // the store's finger in slot, of the module's model
    std::optional<store::Person> person;      // and its person
    // The store's finger in slot is of another model than the module's (its model then).
    std::string otherModel;
};

// The store's finger and person in slot, for a module of model.
Recognition WhoIsAt(store::Store& store, int slot, const std::string& model);

// The finger verify --person checks: the person's finger (finger given), or the one finger
// the person has. Throws StoreError (UnknownPerson) for a name the store does not know; an
// empty result with *problem set when the person has no such finger, none, or several and none
// was named.
std::optional<store::FingerEntry> FingerToVerify(store::Store& store, const std::string& person,
                                                 std::optional<int> finger, std::string* problem);

// "" when templates of finger fit the module of session; else why not, naming both models
// (another model, or another template size).
std::string ModelProblem(const store::FingerEntry& finger, const ModuleSession& session);

} // namespace fleet
