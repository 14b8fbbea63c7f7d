// An SBNK bank parses or fails cleanly, and every key of every instrument
// looks up a note of that instrument or none.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/sbnk.hpp"
#include "fuzz/support/seeds.hpp"
#include "support/sound_writers.hpp"

// The seed puts the four instrument shapes in one bank: a single note, drums over keys 40 to 41
// with a note for each, a split with bounds 50 and 70, and an empty one. Each parsed instrument is
// then asked for keys 0 to 127, and a returned pointer is checked against the storage of the
// instrument it came from.
LUMO_FUZZ_SEEDS([] {
  lumo::formats::sbnk::NoteDef note;
  note.kind = 1;
  note.key = 60;
  return std::vector<std::vector<std::uint8_t>>{
      lumo::test::SbnkWriter().single(note).drums(40, 41, {note, note}).split({50, 70}, {note, note}).empty().build()};
})

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace sbnk = lumo::formats::sbnk;
  const auto bank = sbnk::parse(std::span<const std::uint8_t>(data, size));
  if (!bank) return 0;
  for (const auto& instrument : *bank) {
    for (unsigned key = 0; key < 128; ++key) {
      const sbnk::NoteDef* note = sbnk::note_for(instrument, static_cast<std::uint8_t>(key));
      if (note == nullptr) continue;
      if (std::holds_alternative<sbnk::Empty>(instrument)) std::abort();
      const std::vector<sbnk::NoteDef>* notes = nullptr;
      if (const auto* drums = std::get_if<sbnk::Drums>(&instrument)) notes = &drums->notes;
      if (const auto* split = std::get_if<sbnk::Split>(&instrument)) notes = &split->notes;
      // A single note leaves `notes` null and skips this check. The range is half open: with two
      // notes, a pointer to index 2 aborts.
      if (notes && (note < notes->data() || note >= notes->data() + notes->size())) std::abort();
    }
  }
  return 0;
}
