// Development tool: prints records of the battle data tables as JSON, from an
// extraction of a cartridge, for checking the readers against real data.
//
//   lumo-tables [--assets DIR] item ID | monster ID | action N | level VOCATION
//               | shop N | text PATH | check
//
// DIR defaults to the assets folder the game uses. A record that does not
// exist prints null. `check` prints the faults of the tables (a list of French
// lines naming the table and the record) and ends with status 1 when there
// are any.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"

namespace {

namespace data = lumo::battle::data;
using nlohmann::ordered_json;

// Accepts only a complete decimal number: std::from_chars takes no sign, space or prefix for an
// unsigned type, so "-1" and "+1" both give nullopt.
std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Three ways to fail: no digits or a value above 4294967295 sets ec, and leftover text leaves
  // end short of the end, so "12a" is refused instead of being read as 12.
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

ordered_json noun_json(const lumo::battle::Noun& n) {
  // "forms" starts as null so the key is present, in the same place, even for a noun without
  // forms.
  ordered_json out{{"name", n.name}, {"plural", n.plural}, {"count", n.count}, {"word", n.word}, {"forms", nullptr}};
  if (n.forms) out["forms"] = {{"name", n.forms->name}, {"plural", n.forms->plural}, {"articles", n.forms->articles}};
  return out;
}

// Turns a lookup that may find nothing into JSON; f runs only when there is a value, so the
// converters never have to handle a missing record.
template <typename T, typename F>
ordered_json or_null(const std::optional<T>& v, F f) {
  return v ? f(*v) : ordered_json(nullptr);
}

ordered_json item_json(const lumo::Assets& a, std::uint32_t id) {
  // The resistance and curse lookups take a list of worn items, so a one-element list asks about
  // this item alone; its cursed count is then compared with 1 to give a boolean.
  const std::uint32_t worn[] = {id};
  // Each table is looked up on its own, so an id absent from one gives null under that key while
  // the others still print. The result is an object even for an unknown id.
  return {
      {"noun", or_null(data::item(a, id), noun_json)},
      {"record", or_null(data::item_record(a, id),
                         [](const data::ItemRecord& r) {
                           return ordered_json{{"category", r.category}, {"kind", r.kind},   {"resale", r.resale},
                                               {"sell", r.sell},         {"price", r.price}, {"to_bag", r.to_bag}};
                         })},
      {"battle_action", or_null(data::battle_item(a, id), [](std::uint32_t v) { return ordered_json(v); })},
      {"equipment", or_null(data::equipment(a, id), [](const data::EquipmentValues& v) { return ordered_json(v); })},
      {"look", or_null(data::item_look(a, id), [](const data::ItemLook& v) { return ordered_json(v); })},
      {"resistances", data::resistances(a, worn)},
      {"heal",
       or_null(
           data::item_heal(a, id),
           [](const data::HealRange& h) {
             return ordered_json{{"min", h.min}, {"max", h.max}, {"spread", h.spread}, {"cap", h.cap}, {"hp", h.hp}};
           })},
      {"cursed", data::cursed_count(a, worn) == 1},
  };
}

ordered_json action_json(const data::Action& x) {
  // nlohmann::json builds an object from this list only because each entry is a pair starting with
  // a string; one entry of another shape would turn the whole into an array.
  return {{"name", x.name},       {"number", x.number},     {"mp", x.mp},
          {"kind", x.kind},       {"field", x.field},       {"reach", x.reach},
          {"cap", x.cap},         {"mend_low", x.mend_low}, {"mend_high", x.mend_high},
          {"scaling", x.scaling}, {"power", x.power},       {"min", x.min},
          {"max", x.max},         {"spread", x.spread},     {"carried", x.carried}};
}

ordered_json monster_json(const data::Monster& m) {
  return {{"name", m.name},
          {"plural", m.plural},
          {"extra_text", m.extra_text},
          {"noun", noun_json(m.noun)},
          {"id", m.id},
          {"name_values", m.name_values},
          {"ratio", m.ratio},
          {"offset", {m.offset.first, m.offset.second}},
          {"battle_values", m.battle_values},
          {"battle_bytes", m.battle_bytes}};
}

// Returns the status so that callers can write `return usage()`; 2 keeps a bad command line
// distinct from 1, used for unreadable assets and for faults found.
int usage() {
  std::fputs(
      "usage : lumo-tables [--assets DOSSIER] item ID | monster ID | action N | level VOCATION | shop N | "
      "text CHEMIN | check\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::filesystem::path root = lumo::default_assets_dir();
  // The option is recognised only in first place. Erasing it with its value leaves the command at
  // index 0: "--assets d item 5" becomes "item 5".
  if (args.size() >= 2 && args[0] == "--assets") {
    root = std::string(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  const bool check = args.size() == 1 && args[0] == "check";
  // Past this test args[1] exists unless check is set, which the branches below rely on.
  if (args.size() != 2 && !check) return usage();
  auto assets = lumo::Assets::create(root);
  if (!assets) {
    std::fprintf(stderr, "lumo-tables : %s\n", assets.error().to_string().c_str());
    return 1;
  }
  const std::string_view what = args[0];
  ordered_json out;
  // Must come before any use of args[1], which `check` does not have. "check 5" does not get here:
  // it has two arguments and ends as an unknown command.
  if (check) {
    const std::vector<std::string> faults = data::table_faults(*assets);
    // The replace handler substitutes invalid UTF-8 in a string; the default handler would throw
    // and lose the whole output.
    std::puts(ordered_json(faults).dump(2, ' ', false, ordered_json::error_handler_t::replace).c_str());
    return faults.empty() ? 0 : 1;
  }
  // Handled apart from the other commands because its argument is a path, which number() would
  // reject.
  if (what == "text") {
    // Starting from an empty object makes a file with no texts print {} rather than null. Should
    // an id come twice, the later text replaces the earlier one.
    ordered_json texts = ordered_json::object();
    for (const auto& [id, text] : data::numbered_texts(*assets, args[1])) texts[std::to_string(id)] = text;
    out = std::move(texts);
  } else {
    const auto n = number(args[1]);
    if (!n) return usage();
    if (what == "item") {
      out = item_json(*assets, *n);
    } else if (what == "monster") {
      out = or_null(data::monster(*assets, *n), monster_json);
    } else if (what == "action") {
      out = or_null(data::action(*assets, *n), action_json);
    } else if (what == "level") {
      out = {{"levels", data::levels(*assets, *n)},
             {"spells", data::spell_table(*assets, static_cast<std::int32_t>(*n))}};
    } else if (what == "shop") {
      out = or_null(data::shop_data(*assets, *n), [](const data::ShopStock& s) {
        return ordered_json{{"items", s.items}, {"extra", s.extra}, {"texts", s.texts}};
      });
    } else {
      return usage();
    }
  }
  std::puts(out.dump(2, ' ', false, ordered_json::error_handler_t::replace).c_str());
  return 0;
}
