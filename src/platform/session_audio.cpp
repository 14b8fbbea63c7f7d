/*
 * Puts an open sound device, the sound library and the game's music rules behind the one interface
 * the session drives. Most calls go straight to those rules; the two faders take a longer path,
 * since the session writes them here and each update copies them in, steps the rules and copies
 * the new levels back. When the caller gives a share, the mixer and volume step are published
 * there for the output's lifetime, so the share has to outlive the output.
 */
#include "platform/session_audio.hpp"

#include <cstdio>
#include <vector>

#include <fmt/format.h>

#include "platform/audio_device.hpp"
#include "runtime/audio/audio.hpp"

namespace lumo::platform {
namespace {

class DeviceAudio final : public session::AudioOut {
 public:
  DeviceAudio(std::unique_ptr<AudioDevice> device, std::unique_ptr<audio::SoundLibrary> library, SoundShare* share)
      : device_(std::move(device)), audio_(device_->mixer(), std::move(library), audio::volume()), share_(share) {
    if (share_ != nullptr) *share_ = {&device_->mixer(), audio::volume()};
  }
  ~DeviceAudio() override {
    // Runs before the members are destroyed, so a reader that looks later finds null and not a
    // pointer to a dead mixer. The step keeps its last value.
    if (share_ != nullptr) share_->mixer = nullptr;
  }
  DeviceAudio(const DeviceAudio&) = delete;
  DeviceAudio& operator=(const DeviceAudio&) = delete;

  // The session moves its two faders; the music follows them each step.
  void update(float dt) override {
    // Level, target and rate all go in before the step, but only the level comes out after it: the
    // session stays the owner of where a fade goes and how fast.
    push(scene_, audio_.scene_fade());
    push(music_, audio_.session_fade());
    audio_.update(dt);
    scene_.current = audio_.scene_fade().value;
    music_.current = audio_.session_fade().value;
  }
  void play_music(std::uint32_t track) override { audio_.play_music(track); }
  void stop_music(std::uint32_t fade) override { audio_.stop_music(fade); }
  std::optional<std::uint32_t> music_track() const override { return audio_.music_track(); }
  void play_fanfare(std::uint32_t track) override { audio_.play_fanfare(track); }
  void replace_music(std::uint32_t track) override { audio_.replace_music(track); }
  void set_pending(std::optional<std::uint32_t> track) override { audio_.set_pending(track); }
  void replace_tracks(std::uint32_t track) override { audio_.replace_tracks(track); }
  // After a battle: the field's track comes back where it was, unless the
  // battle was lost (it starts over); no track is silence.
  void play_second_track(std::optional<std::uint32_t> track, bool lost) override {
    if (track) {
      audio_.play_second_track(1, *track, lost);
    } else {
      audio_.stop_music(0);
    }
  }
  std::optional<session::SoundHandle> play_sound(std::uint8_t bank, std::uint32_t archive,
                                                 std::uint32_t index) override {
    return audio_.play_sound(bank, formats::SoundRef::archived(archive, index));
  }
  // The mixer has no per-effect fade: an effect asked to fade ends at once.
  void fade_effects(std::uint32_t) override {
    // Walks a copy of the list, so dropping sinks cannot disturb the iteration.
    for (const audio::SinkId sink : std::vector(audio_.effects())) device_->mixer().drop(sink);
  }
  void fade_effect(session::SoundHandle handle, std::uint32_t) override { device_->mixer().drop(handle); }
  session::Fader& scene_volume() override { return scene_; }
  session::Fader& music_factor() override { return music_; }
  void set_lock(bool on) override { audio_.set_locked(on); }
  void apply_volume(std::uint32_t step) override {
    audio_.apply_volume(step);
    // Movies read their step from the share, so it has to follow each change made here.
    if (share_ != nullptr) share_->step = step;
  }

 private:
  static void push(const session::Fader& from, audio::Fade& to) {
    to.value = from.current;
    to.target = from.target;
    to.rate = from.rate;
  }

  // Declared before the audio rules, which are built on this device's mixer: members are destroyed
  // in reverse order, so the mixer outlives its user.
  std::unique_ptr<AudioDevice> device_;
  audio::Audio audio_;
  session::Fader scene_;
  session::Fader music_;
  SoundShare* share_;
};

}  // namespace

std::unique_ptr<session::AudioOut> open_session_audio(const Assets& assets, SoundShare* share) {
  auto device = AudioDevice::open();
  if (!device) {
    std::fputs(fmt::format("{}\n", device.error().to_string()).c_str(), stderr);
    // The share is left untouched here, and the sound archives are loaded only once a device is
    // open.
    return nullptr;
  }
  return std::make_unique<DeviceAudio>(std::move(*device),
                                       std::make_unique<audio::SdatLibrary>(audio::SdatLibrary::load(assets)), share);
}

}  // namespace lumo::platform
