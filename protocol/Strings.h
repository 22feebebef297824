// One lookup of user-visible texts by string id, so that the dialog's translated string
// table serves the protocol layer without this layer knowing the toolkit.
#pragma once

#include <functional>
#include <string>

using StringLookup = std::function<std::string(int id)>;
// The lookup of a text worded for a number: the form of the user's language for count
// ("%d template" for 1, "%d templates" for others, one form for every number in Chinese).
using NumerusLookup = std::function<std::string(int id, long long count)>;

// Replaces the lookup (nullptr restores the built-in English texts). Call before any
// exchange starts; the lookup itself must be callable from any thread.
void SetStringLookup(StringLookup lookup);

// The text of a string id, UTF-8. Without a lookup set, the built-in English text of the ids
// this layer uses; an unknown id gives an empty string.
std::string LoadStr(int id);

// Replaces the lookup of texts worded for a number (nullptr: LoadStr's text for every number).
// Call before any exchange starts; the lookup must be callable from any thread.
void SetNumerusLookup(NumerusLookup lookup);

// The text of a string id in the form its language gives count.
std::string LoadNumerusStr(int id, long long count);
