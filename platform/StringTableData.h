// The string table's texts as C++ tables, one per language, made from res/kelvane_*.ts at build
// time: the command line and the library look texts up here without Qt (the window reads the
// same files through QTranslator).
#pragma once

#include <string_view>
#include <vector>

namespace texts {

// The languages that have a table, as their files name them: "en", "zh_CN".
std::vector<std::string_view> TableLanguages();

// A text worded for no number in particular (a text without numerus forms, or the general
// form of one that has them).
constexpr long long kNoCount = -1;

// Which numerus form of a language's texts a number takes, in the order Qt Linguist gives them:
// English "1 template" (0) and "2 templates" (1, also for 0 and kNoCount); Chinese has one form.
int NumerusForm(std::string_view language, long long count);

// The UTF-8 text of an id in one language's table, in its form for count (a text with
// numerus forms, "%d template" / "%d templates"; other texts have one); nullptr when that table
// lacks the id or there is no such table.
const char* TableText(std::string_view language, int id, long long count = kNoCount);

// The text of an id in a language, else in English (which holds every text); "" for an id
// neither has, as the window's lookup answers.
const char* TextOrEnglish(std::string_view language, int id, long long count = kNoCount);

} // namespace texts
