// Tag mode at the keeper of the guest rooms: the journal saved first, the own
// card built and offered, the exchange run on its own thread while the
// keeper waits, the cards received admitted into the register and the
// journal saved again, since the register changed.
#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "config/tr.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/talk/desk_frames.hpp"
#include "runtime/field/talk/guest_card.hpp"
#include "runtime/field/talk/guest_register.hpp"
#include "runtime/field/talk/tag_card.hpp"

namespace lumo::field {
namespace {

constexpr std::uint32_t CANVASSED_MAX = 9999;

core::Result<void> save_journal(FieldTalk& t, Field& f) {
  auto written = t.write_journal(f.snapshot());
  // The outermost words: the journal's path when its file could not be written.
  if (!written) fmt::print(stderr, "rencontre : journal non sauvegardé ({})\n", written.error().message());
  return written;
}

void start_canvass(FieldTalk& t, Field& f, const party::PartyTables* tables) {
  Desk& d = t.desk;
  net::Register& reg = f.saved().rencontre.register_;
  if (!t.tag) {
    // No tag mode on this machine: nobody is found and nothing changes.
    d.receptionist->canvassed(0, guest_list(reg));
    return;
  }
  // The guests an exchange brings are kept only with a journal that holds the game.
  if (auto saved = save_journal(t, f); !saved) {
    d.receptionist->canvass_refused(
        config::format_named(config::tr("Journal non enregistré : {e}"), {{"e", saved.error().message()}}));
    return;
  }
  const net::Card own = own_tag_card(f.saved(), f.progress(), tables, f.seed());
  t.tag->offer(own);
  d.canvass_job = net::CanvassJob::start(t.tag_folder(), own, t.tag);
  if (!d.canvass_job) {
    fmt::print(stderr, "rencontre : échange impossible (pas de fil d'exécution)\n");
    d.receptionist->canvassed(0, guest_list(reg));
  }
}

void finish_canvass(FieldTalk& t, Field& f, net::CanvassFiles files) {
  for (const std::string& line : files.lines) fmt::print(stderr, "{}\n", line);
  net::RencontreSave& r = f.saved().rencontre;
  const Date today = date_of(t.now());
  const net::CardId own = r.player_id.value_or(net::CardId{});
  // Every valid card goes to the register, which admits three new guests at most.
  const auto results = net::admit(r.register_, files.cards, own, {today.year, today.month, today.day});
  const auto admitted =
      static_cast<std::uint32_t>(std::count(results.begin(), results.end(), net::Admission::Admitted));
  r.canvassed = std::min(r.canvassed + admitted, CANVASSED_MAX);
  if (admitted > 0) t.desk.canvass_closed = true;
  std::vector<town::receptionist::Guest> guests = guest_list(r.register_);
  std::string names;
  for (const auto& g : guests) names += (names.empty() ? "" : ", ") + g.name;
  fmt::print(stderr, "rencontre : {} carte(s) lue(s), {} invité(s) : {}\n", files.cards.size(), admitted, names);
  if (admitted > 0) (void)save_journal(t, f);
  if (t.desk.receptionist) t.desk.receptionist->canvassed(admitted, std::move(guests));
}

}  // namespace

void offer_own_card(FieldTalk& t, Field& f, const party::PartyTables* tables) {
  if (!t.tag || !f.saved().rencontre.card) return;
  t.tag->offer(own_tag_card(f.saved(), f.progress(), tables, f.seed()));
}

void receptionist_frame(FieldTalk& t, Field& f, const party::PartyTables* tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  net::Register& reg = f.saved().rencontre.register_;
  if (d.canvass_job) {
    if (auto files = d.canvass_job->take()) {
      d.canvass_job.reset();
      finish_canvass(t, f, std::move(*files));
    }
  } else if (std::exchange(d.canvassing, false)) {
    start_canvass(t, f, tables);
  }
  if (!d.receptionist) return;
  auto [open, effect] = d.receptionist->update(in, dt);
  if (effect) {
    using Kind = town::receptionist::Effect::Kind;
    switch (effect->kind) {
      case Kind::Canvass: d.canvassing = true; break;
      case Kind::Move: (void)set_suite(reg, effect->card, effect->royal); break;
      case Kind::SendAway: send_away(reg, effect->card); break;
      case Kind::Leave: d.card_editor_asked = true; break;
    }
  }
  if (!open) d.receptionist.reset();
}

}  // namespace lumo::field
