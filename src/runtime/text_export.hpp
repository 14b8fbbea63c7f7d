// The text export: a translation document for every game text file of the
// current game language, written into a folder on several worker threads.
//
// A game text file is named stem_LL.bin (a cfgbin table) or stem_LL.nat (a nat
// table), LL one of de, en, es, fr, it. Its document goes to
// <folder>/<game path>.json ("text/data/msg/foo_fr.nat.json").
#pragma once

#include <algorithm>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "core/error.hpp"
#include "core/system_error.hpp"

namespace lumo {

class Assets;

// The language code LL of a game text file's name (after the last "/"), or
// nothing when the name is not of the form stem_LL.bin or stem_LL.nat.
std::optional<std::string_view> text_file_language(std::string_view path);

// Writes the documents of the game text files of the current game language
// (`language_code`) into `dir` and returns how many were written. Files already
// written stay on disk when a worker fails; the first error in chunk order is
// returned.
core::Result<std::size_t> export_texts(const Assets& assets, const std::filesystem::path& dir);

// The work of one worker: for each path in order, reads the untranslated file
// (`read_original`), makes its document and writes it whole to
// dir/<path>.json, replacing any earlier one. Files that give no document are
// skipped; the first error stops the worker. Returns the documents written.
core::Result<std::size_t> export_text_file(std::span<const std::string> paths, const Assets& assets,
                                           const std::filesystem::path& dir);

namespace detail {

template <typename T, typename Work>
core::Result<std::size_t> run_chunk(Work& work, std::span<const T> part) {
  // A worker thread must not end the program: whatever it throws becomes its error.
  try {
    return work(part);
  } catch (const std::exception& e) {
    return std::unexpected(core::Error::format("tâche interrompue : {}", core::exception_text(e)));
  } catch (...) {
    return std::unexpected(core::Error("tâche interrompue"));
  }
}

}  // namespace detail

// Cuts `items` into consecutive chunks of `chunk_size` items (the last one
// shorter; a size of 0 counts as 1), runs `work` on each chunk on a thread of
// its own and waits for all of them. Returns each chunk's count in chunk order,
// or the error of the first failing chunk in chunk order; a failing chunk lets
// the others finish. A chunk whose thread cannot be started runs on the
// calling thread. With no items no thread starts.
template <typename T, typename Work>
core::Result<std::vector<std::size_t>> parallel_chunks(std::span<const T> items, std::size_t chunk_size, Work work) {
  chunk_size = std::max<std::size_t>(chunk_size, 1);
  const std::size_t chunks = items.size() / chunk_size + (items.size() % chunk_size != 0 ? 1 : 0);
  std::vector<std::optional<core::Result<std::size_t>>> results(chunks);
  {
    std::vector<std::jthread> workers;
    workers.reserve(chunks);
    for (std::size_t i = 0; i < chunks; ++i) {
      const std::size_t first = i * chunk_size;
      const std::span<const T> part = items.subspan(first, std::min(chunk_size, items.size() - first));
      auto run = [&work, &results, i, part] { results[i] = detail::run_chunk<T>(work, part); };
      try {
        workers.emplace_back(run);
      } catch (const std::system_error&) {
        run();
      }
    }
  }  // every worker has joined here
  std::vector<std::size_t> counts;
  counts.reserve(chunks);
  for (std::optional<core::Result<std::size_t>>& r : results) {
    if (!*r) return std::unexpected(std::move(*r).error());
    counts.push_back(**r);
  }
  return counts;
}

}  // namespace lumo
