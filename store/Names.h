// What the store takes as a name of a person, a module or a group, and as other text it keeps.
#pragma once

#include <string_view>

namespace store {

constexpr std::size_t kMaxNameBytes = 200;

// Throws StoreError (BadValue) naming what (“a person's name”) when text is empty, longer than
// kMaxNameBytes, not UTF-8, holds a control character (C0, DEL or C1: a name is printed on
// terminals and in logs), or begins or ends with a space (two names that look alike).
void CheckName(std::string_view text, std::string_view what);
// The same rules, but an empty text is allowed (an external id, a port).
void CheckText(std::string_view text, std::string_view what);

} // namespace store
