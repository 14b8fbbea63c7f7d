/*
 * Builds a new translation folder that starts out as a copy of the current language.
 * new_language_pack first claims a free folder, then fills it with the manifest, the launcher
 * table, the README and the exported game texts. The first failing step ends the work and its
 * error goes to the caller. The two text builders above only return strings; the writing is done
 * in new_language_pack.
 */
#include "runtime/language_pack.hpp"

#include <cstdint>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "core/file.hpp"
#include "core/json.hpp"
#include "core/json_write.hpp"
#include "core/safe_path.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"
#include "runtime/text_export.hpp"

namespace lumo {
namespace {

// Enough for any player; a bound keeps a folder full of such names from looping for long.
constexpr std::uint32_t MAX_PACK_NUMBER = 10000;

core::Error fs_error(const std::filesystem::path& path, const std::error_code& ec) {
  return core::Error::format("{} : {}", path.string(), core::system_text(ec));
}

std::string manifest_text(config::Lang base) {
  // The ordered type keeps the keys as inserted, so the translator finds "name" first. "font" is
  // null until a font file is put in the folder and named here.
  nlohmann::ordered_json manifest;
  manifest["name"] = "Nouvelle langue";
  manifest["base"] = std::string(config::lang_code(base));
  manifest["font"] = nullptr;
  return core::json::pretty(manifest) + "\n";
}

std::string launcher_text(config::Lang base) {
  nlohmann::ordered_json table = nlohmann::ordered_json::object();
  // Each entry pairs the key, which must stay untouched, with its built-in text in the base
  // language, so an unedited file reads like that language.
  for (const std::string_view key : config::builtin_keys())
    table[std::string(key)] = std::string(config::builtin_tr(config::lang_index(base), key));
  return core::json::pretty(table) + "\n";
}

}  // namespace

std::string language_pack_readme(std::string_view folder_name, std::string_view language) {
  // The text is a format string: a literal brace has to be doubled, so {{values}} comes out as
  // {values}. The arguments are numbered because the language, {1}, is used several times.
  return fmt::format(
      "Lumora translation ({0})\n"
      "=====================================\n"
      "\n"
      "This folder is a game language. It shows up in the launcher, Settings > Language, under the\n"
      "name given in language.json. Everything starts out in {1}: translate what you want, the rest\n"
      "stays in {1}.\n"
      "\n"
      "1. Rename the folder to the language code (\"zh-hant\", \"pt\", \"nl\"...) and change \"name\" in\n"
      "   language.json (the name of the language, in that language: \"繁體中文\"). \"base\" is the\n"
      "   original game language it builds on (grammar, untranslated texts): de, en, es, fr or it.\n"
      "\n"
      "2. Non-Latin scripts (Chinese, Japanese, Korean, Cyrillic...): the game font only has the Latin\n"
      "   alphabet. Put a font in this folder (.ttf, .otf or .ttc, for instance the free Noto Sans TC)\n"
      "   and name it in language.json: \"font\": \"NotoSansTC-Regular.otf\". Only share a font whose\n"
      "   licence allows it.\n"
      "\n"
      "3. launcher.json: the texts of the launcher and of the windows added by the port. The key (on\n"
      "   the left) is the French text, do not change it; translate the value (on the right). Keep the\n"
      "   {{values}} in braces as they are.\n"
      "\n"
      "4. text/: the game texts, one JSON file per game file. Only translate the texts in quotes; keep\n"
      "   the numbers, the tags (<HERO>, <PAGE>, <!>...) and the \\n (line breaks: the game does not\n"
      "   wrap its dialogues by itself). A file you delete stays in {1}.\n"
      "\n"
      "5. files/ (create it if needed): other game files, at the same place as in the assets (images\n"
      "   with text...), used only in this language.\n"
      "\n"
      "The game reads the translation again at each start. To share it: this folder, as it is, to put\n"
      "in mods/lang/ in the game folder.\n",
      folder_name, language);
}

core::Result<std::filesystem::path> claim_new_pack_folder(const std::filesystem::path& lang_dir) {
  std::error_code ec;
  // An existing folder is no error here, so ec is set only when lang_dir cannot be made or is
  // something other than a folder.
  std::filesystem::create_directories(lang_dir, ec);
  if (ec) return std::unexpected(fs_error(lang_dir, ec));
  // The first name has no number, and the numbers start at 2: with nouvelle-langue and
  // nouvelle-langue-2 taken, the third round creates nouvelle-langue-3.
  for (std::uint32_t n = 1; n <= MAX_PACK_NUMBER; ++n) {
    LUMO_TRY_ASSIGN(
        const std::filesystem::path name,
        core::safe_path_component(n == 1 ? std::string("nouvelle-langue") : fmt::format("nouvelle-langue-{}", n)));
    const std::filesystem::path dir = lang_dir / name;
    // Creating the folder is the test: it fails when the name exists, whoever made it and whatever it is.
    if (std::filesystem::create_directory(dir, ec)) return dir;
    // An existing folder returns false without an error, while a file of that name reports
    // file_exists; both lead to the next number. Another error, such as a refused permission, ends
    // the search at once, as it would probably return for every name.
    if (!ec || ec == std::errc::file_exists) continue;
    return std::unexpected(fs_error(dir, ec));
  }
  return std::unexpected(core::Error::format("{} : aucun nom libre pour une nouvelle traduction", lang_dir.string()));
}

core::Result<NewLanguagePack> new_language_pack(const Assets& assets) {
  // Read once, so that the manifest, the launcher table and the README all name the same language.
  const auto base = static_cast<config::Lang>(config::current_language());
  // The path is relative, so the result depends on the working folder. The claim comes first
  // because the writes below need the folder to exist.
  LUMO_TRY_ASSIGN(const std::filesystem::path dir, claim_new_pack_folder(std::filesystem::path("mods") / "lang"));
  LUMO_TRY(core::write_file(dir / "language.json", manifest_text(base)));
  LUMO_TRY(core::write_file(dir / "launcher.json", launcher_text(base)));
  LUMO_TRY(
      core::write_file(dir / "README.txt", language_pack_readme(dir.filename().string(), config::lang_name(base))));
  // Runs last, so if the export fails the three small files are already written. Its count is
  // passed on in the result.
  LUMO_TRY_ASSIGN(const std::size_t documents, export_texts(assets, dir / "text"));
  return NewLanguagePack{dir, documents};
}

}  // namespace lumo
