// What the person at the sensor is told while a finger command runs: the module's further
// answers ("Input your finger", "Two More", ...) as progress lines, prompt events and the
// "progress" list of the JSON result.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "ops/Command.h"

namespace cli {

struct Context;

// The callback a finger command's runner gets: each further answer shown, and added to the
// "progress" array of document (the port's JSON result). It never stops the wait itself
// (Ctrl-C does, with FP CANCEL). placeAnnounced: PromptForFinger has just asked for a finger,
// so the module's first "Input your finger" is no second prompt event.
ops::AnswerCallback RelayPrompts(Context& context, const std::string& port, nlohmann::ordered_json& document,
                                 bool placeAnnounced);

// The first prompt, before the command goes out: place a finger.
void PromptForFinger(Context& context, const std::string& port);

} // namespace cli
