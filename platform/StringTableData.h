// The string table's texts as C++ tables, one per language, made from res/kelvane_*.ts at build
// time: the command line and the library look texts up here without Qt (the window reads the
// same files through QTranslator).
#pragma once

#include <string_view>
#include <vector>

namespace texts {

// The languages that have a table, as their files name them: "en", "zh_CN".
std::vector<std::string_view> TableLanguages();

// The UTF-8 text of an id in one language's table; nullptr when that table lacks the id or
// there is no such table.
const char* TableText(std::string_view language, int id);

// The text of an id in a language, else in English (which holds every text); "" for an id
// neither has, as the window's lookup answers.
const char* TextOrEnglish(std::string_view language, int id);

} // namespace texts
