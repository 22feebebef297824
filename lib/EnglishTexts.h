// The library's words: the string table's English texts without Qt, for the messages of the
// layers below (result texts, refusals, backup and restore reports) and for the library's own.
#pragma once

#include <string>

#include "ops/Describe.h"

namespace kelvane::detail {

// Routes the string lookup of the layers below to the English table made from the string
// table at build time. The library links its own copy of those layers, so this sets nothing
// outside it. Safe to call from any thread, any number of times.
void UseEnglishTexts();

using ops::OneLine;

} // namespace kelvane::detail
