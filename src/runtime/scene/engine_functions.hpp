// The handlers of the engine functions, by family; the engine table names them.
#pragma once

#include <memory>

#include "runtime/scene/engine_table.hpp"
#include "runtime/scene/stage.hpp"

namespace lumo::scene::functions {

// Answers and inert numbers.
void answer_zero(Engine& e, const EngineCall& c);
// Handlers return void, so an answer can't come back as a return value; it has to be left behind
// as a side effect of the call.
void answer_two(Engine& e, const EngineCall& c);
// An inert number takes a handler of the same shape as the rest, so one function pointer type,
// void (*)(Engine&, const EngineCall&), fits it too and a caller needs no null test or special
// branch for it.
void nothing(Engine& e, const EngineCall& c);

// Input and characters.
void face_buttons(Engine& e, const EngineCall& c);
// Handlers share one parameter list, so two of them can't be overloads of one name. That is why
// the variant that casts by kind is cast_kind further down and not a second cast.
void cast(Engine& e, const EngineCall& c);
// Models in slots, their motions, casting by kind, run and stand.
void load_model(Engine& e, const EngineCall& c);
void load_monster(Engine& e, const EngineCall& c);
void copy_slot(Engine& e, const EngineCall& c);
void drop_slot(Engine& e, const EngineCall& c);
void slot_motions(Engine& e, const EngineCall& c);
void restore_motions(Engine& e, const EngineCall& c);
void cast_kind(Engine& e, const EngineCall& c);
void scene_motions(Engine& e, const EngineCall& c);
void run_stand(Engine& e, const EngineCall& c);
void clear_moves(Engine& e, const EngineCall& c);
void busy(Engine& e, const EngineCall& c);
void set_alias(Engine& e, const EngineCall& c);
void place(Engine& e, const EngineCall& c);
// c is a reference to the caller's object and, being const, may even bind to a temporary. Whatever
// has to go on after the handler returns must copy what it needs out of c, not keep the reference
// or its address.
void move_line(Engine& e, const EngineCall& c);
void move_ground(Engine& e, const EngineCall& c);
void door(Engine& e, const EngineCall& c);
void node(Engine& e, const EngineCall& c);
void turn_now(Engine& e, const EngineCall& c);
void turn(Engine& e, const EngineCall& c);
void anim_command(Engine& e, const EngineCall& c);
void animating(Engine& e, const EngineCall& c);
void visibility(Engine& e, const EngineCall& c);
// The zone's object sprites: 223 shows or hides an actor showing one, 521
// loads one into the lowest free place, 522 and 573 remove a place and its actors.
void zone_visibility(Engine& e, const EngineCall& c);
// Because the lowest free place is taken, a removed place is used again before a higher one. With
// places up to 4 taken and 2 removed, the next load goes to 2, not 5, so a place number does not
// identify one sprite for the whole scene.
void zone_sprite(Engine& e, const EngineCall& c);
// Two engine numbers end here, so a change made for 522 also reaches 573. The place's actors go
// with it; a pointer or reference to one of them must not be kept across this call.
void drop_zone_sprite(Engine& e, const EngineCall& c);
// A new sprite actor of that body at the origin, unplaced.
Actor sprite_actor(std::shared_ptr<const SpriteBody> sprite);
// Whether the scene folders' searches for a model's animations are said
// (LUMO_TRACE, as the puppets' loads are).
bool search_traced(const Engine& e);
// Handlers again from here. The two helpers above have other signatures and can't stand in for a
// handler: sprite_actor hands back an Actor by value for its caller to store, and shares ownership
// of the body, so several actors can show one; search_traced takes the engine const.
void face_other(Engine& e, const EngineCall& c);
void scale(Engine& e, const EngineCall& c);
void tint(Engine& e, const EngineCall& c);
void attach(Engine& e, const EngineCall& c);
void path(Engine& e, const EngineCall& c);
void radius(Engine& e, const EngineCall& c);
void carry(Engine& e, const EngineCall& c);
void shadow(Engine& e, const EngineCall& c);
void party_flags(Engine& e, const EngineCall& c);
void actor_kind(Engine& e, const EngineCall& c);
void gear_shown(Engine& e, const EngineCall& c);
void weapon_in_hand(Engine& e, const EngineCall& c);

// Brightness fades of the scene screen.
void brightness(Engine& e, const EngineCall& c);

// Scene operations reaching beyond the actors.
void suspend(Engine& e, const EngineCall& c);
void map_characters(Engine& e, const EngineCall& c);
void show_all(Engine& e, const EngineCall& c);
void field_bits(Engine& e, const EngineCall& c);
void treasures(Engine& e, const EngineCall& c);
void phase(Engine& e, const EngineCall& c);
void special_light(Engine& e, const EngineCall& c);
void light_phase(Engine& e, const EngineCall& c);
void light_mult(Engine& e, const EngineCall& c);
void hold_clock(Engine& e, const EngineCall& c);
void battle_wipe(Engine& e, const EngineCall& c);
void revive_hero(Engine& e, const EngineCall& c);
void actor_position(Engine& e, const EngineCall& c);
void actor_rotation(Engine& e, const EngineCall& c);

// World queries and requests.
void hero_male(Engine& e, const EngineCall& c);
// Queries take a non-const Engine as well, since a function taking const Engine& would not convert
// to the common handler pointer type. The signature is therefore no sign that a handler leaves the
// engine unchanged.
void online(Engine& e, const EngineCall& c);
void after_story(Engine& e, const EngineCall& c);
void hero_was_down(Engine& e, const EngineCall& c);
void take_pending(Engine& e, const EngineCall& c);
void pending_waits(Engine& e, const EngineCall& c);
void realm_return(Engine& e, const EngineCall& c);
void realm_talk(Engine& e, const EngineCall& c);
void in_realm(Engine& e, const EngineCall& c);
void set_clock(Engine& e, const EngineCall& c);
void camera_bob(Engine& e, const EngineCall& c);
void fog(Engine& e, const EngineCall& c);
void gear_swap(Engine& e, const EngineCall& c);
void gear_pending(Engine& e, const EngineCall& c);
void save_icon(Engine& e, const EngineCall& c);
void hold_characters(Engine& e, const EngineCall& c);
void celestial(Engine& e, const EngineCall& c);
void balloon(Engine& e, const EngineCall& c);
void freeze_light(Engine& e, const EngineCall& c);
void credits(Engine& e, const EngineCall& c);
void credits_time(Engine& e, const EngineCall& c);
void layer_image(Engine& e, const EngineCall& c);
void layer_planes(Engine& e, const EngineCall& c);
void game_cleared(Engine& e, const EngineCall& c);
void end_save(Engine& e, const EngineCall& c);

// The scene camera.
void camera_reset(Engine& e, const EngineCall& c);
void camera_busy(Engine& e, const EngineCall& c);
void camera_place(Engine& e, const EngineCall& c);
void camera_move(Engine& e, const EngineCall& c);
void camera_orbit(Engine& e, const EngineCall& c);
// The families are only comment headings in one flat namespace. The prefix keeps this apart from
// message_shake, which has the same parameters; two plain shake functions would declare the same
// one twice.
void camera_shake(Engine& e, const EngineCall& c);
void camera_follow(Engine& e, const EngineCall& c);
void camera_roll(Engine& e, const EngineCall& c);
void camera_back(Engine& e, const EngineCall& c);
void camera_bones(Engine& e, const EngineCall& c);
void camera_fov(Engine& e, const EngineCall& c);
void camera_drag_still(Engine& e, const EngineCall& c);

// Messages.
void open_message(Engine& e, const EngineCall& c);
void remove_message(Engine& e, const EngineCall& c);
void message_up(Engine& e, const EngineCall& c);
void caption(Engine& e, const EngineCall& c);
void message_style(Engine& e, const EngineCall& c);
void message_shake(Engine& e, const EngineCall& c);
void voice(Engine& e, const EngineCall& c);
void last_answer(Engine& e, const EngineCall& c);

// Scene flow and story queries.
void chain(Engine& e, const EngineCall& c);
void movie(Engine& e, const EngineCall& c);
// A definition must repeat the signature exactly, inside this namespace. Dropping the const on c,
// for instance, would define a separate overload, and a use of the function declared here would
// then fail only at link time.
void story_query(Engine& e, const EngineCall& c);
void map_change(Engine& e, const EngineCall& c);

// Sound.
void field_se(Engine& e, const EngineCall& c);
void scene_archive(Engine& e, const EngineCall& c);
void drop_archive(Engine& e, const EngineCall& c);
void scene_se(Engine& e, const EngineCall& c);
void stop_held_se(Engine& e, const EngineCall& c);
void stop_se(Engine& e, const EngineCall& c);
void record_tune(Engine& e, const EngineCall& c);
void play_tune(Engine& e, const EngineCall& c);
void scene_volume(Engine& e, const EngineCall& c);
void fanfare(Engine& e, const EngineCall& c);
// Kept distinct by its prefix from busy and camera_busy, whose parameters are the same.
void fanfare_busy(Engine& e, const EngineCall& c);
void stop_bgm(Engine& e, const EngineCall& c);
void map_bgm(Engine& e, const EngineCall& c);
// Declaring a handler here binds it to no number; that is the engine table's part. One left out of
// the table still compiles without an error.
void sound_lock(Engine& e, const EngineCall& c);

}  // namespace lumo::scene::functions
