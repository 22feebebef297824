// A finger command's further answer as the prompt a caller's callback gets.
#pragma once

#include "kelvane/module.hpp"
#include "ops/Answer.h"

namespace kelvane::detail {

Prompt PromptOf(const ops::Answer& answer);

} // namespace kelvane::detail
