/*
 * Maps an engine function number to its handler and treatment, from a list of ranges that is
 * unrolled into an array of row pointers while the program is compiled. ROWS is the source,
 * dense() checks and expands it, and DENSE holds the result, so the three must stay in that order.
 * Both lookups by number go through row_of(), which gives null for a number outside the table or
 * in a gap between rows. Code that wants the whole inventory gets ROWS itself through
 * engine_rows(). All data here is constant, so no set-up call is needed.
 */
#include "runtime/scene/engine_table.hpp"

#include <array>

#include "runtime/scene/engine_functions.hpp"

namespace lumo::scene {

namespace {

namespace f = functions;
using enum Treatment;

// Sorted, disjoint rows; a number without a row has no arm.
// clang-format off
constexpr auto ROWS = std::to_array<EngineRow>({
    {0, 0, Handled, f::face_buttons},
    {2, 2, Fixed, f::answer_zero},
    {8, 9, NotApplicable, f::nothing},
    {100, 122, Handled, f::brightness},
    {200, 200, Handled, f::load_model},
    {202, 202, Handled, f::cast},
    {203, 203, Handled, f::clear_moves},
    {204, 204, Handled, f::busy},
    {205, 205, Handled, f::set_alias},
    {206, 206, Handled, f::place},
    {207, 207, Handled, f::move_line},
    {208, 208, Handled, f::turn_now},
    {209, 209, Handled, f::turn},
    {210, 210, Handled, f::anim_command},
    {211, 211, Handled, f::scale},
    {212, 212, Handled, f::drop_slot},
    {213, 213, Handled, f::anim_command},
    {214, 217, Handled, f::path},
    {218, 218, Handled, f::anim_command},
    {219, 220, Handled, f::visibility},
    {221, 221, Handled, f::face_other},
    {222, 222, Handled, f::anim_command},
    {223, 223, Handled, f::zone_visibility},
    {224, 224, Handled, f::anim_command},
    {226, 227, Handled, f::radius},
    {228, 228, Handled, f::copy_slot},
    {229, 229, Handled, f::slot_motions},
    {230, 230, Handled, f::restore_motions},
    {231, 232, Handled, f::move_ground},
    {233, 233, Handled, f::load_monster},
    {234, 234, Handled, f::animating},
    {235, 236, Handled, f::attach},
    {238, 238, Handled, f::tint},
    {239, 240, Handled, f::carry},
    {300, 300, Handled, f::camera_reset},
    {301, 301, Handled, f::camera_busy},
    {302, 303, Handled, f::camera_place},
    {304, 306, Handled, f::camera_move},
    {310, 310, Handled, f::camera_place},
    {311, 311, Handled, f::camera_orbit},
    {317, 317, Handled, f::camera_shake},
    {321, 321, Handled, f::camera_move},
    {322, 322, Handled, f::camera_orbit},
    {324, 325, Handled, f::camera_follow},
    {326, 326, Handled, f::camera_shake},
    {327, 327, Handled, f::camera_roll},
    {328, 328, Handled, f::camera_back},
    {400, 400, Handled, f::open_message},
    {401, 401, Handled, f::remove_message},
    {405, 405, Handled, f::message_up},
    {409, 409, Handled, f::caption},
    {410, 411, Handled, f::message_style},
    {413, 414, Handled, f::message_style},
    {417, 417, Handled, f::message_shake},
    {418, 418, NotApplicable, f::nothing},
    {420, 420, NotApplicable, f::nothing},
    {421, 421, Handled, f::message_shake},
    {502, 503, NotApplicable, f::nothing},
    {506, 506, NotApplicable, f::nothing},
    {507, 507, Fixed, f::answer_zero},
    {508, 508, NotApplicable, f::nothing},
    {509, 509, Handled, f::party_flags},
    {512, 512, Handled, f::field_bits},
    {521, 521, Handled, f::zone_sprite},
    {522, 522, Handled, f::drop_zone_sprite},
    {531, 531, Handled, f::camera_bones},
    {532, 532, Handled, f::camera_fov},
    {536, 536, Handled, f::hold_characters},
    {538, 538, Handled, f::chain},
    {540, 540, Handled, f::door},
    {541, 542, Handled, f::balloon},
    {543, 543, Handled, f::actor_position},
    {544, 544, Handled, f::actor_rotation},
    {545, 546, Handled, f::run_stand},
    {547, 547, Handled, f::battle_wipe},
    {548, 549, Handled, f::special_light},
    {550, 550, Handled, f::gear_shown},
    {552, 552, Handled, f::camera_bones},
    {554, 554, Handled, f::voice},
    {556, 556, Handled, f::weapon_in_hand},
    {557, 557, Handled, f::revive_hero},
    {558, 558, Handled, f::last_answer},
    {559, 559, NotApplicable, f::nothing},
    {560, 560, Fixed, f::answer_zero},
    {561, 561, Handled, f::balloon},
    {563, 563, Handled, f::door},
    {566, 566, Handled, f::cast_kind},
    {567, 567, Handled, f::scene_motions},
    {568, 568, Handled, f::suspend},
    {569, 569, NotApplicable, f::nothing},
    {570, 570, Handled, f::visibility},
    {571, 571, Handled, f::shadow},
    {572, 572, Handled, f::camera_bones},
    {573, 573, Handled, f::drop_zone_sprite},
    {574, 577, Handled, f::node},
    {578, 578, Handled, f::light_mult},
    {579, 579, Handled, f::hold_clock},
    {580, 580, Handled, f::camera_fov},
    {581, 581, Handled, f::map_characters},
    {582, 582, Handled, f::show_all},
    {583, 583, Handled, f::movie},
    {584, 586, Handled, f::door},
    {587, 587, NotApplicable, f::nothing},
    {588, 589, Handled, f::phase},
    {591, 591, NotApplicable, f::nothing},
    {595, 595, Fixed, f::answer_zero},
    {596, 596, Handled, f::actor_kind},
    {597, 597, Handled, f::light_phase},
    {598, 598, Fixed, f::answer_zero},
    {599, 599, Handled, f::treasures},
    {600, 603, Handled, f::story_query},
    {703, 709, NotApplicable, f::nothing},
    {712, 712, Handled, f::field_se},
    {713, 713, Handled, f::record_tune},
    {714, 714, Handled, f::play_tune},
    {715, 715, Handled, f::scene_volume},
    {716, 719, NotApplicable, f::nothing},
    {720, 720, Handled, f::fanfare},
    {721, 721, Handled, f::stop_bgm},
    {723, 723, Handled, f::stop_held_se},
    {724, 724, NotApplicable, f::nothing},
    {725, 725, Handled, f::fanfare_busy},
    {726, 726, Handled, f::scene_archive},
    {727, 727, Handled, f::drop_archive},
    {728, 728, Handled, f::scene_se},
    {729, 729, Handled, f::stop_held_se},
    {730, 730, Handled, f::scene_archive},
    {731, 731, Handled, f::drop_archive},
    {732, 732, Handled, f::scene_se},
    {733, 733, Handled, f::stop_se},
    {734, 734, NotApplicable, f::nothing},
    {735, 735, Handled, f::sound_lock},
    {736, 736, Handled, f::map_bgm},
    {737, 737, Handled, f::fanfare},
    {738, 738, Handled, f::stop_bgm},
    {800, 800, Handled, f::hero_male},
    {801, 801, Handled, f::online},
    {802, 802, NotApplicable, f::nothing},
    {803, 803, Handled, f::camera_bob},
    {804, 804, Handled, f::fog},
    {805, 805, Handled, f::treasures},
    {807, 807, Handled, f::map_change},
    {808, 808, Handled, f::set_clock},
    {809, 809, Handled, f::celestial},
    {810, 810, Handled, f::take_pending},
    {811, 812, Handled, f::credits},
    {814, 814, Fixed, f::answer_zero},
    {816, 816, Handled, f::realm_return},
    {819, 819, Handled, f::realm_talk},
    {820, 820, Handled, f::layer_image},
    {821, 822, Handled, f::layer_planes},
    {823, 823, Handled, f::in_realm},
    {824, 824, Handled, f::layer_image},
    {825, 825, Handled, f::after_story},
    {826, 826, Handled, f::layer_planes},
    {827, 827, Handled, f::hero_male},
    {828, 828, Handled, f::gear_swap},
    {829, 829, Handled, f::gear_pending},
    {830, 830, Handled, f::game_cleared},
    {831, 831, Handled, f::end_save},
    {832, 832, Handled, f::save_icon},
    {833, 833, Handled, f::freeze_light},
    {834, 834, Handled, f::pending_waits},
    {836, 836, Fixed, f::answer_zero},
    {837, 837, Handled, f::hero_was_down},
    {838, 838, Handled, f::credits_time},
    {839, 839, Handled, f::camera_drag_still},
    {840, 840, Fixed, f::answer_two},
    {841, 841, NotApplicable, f::nothing},
    {843, 843, Handled, f::door},
    {844, 845, NotApplicable, f::nothing},
});
// clang-format on

// Rows sorted, disjoint and within the engine's numbers, checked when the
// program is built; dispatch is then a bounds check and one load.
constexpr std::array<const EngineRow*, ENGINE_LAST + 1> dense() {
  // The braces set each entry to null and the loop writes only numbers that have a row. Number 1
  // lies between the rows {0, 0} and {2, 2}, so its entry stays null.
  std::array<const EngineRow*, ENGINE_LAST + 1> out{};
  // Lowest number the next row may start at. Starting from 0 also refuses a negative first number.
  std::int32_t next = 0;
  for (const EngineRow& row : ROWS) {
    // The three tests catch a row that overlaps or is out of order, a range written backwards, and
    // an end past the array. After {100, 122} next is 123, so a row starting at 122 would be
    // refused while the one at 200 passes. They must come before the fill below, which indexes
    // with no check of its own.
    if (row.first < next || row.last < row.first || row.last > ENGINE_LAST)
      throw "engine table rows must be sorted, disjoint, and within 0 to 845";
    // Each number of a range gets the address of the same row, so 100 to 122 all point at the
    // brightness row. The addresses stay valid because ROWS has static storage; the loop must keep
    // taking rows by reference, as the address of a copy would not last.
    for (std::int32_t n = row.first; n <= row.last; ++n) out[static_cast<std::size_t>(n)] = &row;
    // Rows may touch, as 202 and 203 do: next becomes 203 here, which the following row's first
    // number equals.
    next = row.last + 1;
  }
  return out;
}

// Being constexpr makes the compiler itself run dense(), and a throw reached there is a compile
// error. A badly ordered row therefore stops the build and cannot show up as a wrong lookup at run
// time.
constexpr auto DENSE = dense();

// Takes any number. 846 fails the range test and 225 passes it but falls in a gap, and both give
// null; 216 gives the row {214, 217}.
const EngineRow* row_of(std::int32_t n) {
  // Has to come before the cast below, which would turn a negative number into a huge index.
  if (n < 0 || n > ENGINE_LAST) return nullptr;
  return DENSE[static_cast<std::size_t>(n)];
}

}  // namespace

// The span points at static storage, so it can be kept as long as the program runs. It lists rows,
// not numbers: {214, 217} is one element standing for four numbers, and gaps do not appear.
std::span<const EngineRow> engine_rows() { return ROWS; }

// An empty answer and NotApplicable are different results: 418 has a row and gives NotApplicable,
// while 419 has none and gives nullopt.
std::optional<Treatment> engine_treatment(std::int32_t number) {
  const EngineRow* r = row_of(number);
  if (!r) return std::nullopt;
  return r->treatment;
}

// Test the result before calling it, since a gap gives a null pointer. Numbers that share a
// handler get the same pointer, so the handler must read the number from its EngineCall where it
// matters: run_stand serves both 545 and 546 and picks the run animation for 545.
EngineHandler engine_handler(std::int32_t number) {
  const EngineRow* r = row_of(number);
  return r ? r->handler : nullptr;
}

}  // namespace lumo::scene
