// The French words for what the system says when a file or network call fails,
// for the end of a message ("saves/journal1.json : accès refusé").
#pragma once

#include <exception>
#include <string>
#include <system_error>

namespace lumo::core {

// An errno value in a few words; one the table lacks reads "erreur système {n}".
std::string system_text(int errno_value);

// The same for an error code: the system's and the C library's categories go
// by their errno value, the network library's own (end of file, host not
// found…) by their category's name; any other reads "erreur système {n}".
std::string system_text(const std::error_code& code);

// What a caught exception says, in the same words: a file system error as
// "{path} : {system_text}", another system error by its code, a failed
// allocation as "mémoire insuffisante", any other by its own text.
std::string exception_text(const std::exception& e);

}  // namespace lumo::core
