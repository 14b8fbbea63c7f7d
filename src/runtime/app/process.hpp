// Child processes started from an argument vector, never through a shell, so
// that no text handed to them can change what runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/error.hpp"

namespace lumo::app {

struct ProcessOutput {
  int status = 0;   // the exit status; -1 when a signal ended the child
  std::string out;  // what it wrote on its standard output, at most 1 MiB
};

// Runs argv[0] (looked up on PATH), waits for it and gathers its standard
// output; nothing when the program is not installed. Fails when it cannot be
// started: "{program} : {reason}".
core::Result<std::optional<ProcessOutput>> run_captured(const std::vector<std::string>& argv);

// Starts argv[0] (looked up on PATH) without waiting; a worker reaps it when it
// ends, so no zombie is left.
core::Result<void> start_detached(const std::vector<std::string>& argv);

}  // namespace lumo::app
