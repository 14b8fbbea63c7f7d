// The recruitment bar: companions are made, brought into the party, left at
// the bar and erased. The bar borrows the field's party (at most three
// companions) and roster each frame and runs the creation screen in place
// of its own dialogue.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.hpp"
#include "runtime/assets.hpp"
#include "runtime/field/appearance.hpp"
#include "runtime/input/input.hpp"
#include "runtime/party/gear/item_data.hpp"
#include "runtime/party/member.hpp"
#include "runtime/party/town/counter.hpp"
#include "runtime/scene/sound.hpp"

namespace lumo::party {

// The character-creation screen as the bar runs it.
class CreationScreen {
 public:
  enum class Outcome { Open, Done, Back };
  virtual ~CreationScreen() = default;
  virtual core::Result<Outcome> update(const input::Input& in, float dt) = 0;
  virtual std::string name() const = 0;
  virtual bool female() const = 0;
  virtual field::Appearance look() const = 0;
  // The sound requests queued since the last call, in order.
  virtual std::vector<scene::Sound> take_sounds() = 0;
};

// Builds a companion's creation screen: vocation, female flag, default name.
using CreationFactory =
    std::function<core::Result<std::unique_ptr<CreationScreen>>(std::int32_t, bool, const std::string&)>;

namespace recruiter {

enum class After : std::uint8_t {
  MainMenu,
  JoinList,
  LeaveList,
  EraseList,
  VocationList,
  ConfirmErase,
  ConfirmJoin,
  Close
};

// What follows a message, with the roster index of a question.
struct Next {
  After after = After::MainMenu;
  std::size_t index = 0;
  friend bool operator==(const Next&, const Next&) = default;
};

// "{name}  {level label} {level}  {vocation}".
std::string member_line(const PartyTables& tables, const TextMap& menu_texts, const Member& m);

}  // namespace recruiter

class Recruiter {
 public:
  struct Pending {
    std::int32_t vocation = 0;
    bool female = false;
    std::string name;
  };
  struct Making {
    std::int32_t vocation = 0;
    std::unique_ptr<CreationScreen> screen;
  };
  struct Menu {
    recruiter::After kind = recruiter::After::MainMenu;
    CounterMenu list;
    std::vector<recruiter::After> choices;  // main menu: what each row opens
  };

  // Reads the message table and the menu labels of the store.
  static Recruiter make(const Assets& assets);
  // The greeting, then the main menu.
  void open(std::string_view hero_name, const std::vector<Member>& party);

  // One frame; false once the bar has closed, or the running creation screen's error.
  core::Result<bool> update(const PartyTables& tables, const Assets& assets, const CreationFactory& create,
                            const input::Input& in, float dt, std::string_view hero_name, std::vector<Member>& party,
                            std::vector<Member>& roster, std::uint32_t roll);
  std::optional<std::pair<std::string_view, std::size_t>> text() const { return talk_.text(); }

  std::optional<std::uint8_t> yes_no;
  std::optional<Menu> menu;
  std::vector<scene::Sound> sounds;
  std::optional<Pending> pending;
  std::optional<Making> making;
  std::size_t places = 8;
  // LUMO_AUTO as the field read it: every frame confirms.
  bool automatic = false;
  TextMap texts;
  TextMap menu_texts;

 private:
  // Says a message (appended to those said since the last `start`).
  void say(std::uint32_t id, const Member* target, std::string_view hero_name, recruiter::Next next,
           std::size_t party_len);
  void start() { talk_.clear(); }
  void answer(bool yes, std::string_view hero_name, std::vector<Member>& party, std::vector<Member>& roster);
  bool show_menu(const PartyTables& tables, const std::vector<Member>& party, const std::vector<Member>& roster);
  bool serve(const PartyTables& tables, const Assets& assets, const input::Input& in, bool confirm, bool cancel,
             std::string_view hero_name, std::vector<Member>& party, std::vector<Member>& roster, std::uint32_t roll);

  Talk talk_;
  recruiter::Next after_;
};

}  // namespace lumo::party
