// A field for the talk to run on: its characters, lines, trigger answers and
// counters are set by the test, and every request is recorded.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "runtime/field/talk/talk.hpp"

namespace lumo::testing {

class FakeTalkHost : public field::TalkHost {
 public:
  std::vector<field::Placement> cast;
  field::Vec3 hero{0.0F};
  std::string name = "Ellie";
  scene::Progress story;
  // Lines by (placement id, label).
  std::map<std::pair<std::int32_t, std::int32_t>, std::string> lines;
  // The records that `find` answers, by kind; a record matches when its
  // `map` is the context's answer, or is −1.
  std::map<std::int32_t, std::vector<scene::Record>> records;
  // What `run_kind` returns, by kind.
  std::map<std::int32_t, std::vector<scene::Action>> runs;
  std::set<field::Service> opens{field::Service::Bank, field::Service::Inn, field::Service::Recruiter};
  std::optional<std::string> vpc_replacement;
  std::set<std::size_t> guests;
  const scene::Givers* giver_table = nullptr;

  std::vector<field::ServiceRequest> requests;
  std::vector<std::pair<std::int32_t, scene::Context>> ran;
  std::vector<std::vector<scene::Action>> applied;
  std::vector<scene::Sound> sounds;
  std::vector<field::TalkCounts> counts_asked;

  std::span<const field::Placement> npcs() const override { return cast; }
  field::Vec3 hero_position() const override { return hero; }
  std::string_view hero_name() const override { return name; }
  scene::Progress& progress() override { return story; }
  scene::Context context(std::int32_t character, std::int32_t label) const override {
    scene::Context c;
    c.character = character;
    c.label = label;
    c.map = 1101;
    return c;
  }
  const scene::Record* find(std::int32_t kind, const scene::Context& ctx) override {
    for (const auto& r : records[kind])
      if (r.map == -1 || r.map == ctx.answer) return &r;
    return nullptr;
  }
  std::vector<scene::Action> run_kind(std::int32_t kind, const scene::Context& ctx) override {
    ran.emplace_back(kind, ctx);
    return runs[kind];
  }
  void apply(std::vector<scene::Action> actions) override { applied.push_back(std::move(actions)); }
  std::optional<std::string> line(const field::Placement& npc, std::int32_t label, field::TalkCounts counts) override {
    counts_asked.push_back(counts);
    const auto it = lines.find({npc.id, label});
    if (it == lines.end()) return std::nullopt;
    return it->second;
  }
  bool guest_talk(std::size_t index) override { return guests.contains(index); }
  bool open_service(const field::ServiceRequest& request) override {
    requests.push_back(request);
    return opens.contains(request.service);
  }
  std::optional<std::string> vpc_line(std::string_view, std::int32_t) override { return vpc_replacement; }
  const scene::Givers* givers() const override { return giver_table; }
  void sound(scene::Sound s) override { sounds.push_back(std::move(s)); }
  std::pair<double, double> clocks() const override { return {2.5, 0.0}; }
};

// A drawn character standing at (x, 0, z).
inline field::Placement character(std::int32_t id, float x, float z, bool drawn = true) {
  field::Placement p;
  p.id = id;
  p.position = {x, 0.0F, z};
  if (drawn) p.name = "npc";
  return p;
}

}  // namespace lumo::testing
