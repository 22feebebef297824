// A mistyped sub-command: found before the parser sees the words (which would only say that a
// sub-command is required), and the nearest name offered instead.
#pragma once

#include <string>
#include <vector>

namespace cli {

// The first word of args (the program's name left out) that is neither an option nor the
// value of a global option: the sub-command as the user wrote it ("" when there is none).
std::string FirstCommandWord(const std::vector<std::string>& args);

// What the user most likely meant by word: a sub-command's name, or "send NAME" for a module
// command's name; "" when nothing is near enough to offer.
std::string NearestCommand(const std::string& word);

// The edit distance between a and b (insertions, deletions, substitutions).
std::size_t EditDistance(const std::string& a, const std::string& b);

} // namespace cli
