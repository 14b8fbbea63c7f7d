/*
 * Turns the names stored in key bindings into the text shown to the player. Each lookup goes from
 * a specific table or prefix to a general one and ends with the name itself, so an unlisted name
 * is displayed as it stands. Key labels are returned as new strings, whereas button labels are
 * views of the tables or of the caller's own name, which must then outlive them.
 */
#include "runtime/input/key_labels.hpp"

#include <array>
#include <utility>

#include "config/tr.hpp"

namespace lumo::input {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

// These labels are shown as written, without passing through the translation that named keys get.
constexpr std::array<Pair, 17> BUTTON_LABELS{{
    {"South", "A (bas)"},
    {"East", "B (droite)"},
    {"West", "X (gauche)"},
    {"North", "Y (haut)"},
    {"Start", "Start"},
    {"Select", "Select / Back"},
    {"Mode", "Guide"},
    {"DPadUp", "Croix haut"},
    {"DPadDown", "Croix bas"},
    {"DPadLeft", "Croix gauche"},
    {"DPadRight", "Croix droite"},
    {"LeftThumb", "Stick gauche (clic)"},
    {"RightThumb", "Stick droit (clic)"},
    {"LeftTrigger", "LB"},
    {"RightTrigger", "RB"},
    {"LeftTrigger2", "LT"},
    {"RightTrigger2", "RT"},
}};

// Punctuation keys: the stored name, the QWERTY label, the AZERTY label.
struct Punctuation {
  std::string_view name, qwerty, azerty;
};
// Names stand for positions on a QWERTY keyboard. The Semicolon row gives M in AZERTY while
// azerty_letter turns M into a comma, so the two must be changed together.
constexpr std::array<Punctuation, 11> PUNCTUATION{{
    {"Quote", "'", "\xC3\xB9"},  // ù
    {"Backslash", "\\", "*"},
    {"BracketRight", "]", "$"},
    {"BracketLeft", "[", "^"},
    {"Equal", "=", "="},
    {"Minus", "-", ")"},
    {"Backquote", "`", "\xC2\xB2"},  // ²
    {"Slash", "/", "!"},
    {"Period", ".", ":"},
    {"Comma", ",", ";"},
    {"Semicolon", ";", "M"},
}};

// Named keys, labelled through the interface translation.
constexpr std::array<Pair, 22> NAMED_KEYS{{
    {"End", "Fin"},
    {"Home",
     "D\xC3\xA9"
     "but"},
    {"Insert", "Inser"},
    {"Delete", "Suppr"},
    {"CapsLock", "Verr. maj"},
    {"NumpadSubtract", "\xE2\x88\x92 (pav\xC3\xA9 num.)"},  // the minus sign U+2212
    {"NumpadAdd", "+ (pav\xC3\xA9 num.)"},
    {"PageDown", "Page suiv."},
    {"PageUp",
     "Page pr\xC3\xA9"
     "c."},
    {"ControlRight", "Ctrl droite"},
    {"ControlLeft", "Ctrl gauche"},
    {"ShiftRight", "Maj droite"},
    {"ShiftLeft", "Maj gauche"},
    {"Backspace", "Retour arri\xC3\xA8re"},
    {"Escape",
     "\xC3\x89"
     "chap"},
    {"Space", "Espace"},
    {"NumpadEnter",
     "Entr\xC3\xA9"
     "e (pav\xC3\xA9 num.)"},
    {"Enter",
     "Entr\xC3\xA9"
     "e"},
    {"ArrowRight",
     "Fl\xC3\xA8"
     "che droite"},
    {"ArrowLeft",
     "Fl\xC3\xA8"
     "che gauche"},
    {"ArrowDown",
     "Fl\xC3\xA8"
     "che bas"},
    {"ArrowUp",
     "Fl\xC3\xA8"
     "che haut"},
}};

// Keys whose label is the same in every language.
constexpr std::array<Pair, 3> FIXED_KEYS{{{"Tab", "Tab"}, {"AltLeft", "Alt"}, {"AltRight", "Alt Gr"}}};

// Returns a pointer into the table, or null when the name is absent. The tables passed here live
// for the whole program, so the pointer stays valid. Punctuation has three fields instead of a
// pair and is searched separately.
template <typename Table>
const Pair* find(const Table& table, std::string_view name) {
  for (const Pair& p : table)
    if (p.first == name) return &p;
  return nullptr;
}

// AZERTY swaps five letters against QWERTY positions.
std::string_view azerty_letter(std::string_view letter) {
  // The first four tests are two exchanges, A with Q and W with Z. M is not exchanged with another
  // letter: its place holds the comma.
  if (letter == "A") return "Q";
  if (letter == "Q") return "A";
  if (letter == "W") return "Z";
  if (letter == "Z") return "W";
  if (letter == "M") return ",";
  return letter;
}

}  // namespace

std::string_view button_label(std::string_view name) {
  const Pair* p = find(BUTTON_LABELS, name);
  return p ? p->second : name;
}

std::string_view button_hint(std::string_view name) {
  // Holds the buttons that need a shorter text in a hint: "South" gives "A" here and "A (bas)" in
  // button_label. Others fall through to the long label, so "DPadUp" gives "Croix haut".
  static constexpr std::array<Pair, 8> SHORT{{{"South", "A"},
                                              {"East", "B"},
                                              {"West", "X"},
                                              {"North", "Y"},
                                              {"LeftTrigger", "LB"},
                                              {"RightTrigger", "RB"},
                                              {"Select", "Select"},
                                              {"Start", "Start"}}};
  const Pair* p = find(SHORT, name);
  return p ? p->second : button_label(name);
}

// Letters and digits are recognised by prefix, which spares them a table row; the remaining names
// go through the tables in turn.
std::string key_label(std::string_view name, bool azerty) {
  if (name.starts_with("Key")) {
    const std::string_view rest = name.substr(3);
    // Only a single letter depends on the layout: "KeyA" gives "Q" in AZERTY and "A" in QWERTY.
    // Anything longer after the prefix is kept whole.
    return std::string(rest.size() == 1 && azerty ? azerty_letter(rest) : rest);
  }
  // Digits keep the same label in both layouts: "Digit1" gives "1".
  if (name.starts_with("Digit")) return std::string(name.substr(5));
  for (const Punctuation& p : PUNCTUATION)
    if (p.name == name) return std::string(azerty ? p.azerty : p.qwerty);
  // The table's French text is the key given to the translation, looked up at each call instead of
  // being stored.
  if (const Pair* p = find(NAMED_KEYS, name)) return std::string(config::tr(p->second));
  if (const Pair* p = find(FIXED_KEYS, name)) return std::string(p->second);
  return std::string(name);
}

}  // namespace lumo::input
