// The audit: how much of what the game's data asks of the engine the engine
// answers. It sets the engine functions that the scene scripts call and the
// trigger codes and record kinds that the trigger files use beside the
// engine's own tables, and writes the result as a French Markdown document.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/error.hpp"
#include "runtime/scene/engine_table.hpp"
#include "runtime/scene/script_walk.hpp"

namespace lumo {
class Assets;
}

namespace lumo::scene {

struct Usage {
  std::optional<std::int32_t> first_stage;
  std::uint64_t uses = 0;
  std::set<std::int32_t> examples;
  friend bool operator==(const Usage&, const Usage&) = default;
};

struct StageRow {
  std::uint64_t scenes = 0;
  std::uint64_t complete = 0;
  std::map<std::int32_t, std::uint64_t> missing;
};

using WikiTable = std::map<std::int32_t, std::string>;

struct Inventory {
  std::map<std::int32_t, Treatment> engine;
  std::map<std::int32_t, Treatment> conditions;
  std::map<std::int32_t, Treatment> actions;
  std::set<std::int32_t> kinds_asked;
  WikiTable engine_wiki;
  WikiTable trigger_wiki;
  std::map<std::int32_t, Usage> engine_usage;
  std::map<std::int32_t, Usage> condition_usage;
  std::map<std::int32_t, Usage> action_usage;
  std::map<std::int32_t, Usage> kind_usage;
  std::map<std::int32_t, std::int32_t> scene_stages;
  std::map<std::int32_t, SceneCalls> scene_calls;
  std::map<std::optional<std::int32_t>, StageRow> stage_rows;
  std::uint64_t records = 0;
  std::uint64_t unreadable = 0;
  // The other compiled scripts (menus, scenario), as "`name`".
  std::vector<std::string> other_scripts;
};

// Gathers everything the report needs.
Inventory gather(const Assets& assets, const std::optional<std::filesystem::path>& wiki);
// The document and the two console lines.
std::string report(const Inventory& inv);
std::string summary_line(const Inventory& inv);

// A wiki page's table: number → short text; empty without a folder or page.
WikiTable read_wiki_table(const std::optional<std::filesystem::path>& folder, std::string_view page);
WikiTable wiki_table_of(std::string_view text);

// Writes the document to `out` (its folder created), then prints the summary
// and "inventaire écrit dans {out}" on the standard output.
core::Result<void> write_audit(const Assets& assets, const std::optional<std::filesystem::path>& wiki,
                               const std::filesystem::path& out);

}  // namespace lumo::scene
