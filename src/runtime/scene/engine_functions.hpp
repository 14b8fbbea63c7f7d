// The handlers of the engine functions, by family; the engine table names them.
#pragma once

#include "runtime/scene/engine_table.hpp"

namespace lumo::scene::functions {

// Answers and inert numbers.
void answer_zero(Engine& e, const EngineCall& c);
void answer_two(Engine& e, const EngineCall& c);
void nothing(Engine& e, const EngineCall& c);

// Input and characters.
void face_buttons(Engine& e, const EngineCall& c);
void cast(Engine& e, const EngineCall& c);
void clear_moves(Engine& e, const EngineCall& c);
void busy(Engine& e, const EngineCall& c);
void set_alias(Engine& e, const EngineCall& c);
void place(Engine& e, const EngineCall& c);
void move_line(Engine& e, const EngineCall& c);
void turn_now(Engine& e, const EngineCall& c);
void turn(Engine& e, const EngineCall& c);
void anim_command(Engine& e, const EngineCall& c);
void animating(Engine& e, const EngineCall& c);
void visibility(Engine& e, const EngineCall& c);

// Messages.
void open_message(Engine& e, const EngineCall& c);
void remove_message(Engine& e, const EngineCall& c);
void message_up(Engine& e, const EngineCall& c);
void caption(Engine& e, const EngineCall& c);
void boxless(Engine& e, const EngineCall& c);
void last_answer(Engine& e, const EngineCall& c);

// Scene flow and story queries.
void chain(Engine& e, const EngineCall& c);
void movie(Engine& e, const EngineCall& c);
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
void fanfare_busy(Engine& e, const EngineCall& c);
void stop_bgm(Engine& e, const EngineCall& c);
void map_bgm(Engine& e, const EngineCall& c);
void sound_lock(Engine& e, const EngineCall& c);

}  // namespace lumo::scene::functions
