// The words for what is wrong with a backup folder or one of its files (FileProblem, Bulk.h):
// from the string table, one line, naming the file and what the check found.
#pragma once

#include <string>

#include "ops/Bulk.h"

namespace ops {

// Empty for FileProblemKind::None.
std::string DescribeFileProblem(const FileProblem& problem);

} // namespace ops
