// The worker pool's loop with a result per task.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

#include <tbb/parallel_for.h>

#include "core/error.hpp"

namespace lumo::extract {

// Runs `task(i)` for i in [0, n) on the worker pool; the first failure (in
// index order among those that ran) is returned, and tasks not yet started
// are skipped once one failed or once `stop` is set.
template <typename Task>
core::Result<void> parallel_try(std::size_t n, Task task, const std::atomic<bool>* stop = nullptr) {
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::optional<std::pair<std::size_t, core::Error>> first;
  tbb::parallel_for(std::size_t{0}, n, [&](std::size_t i) {
    if (failed.load(std::memory_order_relaxed)) return;
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return;
    auto r = task(i);
    if (r) return;
    failed = true;
    std::lock_guard lock(mutex);
    if (!first || i < first->first) first.emplace(i, std::move(r).error());
  });
  if (first) return std::unexpected(std::move(first->second));
  return {};
}

}  // namespace lumo::extract
