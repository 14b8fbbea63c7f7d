// Rendering runs on the audio thread and must never allocate. This suite
// replaces the global operator new to count the allocations made while a
// player renders; it lives in its own test binary so that no other test runs
// under the replacement.
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "formats/seq_player.hpp"
#include "support/sound_writers.hpp"

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;

}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace lumo::formats {
namespace {

TEST(SeqPlayerAllocations, RenderAllocatesNothing) {
  auto kit = test::player_kit();
  SeqPlayer player = SeqPlayer::create(std::move(kit.instruments), std::move(kit.waves),
                                       std::make_shared<const std::vector<std::uint8_t>>(test::busy_sequence()), 0,
                                       OUTPUT_RATE, 100, 0);
  std::vector<float> buffer(1024);
  std::size_t most_voices = 0;
  counting = true;
  for (int i = 0; i < 640; ++i) {  // 10 s
    player.render(buffer);
    most_voices = std::max(most_voices, player.voices.size());
    if (i == 500) player.fade_out(2.0f);
    if (i == 520) player.fade_out(1.0f);
  }
  counting = false;
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(most_voices, 16u) << "the score keeps every voice busy";
}

}  // namespace
}  // namespace lumo::formats
