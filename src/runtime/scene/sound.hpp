// The sound requests that scenes, the field and the battle gather during a
// frame; the game session hands them to the audio output at its end.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

namespace lumo::scene {

namespace sound {

// A music track of the music bank.
struct Bgm {
  std::uint32_t track = 0;
  friend bool operator==(const Bgm&, const Bgm&) = default;
};
// Stops the music, fading over that many frames.
struct StopBgm {
  std::uint32_t frames = 0;
  friend bool operator==(const StopBgm&, const StopBgm&) = default;
};
// A sequence of an archive of the field effects bank.
struct Se {
  std::uint32_t archive = 0;
  std::uint32_t index = 0;
  friend bool operator==(const Se&, const Se&) = default;
};
// Stops every effect, fading over that many frames (0: at once).
struct StopSe {
  std::uint32_t frames = 0;
  friend bool operator==(const StopSe&, const StopSe&) = default;
};
// A scene effect kept under a handle 0 to 15.
struct HeldSe {
  std::uint32_t archive = 0;
  std::uint32_t index = 0;
  std::uint8_t slot = 0;
  friend bool operator==(const HeldSe&, const HeldSe&) = default;
};
struct StopHeldSe {
  std::uint8_t slot = 0;
  std::uint32_t frames = 0;
  friend bool operator==(const StopHeldSe&, const StopHeldSe&) = default;
};
// A sequence of an archive of the battle effects bank.
struct BattleSe {
  std::uint32_t archive = 0;
  std::uint32_t index = 0;
  friend bool operator==(const BattleSe&, const BattleSe&) = default;
};
// The map's own music.
struct MapBgm {
  friend bool operator==(const MapBgm&, const MapBgm&) = default;
};
// The music fades out, the fanfare plays, the music resumes where it was.
struct Fanfare {
  std::uint32_t track = 0;
  friend bool operator==(const Fanfare&, const Fanfare&) = default;
};
// A direct fanfare: the music stops.
struct Jingle {
  std::uint32_t track = 0;
  friend bool operator==(const Jingle&, const Jingle&) = default;
};
// A direct fanfare, then that music track (or silence) when it ends.
struct JingleThen {
  std::uint32_t track = 0;
  std::optional<std::uint32_t> then;
  friend bool operator==(const JingleThen&, const JingleThen&) = default;
};
// The music of a battle that begins.
struct BattleBgm {
  std::uint32_t track = 0;
  friend bool operator==(const BattleBgm&, const BattleBgm&) = default;
};
// A battle has ended: back to that field music (none: silence).
struct BattleEnd {
  std::optional<std::uint32_t> field;
  bool lost = false;
  friend bool operator==(const BattleEnd&, const BattleEnd&) = default;
};
// The scenes' volume (0 to 1), reached over the frames.
struct SceneVolume {
  float volume = 1.0f;
  std::uint32_t frames = 0;
  friend bool operator==(const SceneVolume&, const SceneVolume&) = default;
};
// The scenes' sound lock set or lifted.
struct Lock {
  bool on = false;
  friend bool operator==(const Lock&, const Lock&) = default;
};
// The music at reduced volume on this map (wells, cellars).
struct QuietMap {
  bool on = false;
  friend bool operator==(const QuietMap&, const QuietMap&) = default;
};

}  // namespace sound

using Sound = std::variant<sound::Bgm, sound::StopBgm, sound::Se, sound::StopSe, sound::HeldSe, sound::StopHeldSe,
                           sound::BattleSe, sound::MapBgm, sound::Fanfare, sound::Jingle, sound::JingleThen,
                           sound::BattleBgm, sound::BattleEnd, sound::SceneVolume, sound::Lock, sound::QuietMap>;

}  // namespace lumo::scene
