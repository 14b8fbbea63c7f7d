#include "formats/seq_player.hpp"

#include <algorithm>

namespace lumo::formats {

SeqPlayer SeqPlayer::create(std::vector<sbnk::Instrument> instruments, WaveMap waves,
                            std::shared_ptr<const std::vector<std::uint8_t>> data, std::int64_t base,
                            std::uint32_t rate, std::uint8_t volume, std::int64_t pc) {
  SeqPlayer player;
  player.instruments = std::move(instruments);
  player.waves = std::move(waves);
  player.data = std::move(data);
  player.base = base;
  player.rate = rate;
  player.samples_per_update = rate * UPDATE_PERIOD;
  const float v = static_cast<float>(std::min<std::uint8_t>(volume, 127)) / 127.0f;
  player.sequence_volume = v * v;
  player.variables.fill(-1);
  player.tracks[0] = Track{};
  player.tracks[0]->pc = pc;
  return player;
}

}  // namespace lumo::formats
