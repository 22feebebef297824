// `store check`: every sealed template of the store opened with the site key and compared with
// its digest, so that a wrong key, a damaged row or a changed template is found before it would
// be wanted.
#pragma once

#include <string>
#include <vector>

#include "store/Store.h"

namespace fleet {

struct TemplateFault
{
    store::FingerEntry finger;
    store::StoreErrorKind kind = store::StoreErrorKind::Integrity;
    std::string message; // the store's
};

struct CheckResult
{
    int checked = 0;                  // templates that opened and matched
    std::vector<TemplateFault> faults; // in slot order
};

// Opens every finger's template. A failure of one template (Integrity, Key) is noted and the
// check goes on; a failure of the store itself (it is gone, locked) throws StoreError.
CheckResult CheckTemplates(store::Store& store);

} // namespace fleet
