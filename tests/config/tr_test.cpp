/*
 * Checks the translation of interface texts, whose keys are the French texts themselves. A lookup
 * goes through the active pack if its base is the language asked for, then the built-in table, and
 * ends with the key itself; French has no table, so without a pack it shows its keys. Other tests
 * hold the four table files to one exact set of keys, equal placeholders and one layout, and check
 * the errors for a broken file. format_named then fills the placeholders of a text found this way.
 */
#include "config/tr.hpp"

#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "config/builtin_tables.hpp"
#include "config/controls.hpp"
#include "config/game_folder.hpp"
#include "core/json.hpp"
#include "core/utf8.hpp"
#include "support/interface_keys.hpp"

namespace lumo::config {
namespace {

using test::GameFolder;

// Language indexes, not positions in builtin_tables(): French has no table, so Italian is language
// 4 but table 3.
constexpr std::uint8_t DE = 0, EN = 1, ES = 2, FR = 3, IT = 4;

TEST(Tr, BuiltinTables) {
  struct Case {
    const char* key;
    const char* de;
    const char* en;
    const char* es;
    const char* it;
  };
  // An empty translation is a real one: "des" is "" in German, and the lookup must not take that
  // for a missing key and show "des". Blanks at either end belong to the key, as in "Niv. " and "
  // (rien)".
  const Case cases[] = {
      {"Expérience {exp}   Or {gold}", "Erfahrung {exp}   Gold {gold}", "Experience {exp}   Gold {gold}",
       "Experiencia {exp}   Oro {gold}", "Esperienza {exp}   Oro {gold}"},
      {"Volume : {bar} {n}/{max}", "Lautstärke: {bar} {n}/{max}", "Volume: {bar} {n}/{max}", "Volumen: {bar} {n}/{max}",
       "Volume: {bar} {n}/{max}"},
      {"Touches non enregistrées : {e}", "Tasten nicht gespeichert: {e}", "Key bindings not saved: {e}",
       "Teclas no guardadas: {e}", "Tasti non salvati: {e}"},
      {"  (rien)", "  (nichts)", "  (nothing)", "  (nada)", "  (niente)"},
      {"Niv. ", "St. ", "Lv. ", "Nv. ", "Liv. "},
      {"des", "", "some", "unos", "alcuni"},
      {"Automatique", "Automatisch", "Automatic", "Automático", "Automatico"},
      {"no such key", "no such key", "no such key", "no such key", "no such key"},
      {"", "", "", "", ""},
  };
  // tr_in consults the active pack, so the lookups need a folder that has none.
  GameFolder game;
  for (const Case& c : cases) {
    EXPECT_EQ(builtin_tr(DE, c.key), c.de) << c.key;
    EXPECT_EQ(tr_in(DE, c.key), c.de) << c.key;
    EXPECT_EQ(tr_in(EN, c.key), c.en) << c.key;
    EXPECT_EQ(tr_in(ES, c.key), c.es) << c.key;
    EXPECT_EQ(tr_in(IT, c.key), c.it) << c.key;
    EXPECT_EQ(tr_in(FR, c.key), c.key) << "French has no table";
    // 5 is the first index past Italian; an index out of range gives the key back, as French does.
    EXPECT_EQ(tr_in(5, c.key), c.key) << "no language of that index";
  }
}

TEST(Tr, FollowsTheCurrentLanguage) {
  GameFolder game;
  // Has to come before the first tr, which resolves the language and caches it.
  GameFolder::lumo_lang("de_DE.UTF-8");
  EXPECT_EQ(tr("des"), "");
  EXPECT_EQ(tr("Annuler"), "Abbrechen");
  // From here on the same key gives other texts, so tr must ask for the current language on each
  // call and not remember its table.
  apply_language(Language::builtin(Lang::Fr));
  EXPECT_EQ(tr("Annuler"), "Annuler");
  apply_language(Language::builtin(Lang::It));
  EXPECT_EQ(tr("Annuler"), "Annulla");
}

TEST(Tr, APackTranslatesOnlyItsBaseLanguage) {
  GameFolder game;
  game.pack("en-plus", R"({"name": "More English", "base": "en"})", R"({"Annuler": "Back out"})");
  game.pack("fr-plus", R"({"name": "Plus", "base": "fr"})", R"({"Annuler": "Laisser tomber"})");
  game.pack("empty", R"({"name": "Empty", "base": "de"})", "{}");
  struct Case {
    const char* pack;
    std::uint8_t lang;
    const char* key;
    const char* text;
  };
  // The fallback goes key by key, so a pack may translate only a few texts. For "fr-plus" there is
  // no table between the pack and the key: "Automatique" falls straight through to itself.
  const Case cases[] = {
      {"en-plus", EN, "Annuler", "Back out"},       // from the pack
      {"en-plus", EN, "Automatique", "Automatic"},  // from the table when the pack lacks it
      {"en-plus", DE, "Annuler", "Abbrechen"},      // another language ignores the pack
      {"en-plus", EN, "no such key", "no such key"}, {"fr-plus", FR, "Annuler", "Laisser tomber"},
      {"fr-plus", FR, "Automatique", "Automatique"}, {"empty", DE, "Annuler", "Abbrechen"},
  };
  for (const Case& c : cases) {
    // Each call replaces the pack of the row before, so one folder serves all the rows.
    apply_language(Language::pack(c.pack));
    EXPECT_EQ(tr_in(c.lang, c.key), c.text) << c.pack << " " << c.key;
  }
  // The loop ends with the German pack "empty" active, so the English one has to be applied again
  // before tr is tried without an index.
  apply_language(Language::pack("en-plus"));
  EXPECT_EQ(current_language(), EN);
  EXPECT_EQ(tr("Annuler"), "Back out");
}

TEST(Tr, ResolvesTheLanguageOnFirstUse) {
  GameFolder game;
  game.pack("kit", R"({"name": "Kit", "base": "es"})", R"({"Annuler": "Fuera"})");
  game.write("saves/settings.json", R"({"language": "kit"})");
  // Nothing before this call asks for the language, so the lookup must resolve it itself; without
  // that the Spanish table would answer instead of the pack.
  EXPECT_EQ(tr_in(ES, "Annuler"), "Fuera") << "the first lookup activates the settings' pack";
}

TEST(Tr, BuiltinKeys) {
  const std::vector<std::string_view> keys = builtin_keys();
  ASSERT_FALSE(keys.empty());
  // A blank sorts before letters, which puts the key with leading blanks first.
  EXPECT_EQ(keys.front(), "  (rien)");
  // The binary search for the binding labels at the end of this test relies on this order.
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()).size(), keys.size());
  // Every table translates the same keys.
  ASSERT_EQ(builtin_tables().size(), 4u);
  const Lang order[] = {Lang::De, Lang::En, Lang::Es, Lang::It};
  for (std::size_t i = 0; i < 4; ++i) {
    const BuiltinTable& t = builtin_tables()[i];
    EXPECT_EQ(t.lang, order[i]);
    // Equal size together with every key being present means equal sets, because the keys were
    // just shown to be distinct.
    EXPECT_EQ(t.table.size(), keys.size());
    for (const std::string_view key : keys) EXPECT_TRUE(t.table.contains(key)) << lang_code(t.lang) << " " << key;
  }
  // The labels of the key bindings are keys, except "Start", which reads the same everywhere.
  for (const DefaultBinding& b : DEFAULT_BINDINGS)
    EXPECT_EQ(std::binary_search(keys.begin(), keys.end(), b.label), b.label != "Start") << b.label;
}

// The placeholders ({name}) and dialogue tags (<PAGE>) of a text, sorted.
std::vector<std::string> marks_of(std::string_view text) {
  // Repeated marks stay in the list and the order in the text is dropped, so a translation may
  // move its marks but not lose, add or repeat one. "Volume : {bar} {n}/{max}" gives {bar}, {max},
  // {n}.
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char open = text[at];
    if (open != '{' && open != '<') continue;
    const std::size_t close = text.find(open == '{' ? '}' : '>', at + 1);
    // An opening sign without its closing one ends the search, so marks after it are not
    // collected.
    if (close == std::string_view::npos) break;
    out.emplace_back(text.substr(at, close - at + 1));
    // Going on from the closing sign keeps what lies inside a mark from being read again: "{{a}}"
    // gives the single mark "{{a}".
    at = close;
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Tr, TheFourTablesTranslateTheInterfaceKeys) {
  // Every key of the interface and every text of ours that is shown, no other.
  std::set<std::string_view> expected;
  expected.insert(std::begin(lumo::test::INTERFACE_KEYS), std::end(lumo::test::INTERFACE_KEYS));
  expected.insert(std::begin(lumo::test::INN_KEYS), std::end(lumo::test::INN_KEYS));
  // Counted before the next two lists join, so the number covers the distinct keys of the first
  // two lists only and changes when one of them does.
  EXPECT_EQ(expected.size(), 412u);
  expected.insert(std::begin(lumo::test::IMPORT_KEYS), std::end(lumo::test::IMPORT_KEYS));
  expected.insert(std::begin(lumo::test::OWN_KEYS), std::end(lumo::test::OWN_KEYS));

  // The names that a key may use between braces.
  const std::set<std::string> names = {
      "{deftness}", "{attack}",  "{defense}",  "{agility}", "{item}",    "{percent}",  "{layout}",       "{code}",
      "{hero}",     "{name}",    "{path}",     "{e}",       "{error}",   "{exp}",      "{value}",        "{gold}",
      "{version}",  "{lines}",   "{n}",        "{current}", "{page}",    "{platform}", "{pads}",         "{date}",
      "{turns}",    "{level}",   "{vocation}", "{mp}",      "{max_mp}",  "{hp}",       "{max_hp}",       "{who}",
      "{count}",    "{might}",   "{price}",    "{reason}",  "{mending}", "{language}", "{lang}",         "{number}",
      "{defeated}", "{build}",   "{bar}",      "{max}",     "{family}",  "{id}",       "{host_version}", "{action}",
      "{done}",     "{counted}", "{command}",  "{label}",   "{day}",     "{month}",    "{year}",         "{points}",
      "{size}",     "{spell}",   "{star}",     "{w}",       "{h}",       "{floors}",   "{detail}",       "<PAGE>"};
  // Counts keys, not marks: a key with several page breaks adds one.
  std::size_t paged = 0;
  for (const std::string_view key : expected) {
    const std::vector<std::string> marks = marks_of(key);
    for (const std::string& m : marks) EXPECT_TRUE(names.contains(m)) << key << ": " << m;
    if (std::find(marks.begin(), marks.end(), "<PAGE>") != marks.end()) ++paged;
    for (const BuiltinTable& t : builtin_tables()) {
      const auto it = t.table.find(key);
      // ASSERT, because the checks below dereference the iterator.
      ASSERT_NE(it, t.table.end()) << lang_code(t.lang) << " " << key;
      // A placeholder misspelt in a translation would never be filled and would reach the screen
      // with its braces, so the marks must match the key's exactly.
      EXPECT_EQ(marks_of(it->second), marks) << lang_code(t.lang) << " " << key << " -> " << it->second;
      EXPECT_TRUE(core::utf8_valid(it->second)) << lang_code(t.lang) << " " << key;
    }
  }
  EXPECT_EQ(paged, 2u) << "the two lines of the mail-order shop with a page break";

  // Each file: its keys in byte order, indented by two blanks, Windows line ends.
  const std::array<Lang, 4> langs{Lang::De, Lang::En, Lang::Es, Lang::It};
  for (std::size_t i = 0; i < 4; ++i) {
    // The raw text of the file is checked beside the parsed table, because order and line ends are
    // lost once it is parsed. The files must come in the same order as langs.
    const std::string_view text = BUILTIN_TABLE_FILES[i];
    auto root = core::json::parse(text);
    ASSERT_TRUE(root) << root.error().to_string();
    // The views point into root, which therefore has to live as long as they do. The keys are
    // collected in file order for the sorting check.
    std::vector<std::string_view> keys;
    for (const core::json::Member& m : root->members) keys.push_back(m.key);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << lang_code(langs[i]);
    // A repeated key would pass both this comparison and the one before, since equal neighbours
    // count as sorted and a set drops repeats; parse_builtin_table is what refuses it.
    EXPECT_EQ(std::set<std::string_view>(keys.begin(), keys.end()), expected) << lang_code(langs[i]);
    EXPECT_TRUE(text.starts_with("{\r\n  \"  (rien)\": ")) << lang_code(langs[i]);
    EXPECT_TRUE(text.ends_with("\"\r\n}\r\n")) << lang_code(langs[i]);
    std::size_t bare = 0;
    // Adds one for each line feed without a carriage return before it: "a\r\nb\n" gives 1. The
    // test for at == 0 comes first so that at - 1 cannot wrap around.
    for (std::size_t at = 0; at < text.size(); ++at) bare += text[at] == '\n' && (at == 0 || text[at - 1] != '\r');
    EXPECT_EQ(bare, 0u) << lang_code(langs[i]);
    EXPECT_EQ(builtin_tables()[i].lang, langs[i]);
    EXPECT_EQ(builtin_tables()[i].table.size(), expected.size());
  }
  const auto all = builtin_keys();
  // The comparison as sets leaves order and repeats aside, which the BuiltinKeys test covers.
  EXPECT_EQ(std::set<std::string_view>(all.begin(), all.end()), expected);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.front(), "  (rien)");
}

TEST(Tr, ABrokenTableNamesItsFile) {
  struct Case {
    Lang lang;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {Lang::De, "{\r\n  \"OK\": 1\r\n}",
       "lang/de.json : invalid type: integer `1`, expected a string at line 2 column 9"},
      {Lang::Es, "{\r\n  \"OK\": \"Vale\",\r\n  \"OK\": \"Bien\"\r\n}",
       "lang/es.json : clé en double « OK » at line 3 column 6"},
      {Lang::It, "[]", "lang/it.json : invalid type: sequence, expected a map at line 1 column 2"},
      {Lang::En, "{\r\n  \"OK\": \"Fine\"\r\n", "lang/en.json : EOF while parsing an object at line 3 column 0"},
  };
  for (const Case& c : cases) {
    auto r = parse_builtin_table(c.lang, c.json);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().to_string(), c.error);
  }
  // The four files in their order; the first broken one stops the reading.
  const std::array<std::string_view, 4> files{R"({"OK": "Gut"})", R"({"OK": "Fine"})", R"({"OK": "Vale"})",
                                              R"({"OK": ""})"};
  // Files are matched to languages by position alone, so the order de, en, es, it is part of the
  // contract.
  auto ok = parse_builtin_tables(files);
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->size(), 4u);
  const std::pair<Lang, const char*> expected[] = {
      {Lang::De, "Gut"}, {Lang::En, "Fine"}, {Lang::Es, "Vale"}, {Lang::It, ""}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*ok)[i].lang, expected[i].first);
    // The Italian text is empty and still makes an entry, which a lookup needs to tell it from a
    // missing key.
    EXPECT_EQ((*ok)[i].table, (TextTable{{"OK", expected[i].second}}));
  }
  // The third and fourth texts are both broken; the error names es, so reading stopped there and
  // did not go on to it.
  const std::array<std::string_view, 4> broken{R"({"OK": "Gut"})", R"({"OK": "Fine"})", "{", "{"};
  auto bad = parse_builtin_tables(broken);
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().to_string().starts_with("lang/es.json : ")) << bad.error().to_string();
}

TEST(Tr, FormatNamed) {
  struct Case {
    const char* tpl;
    const char* out;
  };
  // With a = 1, only an exact {a} is replaced. Unknown names, "{}" and names with blanks stay as
  // they are, and doubled braces are no escape: "{{a}}" becomes "{1}". In "{b{a}" the first brace
  // has no name of its own, so the search starts again at the second and gives "{b1".
  const Case with_a[] = {
      {"{a}{b}", "1{b}"},         {"x{a", "x{a"},   {"{{a}}", "{1}"}, {"{ a }", "{ a }"},
      {"{a}{a}", "11"},           {"}{a}{", "}1{"}, {"{}", "{}"},     {"", ""},
      {"no braces", "no braces"}, {"{b{a}", "{b1"}, {"é{a}é", "é1é"},
  };
  for (const Case& c : with_a) EXPECT_EQ(format_named(c.tpl, {{"a", 1}}), c.out) << c.tpl;
  // Without any pair the text must come back unchanged, whatever braces it holds.
  for (const Case& c : with_a) EXPECT_EQ(format_named(c.tpl, {}), c.tpl) << c.tpl;
  // Pairs may come in another order than the placeholders and mix numbers with strings. Of the two
  // values for n, 3 is used and 4 is ignored.
  EXPECT_EQ(format_named("{n}/{max} {who}", {{"max", 10}, {"n", 3}, {"n", 4}, {"who", std::string("Lia")}}), "3/10 Lia")
      << "the first pair of a name wins";
  // The usual path of a message: the French key finds the English text, and then the value goes in
  // untranslated. Filling the key first would leave a text that no table contains.
  EXPECT_EQ(format_named(tr_in(EN, "Touches non enregistrées : {e}"), {{"e", "disque plein"}}),
            "Key bindings not saved: disque plein");
}

}  // namespace
}  // namespace lumo::config
