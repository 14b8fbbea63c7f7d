// The labels shown for stored key and button names (the named keys in the
// interface's language): in the key pages of the launcher, on the key diagrams and in the
// hints of the launcher and of the game.
#pragma once

#include <string>
#include <string_view>

namespace lumo::input {

// The label of a stored key name. Letter and punctuation keys are named as on a
// QWERTY keyboard, or as on an AZERTY one when `azerty` is set ("KeyQ" shows
// "A"); named keys ("Enter", "ArrowUp") go through the interface translation;
// a name without a label is shown as it is ("F9").
std::string key_label(std::string_view name, bool azerty);

// The label of a stored pad-button name ("DPadUp" shows "Croix haut"), the
// same in every language; a name without a label is shown as it is.
std::string_view button_label(std::string_view name);

// The short name a hint gives a pad button: the face buttons by their letters
// ("South" is "A"), the shoulders as "LB" and "RB", "Select" and "Start" as
// they are, any other button by its label.
std::string_view button_hint(std::string_view name);

}  // namespace lumo::input
