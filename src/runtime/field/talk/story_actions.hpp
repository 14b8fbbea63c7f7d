// The story's actions that the running field carries out itself, wherever a
// trigger record ran (a doorway, the end of a battle): scenes and map
// changes, the doorways and doors, the talk balloons, characters leaving,
// items taken, the camera's shaking. What the field cannot carry out yet
// waits, in order, in the talk's `unapplied` list. A `Talk` makes a character
// speak (one without a placement is added, bare, at the hero's place), a
// `Battle` waits for the wipe, an `Area` joins the map's trigger areas and a
// `Recast` places the cast again behind a black screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/field/talk/field_talk.hpp"
#include "runtime/field/walk/camera.hpp"
#include "runtime/scene/triggers.hpp"

namespace lumo::field {

class Field;

// The trigger records of the field's area, loaded once per area into the talk's records.
const scene::Triggers& area_triggers(FieldTalk& talk, const Field& field);
// The story question of the field's situation (`story_context`) with the
// party's tables the talk last had; the asker adds the rest.
scene::Context field_context(const Field& field, const FieldTalk& talk);

// Asks the area's records of `kind` with `ctx`, completed with whether the
// hero stands in one of the talk boxes of `ctx.character` (none when no such
// character is placed) and with today's date: the first record that matches
// runs on the story's progress and its actions are returned. None when no
// record matches.
std::optional<std::vector<scene::Action>> run_kind(Field& field, FieldTalk& talk, std::int32_t kind,
                                                   scene::Context ctx);
// `run_kind`, and the actions carried out (`apply_story_actions`); false
// when no record matched.
bool run_story(Field& field, FieldTalk& talk, std::int32_t kind, const scene::Context& ctx,
               FieldCamera* camera = nullptr);

// The story's shown and hidden nodes of the current map put on the map's
// hidden set, in key order.
void apply_nodes(Field& field);

// Carries out `actions` in order, after the story's nodes are put on the map
// (`apply_nodes`). `camera` takes the shaking; none: the shaking waits with
// the rest.
void apply_story_actions(Field& field, FieldTalk& talk, std::vector<scene::Action> actions,
                         FieldCamera* camera = nullptr);

// Leaves a realm visit by `how` (realm::REALM_LEFT, 4 from a scene's end,
// realm::REALM_LOST from a wipe-out, which also brings the fallen back at
// full health): the party goes back to the guide's temple. False, and
// nothing changes, outside a visit.
bool leave_realm(Field& field, std::uint8_t how);

// The realm guide's question, by how the last visit ended: the hero turns to
// the guide (the first character of kind 6) and the window opens on the
// question. False, and nothing opens, without its text.
bool ask_realm(Field& field, FieldTalk& talk);
// The answer to the guide's question of `state` (0 yes): a yes to a new
// visit takes the party to the realm; anything else ends the visit (said
// with `trace`, LUMO_DEBUG_STORY).
void answer_realm(Field& field, std::uint32_t state, std::int32_t answer, bool trace = false);

// The area number that the story's records know an added area by: -1000 - id.
std::int32_t added_area_number(std::int32_t id);
// The number of the first area, in list order, whose box holds the hero of
// height `h` at `hero`: the offset from its centre, turned by -angle about
// y, lies within the half extents, with `h` more room in height.
std::optional<std::int32_t> trigger_area_at(std::span<const scene::action::Area> areas, glm::vec3 hero, float h);

}  // namespace lumo::field
