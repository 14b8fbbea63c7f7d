/*
 * Turns errno values, error codes and exceptions into short French phrases. An exception is
 * reduced to its error code where it has one, the code's category picks a table, and the table
 * gives words or null. or_number then replaces null with the bare number, so an unlisted error
 * still yields a usable message.
 */
#include "core/system_error.hpp"

#include <cerrno>
#include <filesystem>
#include <new>
#include <string_view>

#include <fmt/format.h>
#include <netdb.h>

namespace lumo::core {
namespace {

// Null means "not in the table", which or_number relies on. Case values must differ, so an alias
// such as EWOULDBLOCK, equal to EAGAIN on Linux, cannot have its own case there.
const char* errno_words(int value) {
  switch (value) {
    case 0: return "aucune erreur";
    // Files and folders.
    case ENOENT: return "fichier ou dossier introuvable";
    case EACCES: return "accès refusé";
    case EPERM: return "opération non permise";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "un élément du chemin n'est pas un dossier";
    case ENOSPC: return "plus de place sur le disque";
    case EDQUOT: return "quota du disque atteint";
    case EROFS: return "disque en lecture seule";
    case EEXIST: return "existe déjà";
    case ENOTEMPTY: return "dossier non vide";
    case EMFILE: return "trop de fichiers ouverts";
    case ENFILE: return "trop de fichiers ouverts sur le système";
    case ENAMETOOLONG: return "nom trop long";
    case ELOOP: return "trop de liens symboliques";
    case EIO: return "erreur de lecture ou d'écriture sur le disque";
    case EXDEV: return "pas sur le même disque";
    case EFBIG: return "fichier trop gros";
    case EBUSY: return "ressource occupée";
    case ETXTBSY: return "fichier en cours d'utilisation";
    case ENOEXEC: return "pas un programme exécutable";
    case EINVAL: return "argument invalide";
    case ENOMEM: return "mémoire insuffisante";
    case EAGAIN: return "ressource momentanément indisponible";
    case EINTR: return "appel interrompu";
    case EBADF: return "descripteur de fichier invalide";
    case ECANCELED: return "opération annulée";
    // The network.
    case ECONNREFUSED: return "connexion refusée";
    case ECONNRESET: return "connexion coupée par l'autre côté";
    case ECONNABORTED: return "connexion abandonnée";
    case ETIMEDOUT: return "délai dépassé";
    case EHOSTUNREACH: return "hôte injoignable";
    case EHOSTDOWN: return "hôte hors ligne";
    case ENETUNREACH: return "réseau injoignable";
    case ENETDOWN: return "réseau hors service";
    case EADDRINUSE: return "adresse déjà utilisée";
    case EADDRNOTAVAIL: return "adresse non disponible";
    case EAFNOSUPPORT: return "famille d'adresses non prise en charge";
    case EPIPE: return "connexion rompue";
    case ENOTCONN: return "pas connecté";
    case EMSGSIZE: return "message trop long";
    default: return nullptr;
  }
}

// The network library's categories of its own, known by name so that this
// library needs none of its headers. Their values are the library's.
const char* misc_words(int value) {
  // These literals are not tied to the library's enum, so the compiler would not notice if the two
  // stopped matching.
  switch (value) {
    case 1: return "déjà ouvert";
    case 2: return "fin de la connexion";
    case 3: return "élément introuvable";
    case 4: return "trop de connexions à surveiller";
    default: return nullptr;
  }
}

// Resolver codes are numbered apart from errno: on Linux HOST_NOT_FOUND is 1, and so is EPERM. The
// category must therefore be known before the value is looked up.
const char* netdb_words(int value) {
  switch (value) {
    case HOST_NOT_FOUND: return "hôte introuvable";
    case TRY_AGAIN: return "hôte introuvable pour le moment";
    case NO_RECOVERY: return "échec de la recherche de l'hôte";
    case NO_DATA: return "l'hôte n'a pas d'adresse";
    default: return nullptr;
  }
}

const char* addrinfo_words(int value) {
  switch (value) {
    case EAI_SERVICE: return "port inconnu";
    case EAI_SOCKTYPE: return "type de connexion non pris en charge";
    default: return nullptr;
  }
}

// `value` is used only when `words` is null: (nullptr, 9999) gives "erreur système 9999".
std::string or_number(const char* words, int value) {
  if (words != nullptr) return words;
  return fmt::format("erreur système {}", value);
}

}  // namespace

std::string system_text(int errno_value) { return or_number(errno_words(errno_value), errno_value); }

std::string system_text(const std::error_code& code) {
  // name() returns a C string; the string_view makes the comparisons below go by text and not by
  // address.
  const std::string_view category = code.category().name();
  const int value = code.value();
  // On POSIX the system category also carries errno values, so both share one table.
  if (category == "generic" || category == "system") return or_number(errno_words(value), value);
  if (category == "asio.misc") return or_number(misc_words(value), value);
  if (category == "asio.netdb") return or_number(netdb_words(value), value);
  if (category == "asio.addrinfo") return or_number(addrinfo_words(value), value);
  // The category is left out of the text, so equal values from two unknown categories read the
  // same.
  return or_number(nullptr, value);
}

std::string exception_text(const std::exception& e) {
  // filesystem_error derives from system_error, so it must be tested first or the path would be
  // lost. The pointer form of dynamic_cast gives null on a mismatch instead of throwing.
  if (const auto* fs = dynamic_cast<const std::filesystem::filesystem_error*>(&e)) {
    // Without a path the message would begin with " : ". Only path1 is reported, even for a
    // two-path operation such as a rename.
    if (fs->path1().empty()) return system_text(fs->code());
    return fmt::format("{} : {}", fs->path1().string(), system_text(fs->code()));
  }
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) return system_text(sys->code());
  // This also catches classes derived from bad_alloc, such as bad_array_new_length.
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return "mémoire insuffisante";
  return e.what();
}

}  // namespace lumo::core
