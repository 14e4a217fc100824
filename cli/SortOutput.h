#pragma once

#include <functional>
#include <string>

#include "cli/Cli.h"
#include "cli/OutputWriter.h"
#include "cli/SortOptions.h"

namespace tessik::cli {

// Writes the output of tessik sort where -o says, as docs/cli-sort.md
// tells: FILE opened as it is (owner, group and mode kept; refused when it
// may not be written), written only once the whole output exists, and, when
// FILE is an input, a whole copy written to a temporary file first, so that
// a failure leaves either FILE as it was or the whole output in the copy.
// `write` writes the whole output to the writer it is given; it may be
// called twice. Returns the exit status, having said what failed.
int WriteSortOutput(const SortOptions& opt, const Io& io, const std::function<void(OutputWriter&)>& write);

}  // namespace tessik::cli
