// Titles: the honours the party earns, each with a name for a male and for a
// female hero. The cartridge's small title scripts decide which are earned,
// one script per occasion; they ask a host of their own about a snapshot of
// the party (`TitleFacts`) and the record of honours (`Accolades`).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/sb2.hpp"
#include "runtime/assets.hpp"
#include "runtime/party/accolades.hpp"

namespace lumo::party {

struct Title {
  std::string male;    // empty: the title does not exist for a male hero
  std::string female;  // the same for a female hero
  std::string description;
  const std::string& name(bool for_female) const { return for_female ? female : male; }
  friend bool operator==(const Title&, const Title&) = default;
};
using TitleTable = std::map<std::uint16_t, Title>;

// The titles of the names table, changed by the data table; an unreadable
// or broken table is skipped.
TitleTable load_titles(const Assets& assets);

// The earned titles that have a name for the hero's sex, in ascending
// number; none while the table is not loaded.
std::vector<std::pair<std::uint16_t, std::string>> wearable_titles(const Accolades& a,
                                                                   const std::optional<TitleTable>& titles,
                                                                   bool female);

// What the title scripts read of the party.
struct TitleFacts {
  std::vector<std::uint32_t> worn;  // the hero's worn items
  std::array<std::uint8_t, 27> trees{};
  std::array<std::int32_t, 6> stats{};  // the worn items' bonus sums
  std::set<std::uint32_t> monsters;     // monster-book entries with a defeat
  std::uint32_t vocation = 0;
  std::uint32_t level = 1;
  std::uint32_t quests = 0;
  std::uint32_t recipes = 0;
  std::uint32_t alchemies = 0;
  std::uint32_t banked = 0;
  std::uint32_t hours = 0;
  std::uint32_t seconds = 0;
  std::uint32_t items_pct = 0;
  std::uint32_t wardrobe_pct = 0;
  std::uint32_t attitudes = 0;
  std::uint32_t hero_max_hp = 0;
  std::uint32_t gold = 0;
  std::uint32_t canvassed = 0;
  bool female = false;
};

// The six signed 10-bit bonuses of an item's 64-bit bonus field (bits 0,
// 10, 20, 32, 42 and 52).
std::array<std::int32_t, 6> item_bonuses(std::uint64_t field);

// The host of one script run: it answers the engine functions from the
// facts and the honours, and keeps the titles awarded during the run.
class TitleHost : public formats::sb2::Host {
 public:
  TitleHost(const TitleFacts& facts, const Accolades& accolades) : facts_(facts), accolades_(accolades) {}
  void invoke(const formats::sb2::Script& script, std::int32_t function, std::span<const formats::sb2::Value> args,
              formats::sb2::Vars& vars) override;
  const std::vector<std::uint16_t>& awarded() const { return awarded_; }

 private:
  bool held(std::uint16_t title) const;
  const TitleFacts& facts_;
  const Accolades& accolades_;
  std::vector<std::uint16_t> awarded_;
};

// Runs the script "data/scenario/{name}.stb" from its section 100 with fresh
// variables, at most 64 runs of 1,000,000 steps; the titles it awarded, in
// order (none when the script cannot be read or started).
std::vector<std::uint16_t> run_title_script(const Assets& assets, std::string_view name, const TitleFacts& facts,
                                            const Accolades& accolades);

// The revocation title of vocation 1 to 12, earned after ten renewals.
std::optional<std::uint16_t> revocation_title(std::uint32_t vocation);

// The titles a kind of occasion awards ("title_btl", "title_skl",
// "title_gyalel"): the script's, then for "title_gyalel" the revocation
// titles of the hero's renewals not yet earned.
std::vector<std::uint16_t> judge_titles(const Assets& assets, std::string_view kind, const TitleFacts& facts,
                                        const Accolades& accolades,
                                        const std::map<std::uint32_t, std::uint8_t>& hero_revocations);

// What an award needs to word its news: the news table's texts, the hero's
// name and sex.
struct NewsWording {
  const std::map<std::uint32_t, std::string>& texts;  // the "str_tg" table
  std::string hero;
  bool female = false;
};

// Makes the titles earned; the news lines they give, in order: one per new
// title with a name for the hero's sex, then the first-titles line when
// none was earned before.
std::vector<std::string> award_titles(Accolades& a, const TitleTable& titles, const NewsWording& wording,
                                      std::span<const std::uint16_t> list);

// The end title, judged once the story's end flag is set (and not the flag
// that forbids it): the first title the end script awards becomes the end
// title and is earned alone. The news lines (none when nothing changed).
std::vector<std::string> judge_end_title(const Assets& assets, Accolades& a, const TitleTable& titles,
                                         const NewsWording& wording, const TitleFacts& facts, bool end_flag,
                                         bool forbidden_flag);

// The titles book's entry line of a title: its description, the addressee
// named as the hero.
std::string title_description(const Title& t);

}  // namespace lumo::party
