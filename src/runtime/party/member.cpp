/*
 * Builds companions and keeps what they gain: names, starting clothes, experience per vocation and
 * bonuses from seeds. The experience of the current vocation lives in `exp` and that of the
 * vocations left in `exps`; a change of vocation moves the numbers between the two. Seed bonuses
 * stay filed under the vocation they were eaten in. Lookups that find nothing give zeros, a
 * fallback name or none.
 */
#include "runtime/party/member.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::party {

namespace {

constexpr std::string_view kCreationTexts = "data/bin/menu/str_cm.gp2/str_cm_<LG>.nat";

// The seeds of the nine statistics, in the nine-stat order.
constexpr std::array<std::uint32_t, 9> kSeedItems{22047, 22049, 22050, 22048, 22041, 22052, 22051, 22045, 22046};
constexpr std::uint32_t kSkillSeed = 22053;

}  // namespace

std::array<std::int32_t, 9> Seeds::of(std::uint32_t vocation) const {
  const auto it = by_vocation.find(vocation);
  return it == by_vocation.end() ? std::array<std::int32_t, 9>{} : it->second;
}

std::optional<std::int32_t> Seeds::eat(std::uint32_t item, std::uint32_t vocation, std::int32_t base) {
  if (item == kSkillSeed) {
    const std::uint32_t before = skill_points;
    // From 2599 the sum 2601 is cut to 2600, and the gain is 1.
    skill_points = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{before} + 2, SKILL_POINTS_MAX));
    // A journal may hold more than the cap: the gain never goes negative.
    return static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{skill_points} - before, 0));
  }
  const auto hit = std::find(kSeedItems.begin(), kSeedItems.end(), item);
  // Leaves before the lookup below, which creates an entry for a vocation without one.
  if (hit == kSeedItems.end()) return std::nullopt;
  // The position in the table is also the index of the statistic: 22045 stands at 7, maximum HP.
  // Both orders must change together.
  const auto c = static_cast<std::size_t>(hit - kSeedItems.begin());
  const std::int64_t most = (item == 22045 || item == 22046) ? 3 : 2;
  auto& bonuses = by_vocation[vocation];
  // In 64 bits: a journal may hold any i32 bonus and the base any statistic.
  const std::int64_t room = 999 - std::int64_t{base} - bonuses[c];
  // With a base of 990 and a bonus of 8 the room is 1, so a seed worth 2 gives 1; a total past 999
  // gives 0.
  const std::int64_t gain = std::clamp<std::int64_t>(room, 0, most);
  bonuses[c] = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{bonuses[c]} + gain, INT32_MAX));
  return static_cast<std::int32_t>(gain);
}

void starting_clothes(field::Appearance& look, std::uint32_t vocation, bool female) {
  look.legs = 213;
  look.feet = 406;
  switch (vocation) {
    case 1:
      look.body = female ? 519 : 101;
      look.weapon = 4;
      break;
    case 2:
      look.body = 5;
      look.weapon = female ? 403 : 600;
      break;
    case 3:
      look.body = 305;
      look.weapon = 403;
      break;
    case 4:
      look.body = 6;
      look.weapon = female ? 100 : 600;
      break;
    default:
      look.body = 5;
      look.weapon = 4;
      break;
  }
}

Member Member::make(std::string name, bool female, std::uint32_t vocation, field::Appearance look) {
  look.worn.clear();
  starting_clothes(look, vocation, female);
  if (vocation == 2) look.worn = {12498};
  look.skyborn = false;
  Member m;
  m.name = std::move(name);
  m.female = female;
  m.look = std::move(look);
  m.vocation = vocation;
  return m;
}

std::uint32_t Member::exp_in(std::uint32_t v) const {
  if (v == vocation) return exp;
  const auto it = exps.find(v);
  return it == exps.end() ? 0 : it->second;
}

void Member::change_vocation(std::uint32_t next) {
  // Stored before the lookup, so that changing to the same vocation finds its own experience
  // again. Leaving vocation 1 at 500 for 3 with 200 kept leaves 500 under 1 and puts 200 in `exp`.
  exps[vocation] = exp;
  vocation = next;
  const auto it = exps.find(next);
  exp = it == exps.end() ? 0 : it->second;
  // The entry goes once it is copied, so that the current vocation has no second, ageing count.
  if (it != exps.end()) exps.erase(it);
  hp.reset();
  mp.reset();
}

std::string given_name(const Assets& assets, bool female, std::uint32_t index) {
  const auto texts = battle::data::numbered_texts(assets, kCreationTexts);
  const std::uint32_t first = female ? 21000 : 20000;
  std::vector<const std::string*> names;
  for (auto it = texts.lower_bound(first); it != texts.end() && it->first <= first + 100; ++it)
    names.push_back(&it->second);
  if (names.empty()) return female ? "Iris" : "Yves";
  return text::clean(*names[index % names.size()]);
}

std::string vocation_name(const std::map<std::uint32_t, std::string>& texts, std::uint32_t vocation) {
  // Beyond this bound the sum would wrap to a low text number: 4294967295 + 17 gives 16.
  if (vocation <= UINT32_MAX - 17) {
    const auto it = texts.find(vocation + 17);
    if (it != texts.end()) return it->second;
  }
  return config::format_named(config::tr_in(config::current_language(), "vocation {vocation}"),
                              {{"vocation", vocation}});
}

std::optional<std::uint32_t> revocation_medal(std::uint32_t vocation) {
  static constexpr std::array<std::uint32_t, 12> kMedals{18043, 18044, 18045, 18046, 18047, 18048,
                                                         18049, 18051, 18050, 18053, 18054, 18052};
  // Also keeps 0 from wrapping in the index below.
  if (vocation < 1 || vocation > kMedals.size()) return std::nullopt;
  return kMedals[vocation - 1];
}

}  // namespace lumo::party
