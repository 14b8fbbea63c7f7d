/*
 * Checks the French wording of system errors, reached from a bare errno value, from an error code
 * with its category, and from a caught exception. The category decides how a number is read: the
 * same value means one thing as errno and another in the network library. Numbers without a known
 * text fall back to a message that quotes them.
 */
#include "core/system_error.hpp"

#include <cerrno>
#include <filesystem>
#include <future>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include <boost/asio/error.hpp>
#include <gtest/gtest.h>

namespace lumo::core {
namespace {

// 9999 and -3 have no wording of their own and show the fallback, sign included.
TEST(SystemText, SaysErrnoValuesInFrenchAndOthersByNumber) {
  const struct {
    int value;
    const char* text;
  } cases[] = {
      {ENOENT, "fichier ou dossier introuvable"},
      {EACCES, "accès refusé"},
      {EISDIR, "c'est un dossier"},
      {ENOSPC, "plus de place sur le disque"},
      {EROFS, "disque en lecture seule"},
      {ECONNREFUSED, "connexion refusée"},
      {ETIMEDOUT, "délai dépassé"},
      {EADDRINUSE, "adresse déjà utilisée"},
      {9999, "erreur système 9999"},
      {-3, "erreur système -3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(system_text(c.value), c.text);
    // On POSIX the generic and system categories both carry errno values, so all three calls must
    // agree.
    EXPECT_EQ(system_text(std::error_code(c.value, std::generic_category())), c.text);
    EXPECT_EQ(system_text(std::error_code(c.value, std::system_category())), c.text);
  }
}

TEST(SystemText, ReadsTheNetworkLibrarysCodesAndNoOtherCategory) {
  namespace error = boost::asio::error;
  const struct {
    // The Boost codes convert to std::error_code and keep their category, by which system_text
    // tells them apart. End of file, for one, is no errno value although its number is also one.
    std::error_code code;
    std::string text;
  } cases[] = {
      {std::make_error_code(std::errc::permission_denied), "accès refusé"},
      {boost::system::error_code(error::eof), "fin de la connexion"},
      {boost::system::error_code(error::host_not_found), "hôte introuvable"},
      {boost::system::error_code(error::connection_refused), "connexion refusée"},
      {boost::system::error_code(error::connection_reset), "connexion coupée par l'autre côté"},
      {boost::system::error_code(error::operation_aborted), "opération annulée"},
      {boost::system::error_code(error::service_not_found), "port inconnu"},
      // A category whose values are not errno values is never read as one.
      {std::make_error_code(std::future_errc::broken_promise),
       "erreur système " + std::to_string(static_cast<int>(std::future_errc::broken_promise))},
      {boost::system::error_code(99, boost::asio::error::get_misc_category()), "erreur système 99"},
  };
  // Number 99 in the miscellaneous category is an errno value elsewhere, yet it must come out as a
  // bare number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.category().name());
    EXPECT_EQ(system_text(c.code), c.text);
  }
}

// A filesystem error gives its path and then the reason; the operation, here `mkdir`, is dropped,
// and without a path the reason stands alone. A plain runtime_error has no code to translate, so
// its own text is kept.
TEST(SystemText, SaysCaughtExceptionsInTheSameWords) {
  const auto perm = std::make_error_code(std::errc::permission_denied);
  EXPECT_EQ(exception_text(std::filesystem::filesystem_error("mkdir", "saves/a", perm)), "saves/a : accès refusé");
  EXPECT_EQ(exception_text(std::filesystem::filesystem_error("mkdir", perm)), "accès refusé");
  EXPECT_EQ(exception_text(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again))),
            "ressource momentanément indisponible");
  EXPECT_EQ(exception_text(std::bad_alloc()), "mémoire insuffisante");
  EXPECT_EQ(exception_text(std::runtime_error("boum")), "boum");
}

}  // namespace
}  // namespace lumo::core
