// The visiting-card editor: home, birthday, speech style, the answer to a
// yes/no question and a presentation message of the card that tag mode hands
// to other players. It edits a copy of the player's 124-byte profile record
// and gives the edited record back when the player confirms; the field then
// stores it as the player's own card.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/assets.hpp"
#include "runtime/input/input.hpp"
#include "runtime/net/rencontre.hpp"
#include "runtime/party/keyboard.hpp"
#include "runtime/party/town/counter.hpp"

namespace lumo::field {

// The most bytes of the stored message, and of the message being typed.
inline constexpr std::size_t MESSAGE_MAX = 115;

enum class ProfilePage : std::uint8_t { Top, Regions, Homes, Birthday, Day, Month, Year, Style };

// How the editor ended: confirmed with the record, or cancelled.
struct ProfileDone {
  bool confirmed = false;
  net::Profile record{};
};

// What the field's menu view shows of the message editor.
struct ProfileKeyboard {
  std::string title;
  std::string typed;
  const party::KeyboardLayout* layout = nullptr;  // none: the message is typed on the computer keyboard
};

// The texts of "data/bin/profstr.gp2/profstr_<LG>.bin"; empty when unreadable.
party::TextMap profile_texts(const Assets& assets);

class Profile {
 public:
  // The editor on the top page, the cursor on line 0; the texts and the
  // keyboard layout read from the assets.
  static Profile open(const Assets& assets, const net::Profile& record, bool face, std::int32_t this_year);
  static Profile make(party::TextMap texts, std::optional<party::KeyboardLayout> layout, const net::Profile& record,
                      bool face, std::int32_t this_year);

  // One frame; a `ProfileDone` once the editor is over.
  std::optional<ProfileDone> update(const input::Input& in);

  const party::CounterMenu& menu() const { return lines_; }
  std::string title() const { return text(TITLE); }
  std::optional<ProfileKeyboard> keyboard_view() const;
  ProfilePage page() const { return page_; }
  const net::Profile& record() const { return record_; }

 private:
  static constexpr std::uint32_t TITLE = 1;

  std::string text(std::uint32_t n) const;
  std::string home_name(std::uint32_t home) const;
  std::string month_name(std::uint32_t month) const;
  std::string separator() const;
  void show(ProfilePage page, std::size_t cursor);
  void list(std::vector<std::uint32_t> values, std::uint32_t current,
            const std::function<std::string(std::uint32_t)>& name);
  void confirm(std::size_t line, std::uint32_t value);
  std::optional<ProfileDone> top_confirm(std::size_t line);
  void cancel();
  void open_message();
  void close_message(bool store);
  void store_message(std::string_view text);
  std::uint32_t word(std::size_t n) const;
  void set_word(std::size_t n, std::uint32_t v);

  party::TextMap texts_;
  std::optional<party::KeyboardLayout> layout_;
  net::Profile record_{};
  bool face_ = false;
  std::int32_t this_year_ = 2000;
  ProfilePage page_ = ProfilePage::Top;
  party::CounterMenu lines_;
  std::vector<std::uint32_t> values_;
  std::uint32_t region_ = 0;
  std::optional<std::string> typing_;
  std::optional<party::KeyboardLayout> keyboard_;
};

}  // namespace lumo::field
