// The roadmap of the port: how much of the handheld game the engine already
// reproduces, by domain. Read from config/progress.json, else the built-in
// copy; labels shown in English (config/progress_en.json) in every interface
// language but French.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/error.hpp"
#include "core/json.hpp"

namespace lumo::launcher {
enum class ItemState : std::uint8_t { Done, Partial, Missing, Later };

// The state as the file writes it: "done", or the form {"done": null}.
struct StateDone {
  friend bool operator==(const StateDone&, const StateDone&) = default;
};
struct StatePartial {
  friend bool operator==(const StatePartial&, const StatePartial&) = default;
};
struct StateMissing {
  friend bool operator==(const StateMissing&, const StateMissing&) = default;
};
struct StateLater {
  friend bool operator==(const StateLater&, const StateLater&) = default;
};
using StoredState = std::variant<StateDone, StatePartial, StateMissing, StateLater>;

struct RoadmapItem {
  std::string name;
  StoredState stored;
  std::optional<std::string> note;
  ItemState state() const { return static_cast<ItemState>(stored.index()); }
  friend bool operator==(const RoadmapItem&, const RoadmapItem&) = default;
};
struct Domain {
  std::string name;
  std::vector<RoadmapItem> items;
  friend bool operator==(const Domain&, const Domain&) = default;
};
struct Progress {
  std::string updated;
  std::vector<Domain> domains;
  friend bool operator==(const Progress&, const Progress&) = default;
};

constexpr auto json_fields(std::type_identity<RoadmapItem>) {
  namespace json = core::json;
  return json::fields<RoadmapItem>("Item", json::field<&RoadmapItem::name>("name"),
                                   json::field<&RoadmapItem::stored>("state"),
                                   json::field<&RoadmapItem::note>("note", json::Absent::Defaulted));
}
constexpr auto json_fields(std::type_identity<Domain>) {
  namespace json = core::json;
  return json::fields<Domain>("Domain", json::field<&Domain::name>("name"), json::field<&Domain::items>("items"));
}
constexpr auto json_fields(std::type_identity<Progress>) {
  namespace json = core::json;
  return json::fields<Progress>("Progress", json::field<&Progress::updated>("updated"),
                                json::field<&Progress::domains>("domains"));
}

}  // namespace lumo::launcher

template <>
struct lumo::core::json::VariantNames<lumo::launcher::StoredState> {
  static constexpr std::array<std::string_view, 4> values{"done", "partial", "missing", "later"};
};

namespace lumo::launcher {

inline constexpr std::string_view PROGRESS_PATH = "config/progress.json";
inline constexpr std::string_view PROGRESS_EN_PATH = "config/progress_en.json";

// The roadmap text and its English names as the build holds them.
std::string_view builtin_progress();
std::string_view builtin_names_en();

// Reads a roadmap's text.
core::Result<Progress> parse_progress(std::string_view text);
// config/progress.json of the game folder; the built-in roadmap when the file
// cannot be read as UTF-8 text; nothing when it is there but does not parse.
std::optional<Progress> load_progress();

// Done counts 1, partial ½, missing 0; later items are not counted.
struct Share {
  float sum = 0.0f;
  std::uint32_t counted = 0;
  std::uint32_t done = 0;
  // sum / counted, 0 when nothing is counted.
  float value() const { return counted == 0 ? 0.0f : sum / static_cast<float>(counted); }
};
Share domain_share(const Domain& domain);
float progress_percent(const Domain& domain);
// Over all items together, not a mean of the domains.
float overall_progress(const Progress& progress);

// The English labels from their text; an empty map when it does not parse.
std::map<std::string, std::string, std::less<>> parse_names_en(std::string_view text);
// The English labels, read once per run (config/progress_en.json, else built in).
const std::map<std::string, std::string, std::less<>>& progress_names_en();
// The label to show for a French label in the current interface language.
std::string_view roadmap_label(std::string_view french);
// The same for a given interface language (false: French).
std::string_view roadmap_label(std::string_view french, bool english,
                               const std::map<std::string, std::string, std::less<>>& names);

// The state's word ("fait", "partiel", "manquant", "v2"), French.
std::string_view state_word(ItemState state);
// "{:>3} %   {label}" with the share × 100 rounded to the nearest, half to even.
std::string domain_header(float share, std::string_view label);
// The state's word (translated) padded with spaces to 9 characters.
std::string state_tag(std::string_view word);
// The share × 100 with no decimals, half to even ("100" for 144.5 / 145).
std::string percent_text(float share);
// The same number, a blank and the percent sign ("96 %"), as the launcher screen writes it.
std::string percent_label(float share);

}  // namespace lumo::launcher
