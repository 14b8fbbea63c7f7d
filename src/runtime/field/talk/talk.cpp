/*
 * Picks the character the hero can address, runs the talk and handles what follows when its window
 * closes. `talk_target` scores the characters, `update_talk_hint` shows whether the best one has
 * something to say, and `talk_to` runs the CHARACTER records before `say` fetches the line. `say`
 * either opens a town service named by a tag in the line or opens a window that carries a context,
 * which `close_followups` later gives to the TALK records. `Talk` holds the shared state, and
 * characters are tracked by id because their indices can change during a talk.
 */
#include "runtime/field/talk/talk.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "core/checked.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {

std::optional<std::pair<std::int32_t, float>> talk_label(const Placement& npc, std::optional<std::uint32_t> bubble,
                                                         Vec3 p, float facing) {
  // A character without any balloon kind is not silent and goes on to the tests below.
  if (bubble == SILENT_BUBBLE) return std::nullopt;
  // The boxes are stored as (x max, z max, x min, z min); the same test
  // serves the trigger context's in-box answer.
  for (const auto& box : npc.boxes)
    if (box.contains(p.x, p.z)) return std::pair{box.number, BOX_SCORE};
  // Boxes are tested first, so a character without a name can still be addressed through its box.
  if (!npc.name) return std::nullopt;
  const float dx = npc.position.x - p.x;
  const float dz = npc.position.z - p.z;
  // Written as a negated test so that a coordinate that is not a number is refused too.
  if (!(std::abs(dx) <= FACE_REACH && std::abs(dz) <= FACE_REACH)) return std::nullopt;
  const float len = std::hypot(dx, dz);
  // The cosine between the facing and the direction to the character; facing 0 looks along +z. An
  // offset of 0.6 in x and 0.8 in z scores 0.8 at facing 0. It never passes 1 beyond rounding, so
  // a box's 2 wins. At the same x and z the score is 0, which is refused below.
  const float score = len > 0.0F ? (std::sin(facing) * dx + std::cos(facing) * dz) / len : 0.0F;
  const float dy = npc.position.y - p.y;
  // Height counts here, unlike in the reach test. The distance also cuts the corners of that
  // square: 1.5 in both x and z is about 2.12, too far.
  const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (score > 0.0F && dist < FACE_DISTANCE) return std::pair{0, score};
  return std::nullopt;
}

std::optional<std::uint32_t> bubble_of(const Placement& npc, const Bubbles& bubbles) {
  if (const auto b = bubbles.find(npc.id); b != bubbles.end()) return b->second;
  return npc.walk.bubble();
}

std::optional<TalkTarget> talk_target(std::span<const Placement> npcs, const Bubbles& bubbles, Vec3 p, float facing) {
  std::optional<TalkTarget> best;
  for (std::size_t k = 0; k < npcs.size(); ++k) {
    const auto hit = talk_label(npcs[k], bubble_of(npcs[k], bubbles), p, facing);
    // `>=` lets the later character win a tie, as when the hero stands in the boxes of two
    // characters that both score 2.
    if (hit && (!best || hit->second >= best->score)) best = TalkTarget{k, hit->first, hit->second};
  }
  return best;
}

std::optional<std::size_t> talking_index(Talk& talk, std::span<const Placement> npcs) {
  if (!talk.talking) return std::nullopt;
  Talking& t = *talk.talking;
  if (t.index < npcs.size() && npcs[t.index].id == t.id) return t.index;
  for (std::size_t k = 0; k < npcs.size(); ++k) {
    if (npcs[k].id != t.id) continue;
    // The new index is stored through the reference, so the next call finds it at once.
    t.index = k;
    return k;
  }
  // This empties `talk.talking`, so `t` must not be used after it.
  end_talking(talk);
  return std::nullopt;
}

void end_talking(Talk& talk) {
  if (!talk.talking) return;
  // The facing is erased first, since its key comes from the record that the next step clears.
  talk.turned.erase(talk.talking->id);
  talk.talking.reset();
}

std::optional<std::uint32_t> tag_number(std::string_view digits) {
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit, so the 64-bit total cannot overflow however long the text is.
    // "4294967296" gives none, "+7" gives 7 and a lone "+" gives none.
    if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(n);
}

namespace {

struct TagRule {
  std::string_view tag;
  Service service;
  bool numbered;      // "<TAG=" n ">"
  bool needs_number;  // 0 or no number: the search goes on
  bool greets;
};

// The tags in the order they are tried.
constexpr std::array<TagRule, 8> TAGS{{
    {"<SHOP=", Service::Shop, true, false, true},
    {"<CHURCH=", Service::Church, true, true, false},
    {"<LUIDA>", Service::Recruiter, false, false, false},
    {"<RIKKA>", Service::Receptionist, false, false, true},
    {"<DAMA>", Service::Abbey, false, false, false},
    {"<RENKIN>", Service::Alchemy, false, false, false},
    {"<BANK>", Service::Bank, false, false, false},
    {"<INN=", Service::Inn, true, true, false},
}};

}  // namespace

// Requests follow the order of the table, not of the text, and each tag counts once, at its first
// place. "Hello<SHOP=12>" gives shop 12 with the greeting "Hello".
std::vector<ServiceRequest> service_requests(std::string_view line) {
  std::vector<ServiceRequest> out;
  for (const TagRule& rule : TAGS) {
    const auto at = line.find(rule.tag);
    if (at == std::string_view::npos) continue;
    ServiceRequest r{.service = rule.service, .number = 0, .greeting = {}, .seed = 0};
    if (rule.numbered) {
      const std::string_view rest = line.substr(at + rule.tag.size());
      const auto number = tag_number(rest.substr(0, rest.find('>')));
      // A church or inn needs a real number, while a shop whose number cannot be read is still
      // requested, as number 0.
      if (rule.needs_number && (!number || *number == 0)) continue;
      r.number = number.value_or(0);
    }
    if (rule.greets) r.greeting = std::string(line.substr(0, at));
    out.push_back(std::move(r));
  }
  return out;
}

// Tags count from 1 and the files from 0, so church 1 reads `str_ch0`. `n` must be at least 1, as
// the unsigned subtraction would wrap; `service_requests` leaves out a church or inn numbered 0.
std::string church_table(std::uint32_t n) {
  return fmt::format("data/scenario/str_ch{0}.gp2/str_ch{0}_<LG>.nat", n - 1);
}
std::string inn_table(std::uint32_t n) { return fmt::format("data/scenario/str_in{0}.gp2/str_in{0}_<LG>.nat", n - 1); }

std::uint64_t alchemy_seed(double time, double playtime) {
  const auto ms = core::saturating_cast<std::uint64_t>(time * 1000.0);
  return (ms ^ (std::bit_cast<std::uint64_t>(playtime) >> 7)) | 1U;
}

std::vector<std::uint32_t> church_services(const std::map<std::uint32_t, std::string>& lines) {
  std::vector<std::uint32_t> out;
  for (std::uint32_t n = 0; n <= 5; ++n) {
    const auto it = lines.find(n);
    if (it == lines.end()) continue;
    // Cleaning comes before the blank test, so a line made up of control tags alone does not offer
    // its service.
    const std::string clean = text::clean(it->second);
    if (clean.find_first_not_of(" \t\r\n\f\v") != std::string::npos) out.push_back(n);
  }
  return out;
}

namespace {

// The mail-order shop is opened by action 145 with argument 5 or 6.
bool opens_vpc(const scene::Record& r) {
  for (const auto& op : r.ops)
    if (op.code == 145 && (op.arg == 5 || op.arg == 6)) return true;
  return false;
}

}  // namespace

std::optional<bool> in_talk_box(std::span<const Placement> npcs, std::int32_t character, Vec3 hero) {
  for (const Placement& n : npcs) {
    if (n.id != character) continue;
    return std::ranges::any_of(n.boxes, [hero](const auto& b) { return b.contains(hero.x, hero.z); });
  }
  return std::nullopt;
}

// Works on a copy of the context and only looks records up, so asking has no effect on the story.
// Answer 0 is tried first; a record found for it that does not open the shop leaves answer 1 to be
// tried.
std::optional<std::int32_t> talk_opens_vpc(TalkHost& host, const scene::Context& ctx) {
  scene::Context c = ctx;
  c.in_box = in_talk_box(host.npcs(), ctx.character, host.hero_position());
  for (const std::int32_t answer : {0, 1}) {
    c.answer = answer;
    if (const scene::Record* r = host.find(scene::kind::TALK, c); r && opens_vpc(*r)) return answer;
  }
  return std::nullopt;
}

// No context is passed, so `close_followups` has nothing to run for this window. `Dialogue::make`
// may give none, which callers must check.
void open_line(Talk& talk, std::string_view text, std::string_view hero) { talk.dialogue = Dialogue::make(text, hero); }

void say(Talk& talk, TalkHost& host, std::size_t index, std::int32_t label) {
  // A guest's talk ends here, before any counter, facing or hint changes.
  if (host.guest_talk(index)) return;
  const auto npcs = host.npcs();
  if (index >= npcs.size()) return;
  const Placement& npc = npcs[index];
  TalkCounts& counts = talk.counts[npc.id];
  // The counts go in before they are raised, so the first talk asks with 0. Without a line they
  // stay as they were.
  auto line = host.line(npc, label, counts);
  if (!line) return;
  counts.area = std::min<std::uint8_t>(counts.area + 1, TALKS_MAX);
  counts.map = std::min<std::uint8_t>(counts.map + 1, TALKS_MAX);
  const Vec3 hero = host.hero_position();
  // The angle uses the same convention as `talk_label`: a hero straight along +x gives a quarter
  // turn. The tag in the line keeps the character's facing.
  if (line->find("<N_TURN>") == std::string::npos)
    talk.turned[npc.id] = std::atan2(hero.x - npc.position.x, hero.z - npc.position.z);
  talk.talking = Talking{index, npc.id};
  talk.hint.reset();
  // Copied because `npc` refers to the host's cast, which may be rebuilt once the calls below run.
  const std::uint8_t voice = npc.voice;
  const scene::Context after = host.context(npc.id, label);

  for (ServiceRequest& r : service_requests(*line)) {
    if (r.service == Service::Alchemy) {
      host.progress().global.insert(ALCHEMY_USED_FLAG);
      const auto [time, playtime] = host.clocks();
      r.seed = alchemy_seed(time, playtime);
      host.sound(scene::sound::Bgm{ALCHEMY_BGM});
    }
    // The first service that opens ends the talk without a window. When one opens nothing, the
    // next tag is tried, and after the last the line is shown as text.
    if (host.open_service(r)) return;
  }

  const auto answer = talk_opens_vpc(host, after);
  if (answer)
    if (auto other = host.vpc_line(*line, *answer)) line = std::move(other);
  talk.dialogue = Dialogue::make(*line, host.hero_name(), after);
  if (!talk.dialogue) return;
  // `close_followups` passes this answer on, so the window starts from the one whose record opens
  // the mail-order shop.
  if (answer) talk.dialogue->answer = *answer;
  talk.dialogue->voice = voice;
}

void talk_to(Talk& talk, TalkHost& host, std::size_t index, std::int32_t label) {
  const auto npcs = host.npcs();
  if (index >= npcs.size()) return;
  const std::int32_t id = npcs[index].id;
  // Taken once, before the quest offer, so the offer and the records are asked with the same
  // context.
  const scene::Context ctx = host.context(id, label);
  if (const scene::Givers* g = host.givers()) g->offer(ctx, host.progress());
  std::vector<scene::Action> kept;
  for (auto& a : host.run_kind(scene::kind::CHARACTER, ctx)) {
    // A Talk action for this same character just changes the label to be spoken, the last one
    // winning. Those for other characters are applied with the rest.
    if (const auto* t = std::get_if<scene::action::Talk>(&a); t && t->character == id) {
      label = t->label;
      continue;
    }
    kept.push_back(std::move(a));
  }
  // Tested before `kept` is moved into `apply`, after which its contents can no longer be relied
  // on. An Event action means a scene takes over, so the line is not said.
  const bool scene_started =
      std::ranges::any_of(kept, [](const scene::Action& a) { return std::holds_alternative<scene::action::Event>(a); });
  host.apply(std::move(kept));
  if (!scene_started) say(talk, host, index, label);
}

void update_talk_hint(Talk& talk, TalkHost& host, const std::optional<TalkTarget>& target) {
  if (!target) {
    talk.hint.reset();
    return;
  }
  const auto npcs = host.npcs();
  if (target->index >= npcs.size()) return;
  const Placement& npc = npcs[target->index];
  // An unchanged target keeps its hint, which spares the record and line lookups on each call.
  // `say` clears the hint, so it is worked out anew after a talk.
  if (talk.hint && talk.hint->index == target->index && talk.hint->id == npc.id && talk.hint->label == target->label)
    return;
  const scene::Context ctx = host.context(npc.id, target->label);
  const bool can = npc.kind == 1 || npc.name.has_value();
  // The counts are passed without being raised, so asking for the hint does not count as a talk.
  const bool speaks = can && (host.find(scene::kind::CHARACTER, ctx) != nullptr ||
                              host.line(npc, target->label, talk.counts[npc.id]).has_value());
  talk.hint = TalkHint{target->index, npc.id, target->label, speaks};
  if (talk.debug_npc)
    fmt::print(stderr, "bulle : personnage {} étiquette {} : {}\n", npc.id, target->label,
               speaks ? "parle" : "rien à dire");
}

void close_followups(TalkHost& host, const Dialogue& closed) {
  // Windows opened by `open_line` end here, as they carry no context.
  if (!closed.after) return;
  scene::Context ctx = *closed.after;
  ctx.answer = closed.answer;
  host.apply(host.run_kind(scene::kind::TALK, ctx));
}

// The hero is not moved here: the result carries the destination for the caller to act on.
std::optional<Evacuation> evacuate(Talk& talk, std::optional<std::string> code, Vec3 position, float facing,
                                   std::string_view line, std::string_view hero) {
  if (!code) return std::nullopt;
  open_line(talk, line, hero);
  return Evacuation{std::move(*code), position, facing};
}

}  // namespace lumo::field
