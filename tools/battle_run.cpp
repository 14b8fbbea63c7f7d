// Development tool: runs one battle headless on an extraction of a cartridge
// and prints its messages and its outcome, for checking the battle against
// real data.
//
//   battle-run [--assets DIR] (--foes 12:3,40 | --battle N [--guest]) [--seed N] [--auto] [--weapon ITEM]
//
// --battle takes the foes of scripted battle N; --guest puts the attendant
// guest of sheet 0 beside the hero, as the prologue's battles have it.
// Without --auto the hero attacks the first foe every turn, as a player
// pressing the confirm key would; with it the battle chooses for everyone.
// --weapon puts the item in the hero's hand with its battle parameters (its
// attack is not raised by it: the blows' own bits are what is looked at).
// LUMO_BATTLE_CHECK replays every turn from its saved state.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "config/language.hpp"
#include "runtime/assets.hpp"
#include "runtime/battle/data/data.hpp"
#include "runtime/battle/flow/flow.hpp"
#include "runtime/battle/flow/lineup.hpp"
#include "runtime/party/gear/item_data.hpp"

namespace {

namespace battle = lumo::battle;

int usage() {
  std::fputs(
      "usage : battle-run [--assets DOSSIER] (--foes ESPÈCE[:NOMBRE],... | --battle N [--guest]) [--seed N] [--auto] "
      "[--arme OBJET]\n",
      stderr);
  return 2;
}

battle::Fighter default_hero() {
  battle::Fighter f;
  f.name = "Héros";
  f.masculine = true;
  f.level = 10;
  f.hp = f.max_hp = 80;
  f.mp = f.max_mp = 20;
  f.attack = 60;
  f.defense = 30;
  f.agility = 40;
  f.deftness = 20;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::filesystem::path root = lumo::default_assets_dir();
  std::optional<std::vector<battle::FoeGroup>> foes;
  std::optional<std::uint64_t> seed;
  std::optional<std::uint64_t> weapon;
  bool automatic = false;
  std::optional<std::int32_t> scripted;
  bool guest = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--assets" && has_value) {
      root = std::string(args[++i]);
    } else if (args[i] == "--foes" && has_value) {
      foes = battle::parse_foes(args[++i]);
      if (!foes) return usage();
    } else if (args[i] == "--seed" && has_value) {
      seed = battle::parse_u64(args[++i]);
      if (!seed) return usage();
    } else if (args[i] == "--battle" && has_value) {
      const auto n = battle::parse_u64(args[++i]);
      if (!n || *n > INT32_MAX) return usage();
      scripted = static_cast<std::int32_t>(*n);
    } else if (args[i] == "--guest") {
      guest = true;
    } else if ((args[i] == "--weapon" || args[i] == "--arme") && has_value) {
      weapon = battle::parse_u64(args[++i]);
      if (!weapon || *weapon > UINT32_MAX) return usage();
    } else if (args[i] == "--auto") {
      automatic = true;
    } else {
      return usage();
    }
  }
  if (foes.has_value() == scripted.has_value()) return usage();
  lumo::config::apply_language(lumo::config::Language::builtin(lumo::config::Lang::Fr));
  const auto assets = lumo::Assets::create(root);
  if (!assets) {
    std::fprintf(stderr, "battle-run : %s\n", assets.error().to_string().c_str());
    return 1;
  }
  if (scripted) {
    const auto record = battle::data::event_battle(*assets, *scripted);
    if (!record) {
      std::fprintf(stderr, "battle-run : combat %d inconnu\n", *scripted);
      return 1;
    }
    foes.emplace();
    for (const auto& [species, count] : record->groups)
      if (species > 0 && count > 0)
        foes->push_back({static_cast<std::uint32_t>(species), static_cast<std::uint32_t>(count)});
  }
  const battle::AssetsBattleData data(*assets);
  battle::BattleSetup setup;
  setup.hooks = battle::BattleHooks::read(battle::process_env());
  setup.hooks.foes.reset();
  if (seed) setup.hooks.seed = seed;
  setup.hooks.auto_battle = automatic;
  setup.played = [](const battle::BattleEvent& e) {
    if (const auto* m = std::get_if<battle::ev::Message>(&e)) std::fprintf(stdout, "%s\n", m->text.c_str());
  };
  battle::Fighter hero = default_hero();
  if (weapon) {
    const std::uint32_t id = static_cast<std::uint32_t>(*weapon);
    hero.gear = lumo::party::item_battle_params(lumo::party::tables(*assets), std::span(&id, 1));
    if (!hero.gear.weapon) {
      std::fprintf(stderr, "battle-run : l'objet %u n'est pas une arme\n", id);
      return 1;
    }
  }
  auto built = battle::Battle::encounter(data, *foes, std::move(hero), std::move(setup));
  if (!built) {
    std::fprintf(stderr, "battle-run : %s\n", built.error().to_string().c_str());
    return 1;
  }
  battle::Battle& b = **built;
  if (guest) {
    auto sheet = battle::guest_of_sheet(*assets, 0);
    if (!sheet) {
      std::fputs("battle-run : pas de fiche d'accompagnateur 0\n", stderr);
      return 1;
    }
    b.add_guest(std::move(sheet->record), std::move(sheet->model));
  }
  constexpr std::size_t MAX_FRAMES = 30 * 60 * 30;  // half an hour of play
  for (std::size_t frame = 0; frame < MAX_FRAMES; ++frame) {
    battle::BattleInput in;
    in.confirm = !automatic && frame % 2 == 0;
    if (const auto outcome = b.update(in, 1.0F / 30.0F)) {
      const char* name = *outcome == lumo::hero::Outcome::Won    ? "victoire"
                         : *outcome == lumo::hero::Outcome::Lost ? "défaite"
                                                                 : "fuite";
      const auto& state = b.core().state;
      std::fputs(fmt::format("issue : {} en {} tours, {} points d'expérience, {} pièces d'or\n", name, state.turn,
                             state.exp, state.gold)
                     .c_str(),
                 stdout);
      return 0;
    }
  }
  std::fputs("battle-run : le combat ne s'est pas terminé\n", stderr);
  return 1;
}
