// The fleet's words for what the store holds, from the string table (the user's language).
#pragma once

#include <string>

namespace fleet {

// "right index" (0..9 as store/Store.h numbers the fingers); the store's name for another.
std::string FingerText(int finger);

} // namespace fleet
