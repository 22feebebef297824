// The module's occupied slots, found as the bulk transfers find them: the enrolled count, then
// Get Template Status slot by slot until as many were found.
#pragma once

#include <atomic>
#include <vector>

#include "ops/Answer.h"

struct ModuleSession;

namespace ops {

// The occupied slots in ascending order into *slots. Done when every slot was asked or as many
// were found as the count says; a slot whose status the module refuses is left out and the
// search goes on. Otherwise the answer that ended it (Communication, Unsupported, the count's
// refusal), or Stopped when *stop was set between two slots.
Answer OccupiedSlots(ModuleSession& session, std::vector<int>* slots,
                     const std::atomic<bool>* stop = nullptr);

} // namespace ops
