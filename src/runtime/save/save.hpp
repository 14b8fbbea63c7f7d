// The journal slots 1 to 9 and their files.
//
// Every operation works on the current slot, a process-wide number set from
// the command line or by the launcher screen. A journal is written whole: the
// text goes to a temporary file beside it, is synced and renamed over it, and
// the folder is synced. Before the rename the file in place is kept: as
// "{journal}.bak" when it reads, as "{journal}.bad" when it does not, so that
// a save after a failed "continue" never destroys the damaged game.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "core/error.hpp"
#include "runtime/save/save_data.hpp"

namespace lumo::save {

// A journal is at most this large; a bigger file is refused before it is parsed.
inline constexpr std::uint64_t MAX_JOURNAL_BYTES = 1 << 20;
// A name of the journal (the hero's, a companion's) keeps at most this many
// characters: the game's own names are far shorter, and every screen that
// shows one measures and draws it.
inline constexpr std::size_t MAX_NAME_CHARS = 32;

std::uint8_t slot();
// 0 becomes 1, 9 and above become 9.
void set_slot(std::uint8_t n);
// The slot of a `--slot N` argument: N as a number from 0 to 255 (else 1), then bounded as `set_slot` does.
std::uint8_t slot_of_argument(std::string_view text);

// `LUMO_SAVE` taken whole when it is set, else "saves/journal{n}.json".
std::filesystem::path path_of(std::uint8_t n);
std::filesystem::path path();

// Reads the current slot's journal. A file that cannot be read gives its path
// over the reason; a text that does not read, the reader's words alone.
core::Result<SaveData> load();
// Reads a journal's bytes; a non-finite value (a number too large for its
// field) is repaired as `writable` does.
core::Result<SaveData> parse(std::span<const std::uint8_t> bytes);
core::Result<SaveData> parse(std::string_view text);
// Writes the record to the current slot's journal.
core::Result<void> write(const SaveData& data);
// Writes the record to one journal file (the slot's path is `write`'s).
core::Result<void> write_to(const std::filesystem::path& file, const SaveData& data);
// Removes the current slot's journal when it is a regular file; nothing else is touched.
core::Result<void> erase();
// The current slot's journal is an existing regular file.
bool exists();
// The tag-mode folder: "rencontre" beside the current journal.
std::filesystem::path rencontre_dir();

// The record as it can be written: a non-finite place gives the map's own
// spawn point, a non-finite sky none, non-finite times 0, a name longer than
// MAX_NAME_CHARS its first characters. Each repair is reported on the error
// output as a "journal : …" line.
SaveData writable(SaveData data);

}  // namespace lumo::save
