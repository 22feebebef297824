// How a failure of the database reads to the store's user.
#include "store/SqlStore.h"

namespace store {

// Never returns. Each listed failure throws its own kind, and Other, like any value the switch
// does not name, reaches the Database throw at the end.
void RaiseStoreError(const SqlError& error, const SqlEngine& engine, std::string_view doing,
                     std::chrono::milliseconds busyTimeout)
{
    const std::string what = std::string(doing);
    switch (error.failure())
    {
    // A uniqueness clash and a retry request read the same to the user. Both are a Conflict with
    // another station writing the same entry, and the store's error text is kept in parentheses.
    case SqlFailure::Unique:
    case SqlFailure::Retry:
        throw StoreError(StoreErrorKind::Conflict, what + ": another station changed the same entry at the same "
                                                          "time (" + error.what() + "); nothing was written");
    case SqlFailure::ForeignKey:
        throw StoreError(StoreErrorKind::Conflict, what + ": what it refers to was removed meanwhile (" +
                                                          error.what() + "); nothing was written");
    case SqlFailure::Check:
        throw StoreError(StoreErrorKind::BadValue, what + ": " + error.what() + "; nothing was written");
    // Busy names the store and the wait. A busyTimeout of 5000 ms reads "waited 5000 ms", so the
    // user sees how long the lock held before the step was given up.
    case SqlFailure::Busy:
        throw StoreError(StoreErrorKind::Busy, engine.Where() + " is locked by another process or station "
                                                   "(waited " + std::to_string(busyTimeout.count()) + " ms): " +
                                                   what + " was not done");
    case SqlFailure::NotADatabase:
        throw StoreError(StoreErrorKind::NotAStore, engine.Where() + " is not a kelvane store (" + error.what() + ")");
    case SqlFailure::Lost:
        throw StoreError(StoreErrorKind::Unreachable, "lost the connection to " + engine.Where() + " while " + what +
                                                          ": " + error.what());
    // Other leaves the switch so that the generic Database error below carries the engine's own
    // text.
    case SqlFailure::Other:
        break;
    }
    throw StoreError(StoreErrorKind::Database, engine.Where() + ": " + what + " failed: " + error.what());
}

} // namespace store
