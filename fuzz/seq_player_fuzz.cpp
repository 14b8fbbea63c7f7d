// Any byte code plays over a fixed bank without hanging or undefined
// behaviour: a bounded number of samples, every one finite and within -1 … 1,
// and `finished` once the player has stopped.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "formats/seq_player.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sound_writers.hpp"

LUMO_FUZZ_SEEDS([] {
  using lumo::test::SeqAssembler;
  return std::vector<std::vector<std::uint8_t>>{
      lumo::test::busy_sequence(), SeqAssembler().loop_start(3).note(60, 100, 4).rest(2).loop_end().end().build(),
      SeqAssembler().random().var_op(0xB0, 0, 0).variable().jump("x").label("x").note(40, 127, 0).end().build()};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace formats = lumo::formats;
  static const lumo::test::PlayerKit kit = lumo::test::player_kit();
  auto player = formats::SeqPlayer::create(kit.instruments, kit.waves,
                                           std::make_shared<const std::vector<std::uint8_t>>(data, data + size), 0,
                                           formats::OUTPUT_RATE, 127, 0);
  // About 0.6 s of sound, with a fade from the last byte's value.
  std::vector<float> buffer(512);
  for (int block = 0; block < 80; ++block) {
    if (block == 40 && size > 0) player.fade_out(static_cast<float>(data[size - 1]) / 200.0f);
    player.render(buffer);
    for (const float v : buffer) {
      if (!std::isfinite(v) || v < -1.0f || v > 1.0f) std::abort();
    }
    if (player.voices.size() > 16) std::abort();
  }
  if (player.stopped && !player.finished()) std::abort();
  return 0;
}
