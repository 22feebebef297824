// The folders of the XDG base directory rules, and making a private folder.
#pragma once

#include <string>

namespace store {

// $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome();
// $XDG_CONFIG_HOME, else ~/.config.
std::string ConfigHome();

// Makes folder and any missing parents, each made 0700 (those that exist keep their mode).
// False with the system's reason in *error when a component cannot be made.
bool MakePrivateFolders(const std::string& folder, std::string* error);

// The folder part of a path ("." when it has none).
std::string ParentFolder(const std::string& path);

} // namespace store
