// Message expansion: the control tags of a game message (conditions on the
// hero and the party, the hero's name, page breaks, French spacing, sound
// cues) evaluated, and the result cut into pages; yes/no messages cut into
// their question and answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::map::npc {

struct Party {
  bool masculine = false;     // the hero is male
  bool solo = false;          // no party member
  bool female_party = false;  // the hero and every member are female
};

// Stores the party that messages of the calling thread test.
void set_party(const Party& party);
const Party& party();

// Sound and effect cues travel in page text as private-use characters.
inline constexpr char32_t CUE_BASE = 0xF100;
inline constexpr char32_t ME_CUE = 0xF131;       // <ME_n>: ME_CUE + n for n < 200
inline constexpr char32_t ME_CUE_LAST = 0xF1F9;  // <ME_n> for n >= 200
inline constexpr char32_t SHAKE_CUE = 0xF1FF;

// The cue number of a cue character (its code point - 0xF100; SHAKE is 255).
std::optional<std::uint32_t> cue(char32_t c);

// The pages of a message for a hero called `hero`; never an empty page, none
// starting or ending with white space.
std::vector<std::string> pages(std::string_view text, std::string_view hero);

struct Choice {
  std::string question;
  std::string yes;
  std::string no;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// The question and answers of a yes/no message; none without a marker.
std::optional<Choice> split_choice(std::string_view text);

}  // namespace lumo::map::npc
