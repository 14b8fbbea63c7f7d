/*
 * Checks how parallel_chunks cuts a list into consecutive parts, runs a callback on each and
 * gathers the outcome. Callbacks may overlap on several threads, so what they record goes through
 * a mutex or an atomic counter. Success gives one result for each chunk in list order; a failure
 * or an exception in one chunk turns the whole call into an error while the others still finish.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "runtime/text_export.hpp"

namespace lumo {
namespace {

TEST(ParallelChunks, CutsTheListIntoConsecutiveChunks) {
  struct Case {
    std::size_t items;
    std::size_t chunk_size;
    std::vector<std::size_t> sizes;
  };
  // An empty list makes no chunk, a size of 0 works as 1, and the last chunk takes what is left: 7
  // items by 3 give 3, 3 and 1.
  const Case cases[] = {
      {0, 3, {}},        {1, 3, {1}},  {6, 3, {3, 3}}, {7, 3, {3, 3, 1}}, {5, 1, {1, 1, 1, 1, 1}},
      {3, 0, {1, 1, 1}}, {4, 10, {4}},
  };
  for (const Case& c : cases) {
    std::vector<int> items(c.items);
    std::iota(items.begin(), items.end(), 0);
    std::mutex lock;
    std::vector<std::vector<int>> seen;
    auto counts =
        parallel_chunks<int>(items, c.chunk_size, [&](std::span<const int> part) -> core::Result<std::size_t> {
          // Without the lock, overlapping callbacks would grow the vector at the same time. Parts
          // land here in no fixed order, hence the sort before the checks.
          std::lock_guard guard(lock);
          seen.emplace_back(part.begin(), part.end());
          return part.size();
        });
    ASSERT_TRUE(counts) << c.items << " / " << c.chunk_size;
    EXPECT_EQ(*counts, c.sizes) << "each chunk's count, in chunk order";
    // Every item went to exactly one chunk, and each chunk is a consecutive run.
    std::sort(seen.begin(), seen.end());
    std::vector<int> all;
    for (const auto& part : seen) {
      for (std::size_t i = 1; i < part.size(); ++i) EXPECT_EQ(part[i], part[i - 1] + 1);
      all.insert(all.end(), part.begin(), part.end());
    }
    EXPECT_EQ(all, items);
  }
}

TEST(ParallelChunks, TheFirstFailingChunkInOrderWinsAndTheOthersFinish) {
  const std::vector<int> items{0, 1, 2, 3, 4, 5, 6, 7};
  std::atomic<int> finished{0};
  // Eight items by two make four chunks, starting at 0, 2, 4 and 6; those starting at 2 and 6
  // fail.
  auto r = parallel_chunks<int>(items, 2, [&](std::span<const int> part) -> core::Result<std::size_t> {
    const int first = part.front();
    // The later failing chunk ends first, so the order of the result is not the order of ending.
    if (first == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Counted before the failure is returned, so failing chunks are included in the expected 4.
    ++finished;
    if (first == 2 || first == 6) return std::unexpected(core::Error::format("morceau {}", first));
    return part.size();
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "morceau 2");
  EXPECT_EQ(finished.load(), 4) << "a failure lets the other chunks finish";
}

TEST(ParallelChunks, AThrowingChunkBecomesAnError) {
  const std::vector<int> items{0, 1, 2};
  std::atomic<int> finished{0};
  auto r = parallel_chunks<int>(items, 1, [&](std::span<const int> part) -> core::Result<std::size_t> {
    // Thrown before the counter moves, so only the other two chunks are counted.
    if (part.front() == 1) throw std::runtime_error("plus de mémoire");
    ++finished;
    return 1;
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().to_string(), "tâche interrompue : plus de mémoire");
  EXPECT_EQ(finished.load(), 2);
}

}  // namespace
}  // namespace lumo
