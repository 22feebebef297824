/*
 * Opens each finger's template in turn and tallies it; Integrity and Key failures become faults
 * while the check goes on.
 */
#include "fleet/TemplateCheck.h"

namespace fleet {

CheckResult CheckTemplates(store::Store& store)
{
    CheckResult result;
    for (const store::FingerEntry& finger : store.Fingers()) {
        try {
            // Called only for its throw; the template itself is unused.
            store.Template(finger);
            ++result.checked;
        } catch (const store::StoreError& e) {
            // Any other kind ends the whole check.
            if (e.kind() != store::StoreErrorKind::Integrity && e.kind() != store::StoreErrorKind::Key)
                throw;
            result.faults.push_back({finger, e.kind(), e.what()});
        }
    }
    return result;
}

} // namespace fleet
