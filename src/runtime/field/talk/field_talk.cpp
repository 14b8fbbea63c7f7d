#include "runtime/field/talk/field_talk.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "config/language.hpp"
#include "config/tr.hpp"
#include "formats/text.hpp"
#include "runtime/app/scenario.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/field/game/field.hpp"
#include "runtime/field/game/give_take.hpp"
#include "runtime/field/game/map_list.hpp"
#include "runtime/field/game/map_music.hpp"
#include "runtime/field/talk/desk_frames.hpp"
#include "runtime/field/talk/field_abilities.hpp"
#include "runtime/field/talk/guest_card.hpp"
#include "runtime/field/talk/party_goods.hpp"
#include "runtime/field/talk/shelves.hpp"
#include "runtime/field/talk/story_actions.hpp"
#include "runtime/field/talk/story_context.hpp"
#include "runtime/field/talk/story_party.hpp"
#include "runtime/grotto/map_pages.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/equipment.hpp"
#include "runtime/party/gear/inventory.hpp"
#include "runtime/party/gear/stats.hpp"
#include "runtime/party/menu/titles.hpp"
#include "runtime/save/dssave.hpp"
#include "runtime/text/layout.hpp"

namespace lumo::field {
namespace {

// The standard text of the ship's landing question.
constexpr std::uint32_t LANDING_TEXT = 58;

bool masculine(const Field& f) { return f.saved().look.face < 10; }

// The church's care and the written journal each sound their fanfare; the
// journal is preceded by the book's sound.
constexpr std::uint32_t CHURCH_FANFARE = 59;
constexpr std::uint32_t CONFESSION_FANFARE = 60;
constexpr scene::sound::Se JOURNAL_SE{100, 5};
// Takes off every cursed piece the look wears, in category order, and
// gives them: a category is asked again after each piece, since another
// piece of it may stand behind the one taken off.
std::vector<std::uint32_t> take_off_cursed(const party::PartyTables& tables, Appearance& look) {
  std::vector<std::uint32_t> off;
  for (std::uint32_t c = 0; c < CURSE_CATEGORIES; ++c) {
    while (true) {
      const auto id = party::worn_in(tables, look, c);
      if (!id || !tables.cursed(*id) || !party::take_off_shown(tables, look, c)) break;
      off.push_back(*id);
    }
  }
  return off;
}

// Whether the bag takes back every cursed piece worn: the church lifts a
// curse only then, so that no piece is lost.
bool curses_fit(const party::PartyTables& tables, const Appearance& look, const party::Bag& bag) {
  Appearance bare = look;
  std::map<std::uint32_t, std::uint32_t> needed;
  for (const std::uint32_t id : take_off_cursed(tables, bare)) ++needed[id];
  return std::all_of(needed.begin(), needed.end(), [&](const auto& n) { return bag.room(n.first) >= n.second; });
}

// Every cursed piece worn goes to the bag (the church asks first that the
// bag has room for them all). False when none was worn.
bool lift_curse(const party::PartyTables& tables, Appearance& look, party::Bag& bag) {
  const std::vector<std::uint32_t> off = take_off_cursed(tables, look);
  for (const std::uint32_t id : off) (void)bag.put(id, 1);
  return !off.empty();
}

// The party as the church sees it, the hero first.
std::vector<town::church::Soul> souls(const party::PartyTables& tables, const Saved& s, bool hero_masculine) {
  std::vector<town::church::Soul> out;
  auto& hero = out.emplace_back();
  hero.name = s.hero_name;
  hero.masculine = hero_masculine;
  hero.level = party::level(tables, s.hero_vocation, s.exp);
  hero.to_next = party::to_next(tables, s.hero_vocation, s.exp);
  hero.vocation = s.look.skyborn ? 0 : s.hero_vocation;
  hero.poisoned = s.hero_poisoned;
  hero.cursed = wears_curse(tables, s.look);
  const party::Bag bag = party::Bag::from_pairs(s.bag);
  hero.curses_fit = curses_fit(tables, s.look, bag);
  for (const party::Member& m : s.party) {
    auto& soul = out.emplace_back();
    soul.name = m.name;
    soul.masculine = !m.female;
    soul.level = party::level(tables, m);
    soul.to_next = party::to_next(tables, m.vocation, m.exp);
    soul.vocation = m.vocation;
    soul.dead = m.hp == 0;
    soul.poisoned = m.poisoned;
    soul.cursed = wears_curse(tables, m.look);
    soul.curses_fit = curses_fit(tables, m.look, bag);
  }
  return out;
}

// The companion a counter names by its place from 1; none for the hero or
// past the party.
party::Member* companion(Saved& s, std::uint32_t who) {
  return who >= 1 && who <= s.party.size() ? &s.party[who - 1] : nullptr;
}

// A price above the gold takes all of it.
void pay(std::uint32_t& gold, std::uint32_t price) { gold -= std::min(gold, price); }

void cure(Saved& s, std::uint32_t who) {
  if (who == 0)
    s.hero_poisoned = false;
  else if (party::Member* m = companion(s, who))
    m->poisoned = false;
}

// The guests' cards of the register and the texts they are worded with.
class FieldGuests final : public GuestHost {
 public:
  FieldGuests(Field& f, const Assets& a) : f_(f), a_(a) {
    for (std::size_t k = 0; k < places().size(); ++k)
      if (places()[k]) {
        cards_.push_back(places()[k]->bytes);
        at_.push_back(k);
      }
  }
  // The register takes back the cards' changed flags.
  void commit() {
    for (std::size_t k = 0; k < at_.size(); ++k) places()[at_[k]]->bytes = cards_[k];
  }

  std::vector<CardBytes>& cards() override { return cards_; }
  Date today() const override { return field::today(); }
  GreetingRows greeting_rows() override {
    GreetingRows rows;
    const auto bytes = a_.read("data/bin/profsen.gp2/profsen_<LG>.bin");
    if (!bytes) return rows;
    const auto table = formats::CfgBin::parse(*bytes);
    if (!table) return rows;
    for (const auto& e : table->entries) {
      if (e.id != 102) continue;
      auto& row = rows.emplace_back();
      for (const auto& v : e.values) {
        const auto* str = std::get_if<formats::cfgbin::Str>(&v);
        row.push_back(str && str->bytes ? battle::data::game_text(*str->bytes) : std::string());
      }
    }
    return rows;
  }
  std::optional<std::string> profile_text(std::uint32_t id) override {
    return text_of(profile_, "data/bin/profstr.gp2/profstr_<LG>.bin", id);
  }
  std::optional<std::string> talk_text(std::uint32_t id) override {
    return text_of(talks_, "data/bin/tlkpcstr.gp2/tlkpcstr_<LG>.bin", id);
  }
  // The name of the titles table, in the guest's form; none when the table
  // has no such title, so that the fallbacks name it.
  std::optional<std::string> title_name(std::uint32_t title, bool female) override {
    if (!titles_) titles_ = party::load_titles(a_);
    if (title > std::numeric_limits<std::uint16_t>::max()) return std::nullopt;
    const auto it = titles_->find(static_cast<std::uint16_t>(title));
    if (it == titles_->end()) return std::nullopt;
    return it->second.name(female);
  }
  std::string name_of(std::span<const std::uint8_t> b) override {
    return text::clean(save::dssave::ds_text_to_utf8(b));
  }
  std::string decode(std::span<const std::uint8_t> b) override { return text::clean(formats::text::decode(b)); }
  std::string map_name(const grotto::TreasureMap& m) override {
    if (!map_texts_) {
      const auto lang = config::current_language();
      const auto code = lang < config::ALL_LANGS.size() ? config::lang_code(config::ALL_LANGS[lang]) : "fr";
      map_texts_ = grotto::map_texts(a_, nullptr, code);
    }
    return grotto::treasure_map_name(*map_texts_, m);
  }
  grotto::MapList& maps() override { return f_.saved().treasure_maps; }
  bool hero_masculine() const override { return f_.saved().look.face < 10; }

 private:
  using Texts = std::optional<std::unordered_map<std::uint32_t, std::string>>;
  std::vector<std::optional<core::json::Hex>>& places() { return f_.saved().rencontre.register_.places; }
  std::optional<std::string> text_of(Texts& cache, std::string_view path, std::uint32_t id) {
    if (!cache) cache = a_.texts(path).value_or(std::unordered_map<std::uint32_t, std::string>{});
    const auto it = cache->find(id);
    if (it == cache->end()) return std::nullopt;
    return text::clean(it->second);
  }
  Field& f_;
  const Assets& a_;
  std::vector<CardBytes> cards_;
  std::vector<std::size_t> at_;
  Texts profile_;
  Texts talks_;
  std::optional<party::TitleTable> titles_;
  std::optional<grotto::MapTexts> map_texts_;
};

class FieldHost final : public TalkHost {
 public:
  FieldHost(FieldTalk& t, Field& f, const Assets& a) : t_(t), f_(f), a_(a) {
    if (t_.triggers_for != f_.trigger_loads()) {
      t_.triggers = scene::Triggers::load(a_, f_.triggers_area());
      t_.triggers_for = f_.trigger_loads();
    }
    if (!t_.givers) t_.givers = scene::Givers::load(a_);
  }

  // A talk to a character also asks about the charms and what the party wears.
  scene::Context completed(std::int32_t kind, scene::Context ctx) const {
    if (kind == scene::kind::CHARACTER && t_.tables) talk_context(ctx, f_, *t_.tables);
    return ctx;
  }
  std::span<const Placement> npcs() const override { return f_.per_map().cast.npcs; }
  Vec3 hero_position() const override { return f_.place().position; }
  std::string_view hero_name() const override { return f_.saved().hero_name; }
  scene::Progress& progress() override { return f_.progress(); }
  scene::Context context(std::int32_t character, std::int32_t label) const override {
    scene::Context c = story_context(f_, t_.tables, t_.now ? t_.now() : 0);
    if (!t_.tables) c.best_level = t_.best_level.value_or(0);
    c.character = character;
    c.label = label;
    c.in_box = in_talk_box(f_, character);
    return c;
  }
  const scene::Record* find(std::int32_t kind, const scene::Context& ctx) override {
    return t_.triggers.find(kind, completed(kind, ctx), f_.progress(), scene::Ask::Query);
  }
  std::vector<scene::Action> run_kind(std::int32_t kind, const scene::Context& ctx) override {
    return field::run_kind(f_, t_, kind, completed(kind, ctx)).value_or(std::vector<scene::Action>{});
  }
  void apply(std::vector<scene::Action> actions) override { apply_story_actions(f_, t_, std::move(actions)); }
  std::optional<std::string> line(const Placement& npc, std::int32_t label, TalkCounts counts) override {
    const scene::StoryStage& s = f_.progress().story;
    const app::StoryStage stage{s.major, s.minor, s.step, s.night};
    const app::npc::Talker who{static_cast<std::uint32_t>(npc.id), counts.area, counts.map};
    return app::npc::line(a_, map::npc::area_of(f_.map().code), stage, who, label, f_.progress().quests);
  }
  bool guest_talk(std::size_t index) override {
    FieldGuests guests(f_, a_);
    const bool spoke = field::guest_talk(t_.talk, *this, guests, f_.per_map().map_id, index);
    guests.commit();
    return spoke;
  }
  bool open_service(const ServiceRequest& r) override {
    Saved& s = f_.saved();
    switch (r.service) {
      case Service::Inn: {
        auto lines = battle::data::numbered_texts(a_, inn_table(r.number));
        const std::uint32_t per_head = party::inn::price_per_head(lines);
        bool female_party = !masculine(f_);
        for (const auto& m : s.party) female_party = female_party && m.female;
        t_.desk.inn = party::inn::Inn::open(std::move(lines), s.hero_name, masculine(f_), female_party,
                                            f_.progress().story.night, inn_heads(s.party), per_head);
        t_.desk.inn->automatic = t_.talk.auto_talk;
        return true;
      }
      case Service::Bank:
        t_.desk.bank =
            party::bank::Bank::open(battle::data::numbered_texts(a_, BANK_TABLE), s.hero_name, masculine(f_), s.banked);
        return true;
      case Service::Church: {
        town::church::Church church(battle::data::numbered_texts(a_, town::church::table_path(r.number)));
        church.open(s.hero_name, f_.progress().story.night, t_.talk.auto_talk);
        t_.desk.church = std::move(church);
        t_.desk.journal_error.reset();
        return true;
      }
      case Service::Shop:
      case Service::Abbey:
      case Service::Alchemy: t_.desk.asked = r; return true;
      case Service::Receptionist: open_receptionist(t_, f_, a_, r.greeting); return true;
      case Service::Recruiter: {
        party::Recruiter bar = party::Recruiter::make(a_);
        bar.places = 8 + std::min<std::size_t>(f_.progress().guests, 4);
        bar.automatic = t_.talk.auto_talk;
        bar.open(s.hero_name, s.party);
        t_.desk.recruiter = std::move(bar);
        return true;
      }
    }
    // A service the field does not run: its request is kept for this frame,
    // and the line is said in the window meanwhile.
    t_.desk.waiting.push_back(r);
    return false;
  }
  std::optional<std::string> vpc_line(std::string_view line, std::int32_t) override {
    return town::vpc::talk_line(line);
  }
  const scene::Givers* givers() const override { return t_.givers ? &*t_.givers : nullptr; }
  void sound(scene::Sound s) override { f_.outbox().sounds.push_back(std::move(s)); }
  std::pair<double, double> clocks() const override { return {t_.time, f_.saved().playtime}; }

 private:
  FieldTalk& t_;
  Field& f_;
  const Assets& a_;
};

// One frame of the open church, its effect applied to the party.
void church_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  const auto party = souls(tables, s, masculine(f));
  auto [open, effect] = d.church->update(in, dt, s.hero_name, party, s.gold);
  using Kind = town::church::Effect::Kind;
  if (effect) {
    auto& sounds = f.outbox().sounds;
    const std::uint32_t who = effect->who;
    switch (effect->kind) {
      case Kind::Save: {
        sounds.emplace_back(JOURNAL_SE);
        sounds.emplace_back(scene::sound::Fanfare{CONFESSION_FANFARE});
        // Set before the snapshot: a wiped-out party starts again from here.
        f.progress().revive_map = f.per_map().map_id;
        if (auto written = t.write_journal(f.snapshot()); !written) {
          fmt::print(stderr, "journal : {}\n", written.error().to_string());
          // As the field menu says it: the outermost words, the journal's path when its file failed.
          d.journal_error =
              config::format_named(config::tr("Journal non enregistré : {e}"), {{"e", written.error().message()}});
        }
        break;
      }
      case Kind::Quit:
        // Leaving after a journal that was not written would lose the game.
        if (!d.journal_error) f.outbox().quit = true;
        break;
      case Kind::Raise:
        sounds.emplace_back(scene::sound::Fanfare{CHURCH_FANFARE});
        pay(s.gold, effect->price);
        if (party::Member* m = companion(s, who)) m->hp.reset();
        cure(s, who);
        // A companion standing again counts for the best level.
        t.best_level = best_level(tables, s);
        break;
      case Kind::Cure:
        sounds.emplace_back(scene::sound::Fanfare{CHURCH_FANFARE});
        pay(s.gold, effect->price);
        cure(s, who);
        break;
      case Kind::Bless: {
        sounds.emplace_back(scene::sound::Fanfare{CHURCH_FANFARE});
        pay(s.gold, effect->price);
        party::Member* m = companion(s, who);
        if (who != 0 && !m) break;
        party::Bag bag = party::Bag::from_pairs(s.bag);
        if (lift_curse(tables, m ? m->look : s.look, bag)) {
          s.bag = bag.pairs();
          if (!m) f.outbox().hero_reload = true;
        }
        break;
      }
    }
  }
  if (open) return;
  d.church.reset();
  if (d.journal_error) open_line(t.talk, *std::exchange(d.journal_error, std::nullopt), s.hero_name);
}

// One frame of the open shop. Gold and the bag change only by what is
// bought, sold or put on: a purchase the bag cannot hold is refunded, and a
// sale or an equip happens only once the piece was taken from the bag.
void shop_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  std::vector<std::string> names{s.hero_name};
  for (const party::Member& m : s.party) names.push_back(m.name);
  const town::MayWear wear = [&](std::size_t who, std::uint32_t item) { return may_wear(tables, s, who, item); };
  auto [open, effect] = d.shop->update(tables, in, dt, s.hero_name, names, s.bag, s.gold, wear);
  // The purchase goes to the bag, then for a common item to the members'
  // free slots; what finds no place is paid back.
  if (effect) {
    using Kind = town::shop::Effect::Kind;
    switch (effect->kind) {
      case Kind::Buy: {
        const std::uint32_t paid = std::min(s.gold, effect->price);
        s.gold -= paid;
        if (put_bought(tables, s, effect->item, 1) > 0)
          s.gold = add_gold(s.gold, paid);
        else
          s.accolades.records.discovered.insert(effect->item);
        break;
      }
      case Kind::Sell:
        if (take_one(s, effect->item)) s.gold = add_gold(s.gold, effect->price);
        break;
      case Kind::Equip:
        if (equip_bought(tables, s, effect->who, effect->item)) f.outbox().hero_reload = true;
        break;
    }
  }
  if (!open) d.shop.reset();
}

// One frame of the open medal exchange: medals are taken before they are
// counted, so only those the party held are credited.
void medals_frame(FieldTalk& t, Field& f, const party::PartyTables& tables, const input::Input& in, float dt) {
  Desk& d = t.desk;
  Saved& s = f.saved();
  // A reward goes to the hero: his free slots for a common item, else the bag.
  const town::Room room = [&](std::uint32_t item) { return hero_room(tables, s, item); };
  auto [open, effects] = d.medals->update(in, dt, s.hero_name, room);
  for (const town::medals::Effect& e : effects) {
    if (e.kind == town::medals::Effect::Kind::HandIn) {
      const std::uint32_t taken = take(s, town::medals::MINI_MEDAL, e.value);
      s.medals_given = std::min(town::add_sat(s.medals_given, taken), town::medals::GIVEN_MAX);
    } else {
      s.accolades.records.discovered.insert(e.value);
      give_hero(tables, s, e.value, 1);
    }
  }
  if (!open) d.medals.reset();
}

// A counter a line asked for that needs the tables: a shop with its stock,
// the abbey or the alchemy pot. Without them a shop's line is said in the
// window, and the pot gives the map's music back.
void open_asked(FieldTalk& t, Field& f, const Assets& assets, const RecruiterKit* kit) {
  Desk& d = t.desk;
  const ServiceRequest r = *std::exchange(d.asked, std::nullopt);
  const party::PartyTables* tables = kit ? kit->tables : nullptr;
  switch (r.service) {
    case Service::Abbey:
      if (tables) open_abbey(t, f, assets, *tables);
      return;
    case Service::Alchemy:
      if (tables)
        open_alchemy(t, f, assets, *tables, r.seed);
      else
        f.outbox().sounds.emplace_back(scene::sound::MapBgm{});
      return;
    default:
      if (tables)
        if (auto data = town::shop::load(assets, *tables, r.number)) {
          d.shop = town::shop::Shop::open(std::move(*data), r.greeting, f.saved().hero_name, t.talk.auto_talk);
          return;
        }
      open_line(t.talk, r.greeting, f.saved().hero_name);
  }
}

// Opens what a line or a story action asked for; false when nothing is open then.
bool open_requests(FieldTalk& t, Field& f, const Assets& assets, const RecruiterKit* kit) {
  Desk& d = t.desk;
  const party::PartyTables* tables = kit ? kit->tables : nullptr;
  if (d.asked) open_asked(t, f, assets, kit);
  if (std::exchange(d.medals_asked, false) && tables) {
    const Saved& s = f.saved();
    d.medals = town::medals::Medals::open(town::medals::load(assets), *tables, s.hero_name, masculine(f),
                                          s.medals_given, holding(s, town::medals::MINI_MEDAL));
  }
  if (std::exchange(d.vpc_asked, false) && tables) open_vpc(t, f, assets, *tables);
  return d.open();
}

// A paid stay at the inn: the bill (or all the gold), the hero and the
// standing companions at full HP and MP (the fallen wait for the church,
// poison stays), the night flag of the hour the party wakes at, and the
// inn's jingle before the map's music comes back.
void stay_at_inn(FieldTalk& t, Field& f, const party::inn::Stay& stay) {
  Saved& s = f.saved();
  s.gold -= std::min(stay.price, s.gold);
  if (t.trace_story) fmt::print(stderr, "auberge : {} pièces d'or, reste {}\n", stay.price, s.gold);
  s.hp.reset();
  s.mp.reset();
  for (party::Member& m : s.party)
    if (m.hp != 0) {
      m.hp.reset();
      m.mp.reset();
    }
  // The field's clock follows the flag at once (field_frame).
  f.progress().story.night = stay.evening;
  f.outbox().sounds.emplace_back(scene::sound::JingleThen{INN_JINGLE, inn_music(f.assets(), f.per_map().map_id)});
}

// One frame of the open inn. While the night's black screen runs the inn
// waits; once it is over the inn goes on in the same frame.
void inn_frame(FieldTalk& t, Field& f, const input::Input& in, float dt) {
  Desk& d = t.desk;
  auto [open, stay] = d.inn->update(in, dt, f.saved().hero_name, f.saved().gold);
  if (stay) {
    stay_at_inn(t, f, *stay);
    // The day's and the night's residents change places.
    f.recast(false);
    d.sleep = 0.0F;
  }
  if (!open) d.inn.reset();
}

// One frame of the open counter; false when none is open.
bool desk_frame(FieldTalk& t, Field& f, const Assets& assets, const TalkInput& in, float dt, const RecruiterKit* kit) {
  Desk& d = t.desk;
  // The press that closed the portal counter this frame is spent: it talks to nobody.
  if (std::exchange(d.portal_closed, false)) return true;
  if (!d.open() || !open_requests(t, f, assets, kit)) return false;
  if (d.sleep) {
    *d.sleep += dt;
    if (*d.sleep < SLEEP) return true;
    d.sleep.reset();
  }
  if (!in.input) return true;
  Saved& s = f.saved();
  const party::PartyTables* tables = kit ? kit->tables : nullptr;
  if (d.portal || d.portal_asked) {
    // The field runs the portal counter on its online session.
  } else if (d.receptionist) {
    receptionist_frame(t, f, tables, *in.input, dt);
  } else if (d.inn) {
    inn_frame(t, f, *in.input, dt);
  } else if (d.bank) {
    auto [open, transfer] = d.bank->update(*in.input, dt, s.hero_name, s.gold, s.banked);
    if (transfer)
      if (const auto purse = party::bank::apply(s.gold, s.banked, *transfer)) {
        s.gold = purse->gold;
        s.banked = purse->balance;
      }
    if (!open) d.bank.reset();
  } else if (!tables) {
    // The other counters read the party tables; without them they close.
    d = Desk{};
    return true;
  } else if (d.recruiter) {
    // A fresh draw each frame: the recruit's sex and name come from it.
    const std::uint32_t roll = f.rng().below(1U << 20U);
    auto r = d.recruiter->update(*tables, assets, kit->create, *in.input, dt, s.hero_name, s.party, s.roster, roll);
    for (auto& snd : std::exchange(d.recruiter->sounds, {})) f.outbox().sounds.push_back(std::move(snd));
    if (!r) fmt::print(stderr, "Tulipe : {}\n", r.error().to_string());
    if (!r || !*r) {
      d.recruiter.reset();
      // The party may have changed.
      t.best_level = best_level(*tables, s);
    }
  } else if (d.church) {
    church_frame(t, f, *tables, *in.input, dt);
  } else if (d.medals) {
    medals_frame(t, f, *tables, *in.input, dt);
  } else if (d.vpc) {
    vpc_frame(t, f, *tables, *in.input, dt);
  } else if (d.alchemy) {
    alchemy_frame(t, f, *tables, *in.input, dt);
  } else if (d.abbey) {
    abbey_frame(t, f, *tables, *in.input, dt);
  } else if (d.shop) {
    shop_frame(t, f, *tables, *in.input, dt);
  }
  if (!d.open()) t.talk.hint.reset();
  return true;
}

std::optional<DialogueView> counter_text(const std::optional<std::pair<std::string_view, std::size_t>>& text,
                                         std::optional<std::size_t> choice = std::nullopt) {
  if (!text) return std::nullopt;
  return counter_view(text->first, text->second, choice);
}

}  // namespace

std::uint32_t inn_heads(const std::vector<party::Member>& party) {
  return 1 + static_cast<std::uint32_t>(std::ranges::count_if(party, [](const party::Member& m) { return m.hp != 0; }));
}

std::int64_t system_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

FieldTalk start_talk(const EnvLookup& env) {
  FieldTalk t;
  t.talk.debug_npc = env("LUMO_DEBUG_NPC").has_value();
  t.talk.auto_talk = env("LUMO_AUTO").has_value();
  t.trace_story = env("LUMO_DEBUG_STORY").has_value();
  if (const auto pick = env("LUMO_EXPRESS")) {
    std::int32_t stop = 0;
    const char* end = pick->data() + pick->size();
    if (const auto r = std::from_chars(pick->data(), end, stop); r.ec == std::errc{} && r.ptr == end)
      t.express_pick = stop;
  }
  return t;
}

std::optional<DialogueView> field_dialogue_view(const FieldTalk& t) {
  const Desk& d = t.desk;
  std::optional<std::size_t> bar_choice;
  if (d.recruiter && d.recruiter->yes_no) bar_choice = *d.recruiter->yes_no;
  const auto choice_of = [](const std::optional<town::YesNo>& q) {
    return q ? std::optional<std::size_t>{q->cursor} : std::nullopt;
  };
  const auto text_of = [&](const auto& counter, std::optional<std::size_t> choice = std::nullopt) {
    return ViewSource{counter.has_value(), counter ? counter_text(counter->text(), choice) : std::nullopt};
  };
  // The first open service gives the window, in this order.
  const std::array<ViewSource, 12> sources{
      text_of(d.abbey),
      text_of(d.alchemy),
      ViewSource{d.portal.has_value(),
                 d.portal ? counter_text(d.portal->counter.text(), choice_of(d.portal->counter.yes_no)) : std::nullopt},
      text_of(d.receptionist, d.receptionist ? choice_of(d.receptionist->yes_no) : std::nullopt),
      text_of(d.vpc, d.vpc ? choice_of(d.vpc->yes_no) : std::nullopt),
      text_of(d.medals),
      text_of(d.bank),
      // No window for the inn while its night runs.
      d.sleep ? ViewSource{d.inn.has_value(), std::nullopt} : text_of(d.inn),
      text_of(d.shop, d.shop ? choice_of(d.shop->yes_no) : std::nullopt),
      text_of(d.church, d.church ? choice_of(d.church->yes_no) : std::nullopt),
      ViewSource{d.recruiter.has_value(),
                 d.recruiter && !d.recruiter->making ? counter_text(d.recruiter->text(), bar_choice) : std::nullopt},
      ViewSource{t.talk.dialogue.has_value(), t.talk.dialogue ? dialogue_view_of(*t.talk.dialogue) : std::nullopt},
  };
  return first_view(sources);
}

std::optional<party::CounterMenu> field_counter_menu(const FieldTalk& t) {
  const Desk& d = t.desk;
  const auto list = [](const auto& counter) -> std::optional<std::optional<party::CounterMenu>> {
    if (!counter) return std::nullopt;
    return counter->menu;
  };
  for (const auto& menu : {list(d.receptionist), list(d.medals), list(d.church), list(d.vpc), list(d.alchemy),
                           list(d.abbey), list(d.shop), list(d.bank), list(d.inn)})
    if (menu) return *menu;
  if (d.recruiter && d.recruiter->menu && !d.recruiter->making) return d.recruiter->menu->list;
  if (d.portal && !d.portal->counter.code_entry) return d.portal->counter.menu;
  return std::nullopt;
}

namespace {

// A closed window answers every question it asked, each in turn, then runs
// its follow-up: the pit, the realm, the treasure-map gift, the ship's
// landing, then the TALK records of its context.
void close_questions(FieldTalk& t, Field& field, const Assets& assets, const Dialogue& closed) {
  answer_pit(field, closed.answer);
  if (const auto state = std::exchange(t.realm_asked, std::nullopt))
    answer_realm(field, *state, closed.answer, t.trace_story);
  FieldHost host(t, field, assets);
  if (auto gift = std::exchange(field.map_gift_asked, std::nullopt))
    map_gift_closed(field, host, std::move(*gift), closed.answer);
  if (const auto landing = std::exchange(t.ship_asked, std::nullopt))
    if (closed.answer == 0) land_party(field, *landing);
  close_followups(host, closed);
}

}  // namespace

bool talk_frame(FieldTalk& t, Field& field, const Assets& assets, const TalkInput& in, float dt, double time,
                const RecruiterKit* kit) {
  t.time = time;
  t.desk.waiting.clear();
  // Canvassing opens again once the hero is out of the rest house.
  if (!net::is_rest(field.per_map().map_id)) t.desk.canvass_closed = false;
  // The story's best level follows the party: battles and counters change it.
  t.tables = kit ? kit->tables : nullptr;
  if (kit && kit->tables) t.best_level = best_level(*kit->tables, field.saved());
  talking_index(t.talk, field.per_map().cast.npcs);
  bool took = desk_frame(t, field, assets, in, dt, kit);
  if (!took && t.talk.dialogue) {
    DialogueKeys keys = in.keys;
    if (t.talk.auto_talk && auto_press(time, dt)) keys.confirm = true;
    std::optional<Dialogue> closed;
    update_dialogue(t.talk.dialogue, keys, dt, field.outbox().sounds, closed);
    if (closed) close_questions(t, field, assets, *closed);
    took = true;
  }
  const auto view = field_dialogue_view(t);
  const CueEvents cues = fire_cues(t.talk.cues, view);
  if (cues.shake && t.talk.dialogue) t.talk.dialogue->shake = SHAKE_STEPS;
  for (const std::uint32_t n : cues.fanfares) field.outbox().sounds.emplace_back(scene::sound::Fanfare{n});
  if (auto beep = beep_text(t.talk.beep, view, dt)) field.outbox().sounds.push_back(std::move(*beep));
  return took;
}

bool map_gift_frame(FieldTalk& t, Field& field) {
  const GiftNotice notice = announce_map_gift(field, t.talk);
  if (notice == GiftNotice::Listed) {
    FieldHost host(t, field, field.assets());
    map_gift_closed(field, host, std::nullopt, 0);
  }
  return notice != GiftNotice::None;
}

void talk_hint_frame(FieldTalk& t, Field& field, const Assets& assets) {
  // No window and no counter: the conversation is over.
  if (!t.talk.dialogue && !t.desk.open()) end_talking(t.talk);
  FieldHost host(t, field, assets);
  const Place& p = field.place();
  update_talk_hint(t.talk, host, talk_target(field.per_map().cast.npcs, t.talk.bubbles, p.position, p.facing));
}

void field_say(FieldTalk& t, Field& field, std::size_t index, std::int32_t label) {
  FieldHost host(t, field, field.assets());
  say(t.talk, host, index, label);
}

void ask_landing(FieldTalk& t, Field& field, std::int32_t shore_map, std::uint32_t kind) {
  const auto texts = battle::data::numbered_texts(field.assets(), STANDARD_TEXTS);
  const auto it = texts.find(LANDING_TEXT);
  // The question is the text's up to its choice; the choice is always yes or no.
  std::string question = it != texts.end() ? it->second : std::string("Débarquer ?");
  if (const auto at = question.find("<YESNO>"); at != std::string::npos) question.resize(at);
  open_line(t.talk, question + "<YESNO>", field.saved().hero_name);
  if (t.talk.dialogue) t.ship_asked = sailing::landing_of(shore_map, kind);
}

void land_party(Field& field, const sailing::LandingAsked& asked) {
  auto code = map_code(field.assets(), asked.map);
  if (!code) return;
  field.ship_landing = asked.kind;
  field.outbox().pending = map::Warp::to(std::move(*code), std::nullopt, std::nullopt);
}

void field_talk_to(FieldTalk& t, Field& field, std::size_t index, std::int32_t label) {
  FieldHost host(t, field, field.assets());
  talk_to(t.talk, host, index, label);
}

bool someone_in_front(const FieldTalk& t, const Field& field) {
  const Place& p = field.place();
  return talk_target(field.per_map().cast.npcs, t.talk.bubbles, p.position, p.facing).has_value();
}

void talk_confirm(FieldTalk& t, Field& field, const Assets& assets) {
  FieldHost host(t, field, assets);
  Place& p = field.place();
  if (const auto target = talk_target(field.per_map().cast.npcs, t.talk.bubbles, p.position, p.facing)) {
    talk_to(t.talk, host, target->index, target->label);
    return;
  }
  const Ship& ship = field.saved().ship;
  if (const auto b =
          board(field.map().moorings, field.progress(), ship.map, ship.mooring, field.per_map().map_id, p.position)) {
    if (auto sea = map_code(assets, OCEAN)) {
      Ship& s = field.saved().ship;
      s.place = {b->place.x, b->place.y, b->place.z};
      s.facing = b->facing;
      s.at_sea = true;
      s.speed = 0.0F;
      field.outbox().pending = map::Warp::to(std::move(*sea), std::pair{b->place, b->facing}, std::nullopt);
      return;
    }
  }
  const map::Shelf* shelf = shelf_faced(field.map().shelves, p.position, p.facing);
  if (!shelf) return;
  const auto record = assets_shelf(assets, field.map().code, field.per_map().map_id, shelf->number);
  p.facing = shelf->facing;
  std::string standard;
  if (!record) {
    const auto texts = battle::data::numbered_texts(assets, STANDARD_TEXTS);
    if (const auto it = texts.find(UNKNOWN_SHELF_TEXT); it != texts.end()) standard = it->second;
  }
  open_line(t.talk, shelf_text(record, field.progress(), standard), field.saved().hero_name);
}

balloon::World BalloonScene::world() const {
  balloon::World w = base;
  w.pots = pots;
  w.chests = chests;
  w.doors = doors;
  w.sparkles = sparkles;
  return w;
}

BalloonScene balloon_scene(const FieldTalk& t, const Field& field, double time) {
  BalloonScene b;
  for (const FieldTreasure& f : field.per_map().treasures) {
    using Type = map::treasure::Kind::Type;
    if (f.breakable())
      b.pots.push_back({f.spot.pos, !f.broken_at.has_value()});
    else if (f.spot.kind.type == Type::Chest)
      b.chests.push_back({f.spot.pos, f.opened});
  }
  for (const map::Door& d : field.map().doors)
    if (d.place) b.doors.push_back({d.place->zone, d.center, d.state == map::DoorState::Closed});
  for (const Sparkle& s : field.per_map().sparkles) b.sparkles.push_back(s.pos);
  balloon::World& w = b.base;
  w.position = field.place().position;
  w.facing = field.place().facing;
  w.hero_height = field.hero_height();
  w.npcs = field.per_map().cast.npcs;
  w.bubbles = &t.talk.bubbles;
  w.hint = t.talk.hint;
  w.guest = field.is_guest();
  w.furniture = field.map().furniture_zones;
  w.shelves = field.map().shelves;
  const Ship& ship = field.saved().ship;
  if (field.progress().global.contains(HAS_SHIP) && ship.map == field.per_map().map_id)
    for (const map::Mooring& m : field.map().moorings)
      if (m.number == ship.mooring) {
        w.mooring = m.zone;
        break;
      }
  w.warps = field.map().warps;
  w.time = time;
  return b;
}

}  // namespace lumo::field
