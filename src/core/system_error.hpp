// The French words for what the system says when a file or network call fails,
// for the end of a message ("saves/journal1.json : accès refusé").
#pragma once

#include <string>
#include <system_error>

namespace lumo::core {

// An errno value in a few words; one the table lacks reads "erreur système {n}".
std::string system_text(int errno_value);

// The same for an error code: the system's and the C library's categories go
// by their errno value, the network library's own (end of file, host not
// found…) by their category's name; any other reads "erreur système {n}".
std::string system_text(const std::error_code& code);

}  // namespace lumo::core
