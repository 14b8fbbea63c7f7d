#include "runtime/session/services.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "config/tr.hpp"
#include "runtime/app/options.hpp"
#include "runtime/save/save.hpp"

namespace lumo::session {

bool SlotJournal::exists() const { return save::exists(); }
core::Result<save::SaveData> SlotJournal::load() const { return save::load(); }
core::Result<void> SlotJournal::erase() { return save::erase(); }

std::uint32_t SettingsVolume::get() {
  if (step_) return *step_;
  std::optional<std::uint32_t> step;
  // A variable that gives no number leaves `step` empty, and the settings decide.
  if (const char* env = std::getenv("LUMO_VOLUME")) step = app::parse_u32(env);
  if (!step) step = config::Settings::load().volume;
  step_ = std::min(*step, config::MAX_VOLUME);
  return *step_;
}

void SettingsVolume::set(std::uint32_t step) {
  step_ = std::min(step, config::MAX_VOLUME);
  // Loaded afresh, so that only the volume differs from what the settings hold now.
  auto settings = config::Settings::load();
  settings.volume = *step_;
  (void)settings.save();
}

int title_hour(std::int64_t seconds) {
  if (seconds < 0) return 1;
  // 84600 s is 23:30 UTC: 23 + 1 = 24, which wraps to hour 0.
  return static_cast<int>((seconds / 3600 + 1) % 24);
}

std::optional<int> clock_title_hour() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return title_hour(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

std::string_view title_suffix(int hour) {
  if (hour >= 6 && hour <= 16) return "";
  if (hour >= 17 && hour <= 19) return "1";
  return "2";
}

std::string strip_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    // "a<b>c<d" gives "ac": a "<" that is not closed drops the rest of the text.
    const auto open = text.find('<');
    out += text.substr(0, open);
    if (open == std::string_view::npos) break;
    const auto close = text.find('>', open);
    if (close == std::string_view::npos) break;
    text.remove_prefix(close + 1);
  }
  return out;
}

SessionServices SessionServices::defaults() {
  SessionServices s;
  s.load_field = [](const FieldLoad&) -> core::Result<std::unique_ptr<FieldScene>> {
    return std::make_unique<PlaceholderField>();
  };
  s.chara_make = [](gfx::GpuDevice&, const Assets&, gfx::Textures&) -> core::Result<std::unique_ptr<CharaMakeScene>> {
    return std::make_unique<PlaceholderCharaMake>();
  };
  s.journal = std::make_shared<SlotJournal>();
  s.volume = std::make_shared<SettingsVolume>();
  s.hour = clock_title_hour;
  s.settings = config::Settings::load;
  s.controls = config::Controls::load;
  s.clean = strip_tags;
  s.report = [](std::string_view line) { fmt::print(stderr, "{}\n", line); };
  return s;
}

core::Result<CharaMakeScene::Step> PlaceholderCharaMake::update(gfx::GpuDevice&, gfx::Textures&,
                                                                const input::Input& input, float) {
  // Tested first, so Cancel wins when Confirm is pressed in the same frame.
  if (input.pressed(input::Action::Cancel)) return Step::Back;
  if (input.pressed(input::Action::Confirm) || input.pressed(input::Action::Start)) return Step::Done;
  return Step::Stay;
}

std::string PlaceholderCharaMake::name() const { return std::string(config::tr("Héros")); }

}  // namespace lumo::session
