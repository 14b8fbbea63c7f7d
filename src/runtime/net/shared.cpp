#include "runtime/net/shared.hpp"

#include <algorithm>
#include <cmath>

#include "core/json_pull.hpp"
#include "core/json_write.hpp"
#include "core/try.hpp"

namespace lumo::net {

namespace {

core::Error shared_error(std::string_view why) { return core::Error::format("message partagé : {}", why); }

bool finite(float f) { return std::isfinite(f); }

// The limits and the float range of a message that read.
core::Result<void> check(const SharedMsg& m) {
  return std::visit(
      [](const auto& alt) -> core::Result<void> {
        using A = std::decay_t<decltype(alt)>;
        if constexpr (std::is_same_v<A, Change>) {
          for (const std::size_t n : {alt.on.size(), alt.off.size(), alt.nodes.size(), alt.gathered.size()})
            if (n > MAX_CHANGE_ENTRIES)
              return std::unexpected(
                  core::Error::format("changement de {} entrées (au plus {})", n, MAX_CHANGE_ENTRIES));
          for (const auto& g : alt.gathered)
            if (g.second && !std::isfinite(*g.second)) return std::unexpected(f32_out_of_range("Change"));
          if (alt.rest && !net::finite(*alt.rest)) return std::unexpected(f32_out_of_range("WorldState"));
        } else if constexpr (std::is_same_v<A, float>) {
          if (!finite(alt)) return std::unexpected(f32_out_of_range("Time"));
        } else if constexpr (std::is_same_v<A, shared::Roamers>) {
          if (alt.views.size() > MAX_VIEWS)
            return std::unexpected(core::Error::format("{} monstres (au plus {})", alt.views.size(), MAX_VIEWS));
          for (const View& v : alt.views)
            if (!net::finite(v)) return std::unexpected(f32_out_of_range("View"));
        } else if constexpr (std::is_same_v<A, shared::BattleJoin>) {
          if (!net::finite(alt.champion)) return std::unexpected(f32_out_of_range("Champion"));
        } else if constexpr (std::is_same_v<A, shared::BattleRoster>) {
          if (alt.champions.size() > MAX_CHAMPIONS)
            return std::unexpected(
                core::Error::format("{} combattants (au plus {})", alt.champions.size(), MAX_CHAMPIONS));
          for (const Champion& c : alt.champions)
            if (!net::finite(c)) return std::unexpected(f32_out_of_range("Champion"));
        } else if constexpr (std::is_same_v<A, shared::BattleGear>) {
          if (!net::finite(alt.gear)) return std::unexpected(f32_out_of_range("Gear"));
        } else if constexpr (std::is_same_v<A, shared::RealmCall>) {
          // A peer's map number would become a warp: only the realm is a destination.
          if (alt.map != REALM_MAP)
            return std::unexpected(
                core::Error::format("appel vers la carte {} (seule la {} est permise)", alt.map, REALM_MAP));
        }
        return {};
      },
      m);
}

// The variants whose data is one value; every other one holds named fields.
constexpr std::array<bool, 16> SINGLE = {true, true,  false, true,  false, false, false, false,
                                         true, false, false, false, false, false, false, false};

// The message read straight from the text, where it reads exactly as its
// tree would; false where the tree reader must give the answer (a repeated
// key, which the tree settles, a wrong shape, which it names).
bool quick_read(std::string_view body, SharedMsg& out) {
  const auto& names = json::VariantNames<SharedMsg>::values;
  json::detail::Pull in(body);
  std::string scratch;
  std::string_view name;
  if (in.peek() != '{') return false;
  in.skip();
  if (!in.string_view(name, scratch) || in.peek() != ':') return false;
  in.skip();
  const auto at = std::find(names.begin(), names.end(), name);
  // A variant with named fields takes an object and nothing else (records elsewhere may be arrays).
  if (at == names.end() || (!SINGLE[static_cast<std::size_t>(at - names.begin())] && in.peek() != '{')) return false;
  return json::detail::read_fast(body, out);
}

}  // namespace

bool finite(const View& v) {
  return finite(v.scale) && finite(v.pos[0]) && finite(v.pos[1]) && finite(v.pos[2]) && finite(v.facing) &&
         finite(v.alpha) && finite(v.state_ms);
}

json::Value shared_to_value(const SharedMsg& m) { return json::to_value(m); }

std::string shared_to_text(const SharedMsg& m) {
  json::Writer w(json::Writer::Style::Compact);
  json::write_as_value(w, m);
  return w.take();
}

core::Result<SharedMsg> shared_from_value(json::Value body) {
  // A variant with named fields takes an object and nothing else (records elsewhere may be arrays).
  if (body.kind == json::Value::Kind::Object && body.members.size() == 1) {
    const auto& names = json::VariantNames<SharedMsg>::values;
    const json::Member& m = body.members[0];
    const auto at = std::find(names.begin(), names.end(), m.key);
    if (at != names.end() && !SINGLE[static_cast<std::size_t>(at - names.begin())] &&
        m.value.kind != json::Value::Kind::Object)
      return std::unexpected(shared_error(json::invalid_type(m.value, fmt::format("struct {}", m.key)).to_string()));
  }
  // Every variant carries content: a bare name is refused as the variant without it.
  auto m = json::from_value<SharedMsg>(std::move(body));
  if (!m) return std::unexpected(shared_error(m.error().to_string()));
  if (auto ok = check(*m); !ok) return std::unexpected(shared_error(ok.error().to_string()));
  return m;
}

core::Result<SharedMsg> shared_from_text(std::string_view body) {
  {
    SharedMsg m;
    if (quick_read(body, m)) {
      if (auto ok = check(m); !ok) return std::unexpected(shared_error(ok.error().to_string()));
      return m;
    }
  }
  auto v = json::parse(body);
  if (!v) return std::unexpected(shared_error(v.error().to_string()));
  return shared_from_value(json::tree(std::move(*v)));  // a tree, as a received body was: errors carry no place
}

std::string shared_debug(const SharedMsg& m) { return json::debug_form(m); }

}  // namespace lumo::net
