// Translation documents: the texts of one game table as an editable JSON file.
//
//   {
//     "source": "data/msg/foo_fr.nat",      game path of the table
//     "format": "nat" | "cfgbin",
//     "text_columns": [1],                   nat: the columns holding text offsets
//     "records": [[7, "Texte"], ...]         nat: one row per record, one cell per column
//     "entries": [[100, 7, 1.5, "Texte", null], ...]
//                                            cfgbin: the entry's id, then its values
//   }
//
// Cells: integers as signed 32-bit numbers; cfgbin floats in the shortest form
// that reads back to the same float (always with a fraction, exponent form at
// 1e16 and above or below 1e-4), or {"f32": "0x7fc00000"} when not finite;
// texts decoded from the game's text tags; null for an absent string.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.hpp"

namespace lumo::text {

// Reads an untranslated game file by game path.
using Loader = std::function<core::Result<std::vector<std::uint8_t>>(std::string_view path)>;

// The document of the table `bytes` stored at game path `path`, or nothing when
// the file is no translatable table: its name must read stem_LL.bin (a cfgbin
// table holding at least one text) or stem_LL.nat (a nat table whose text
// columns are known), LL one of de, en, es, fr, it. Fails only when a text of a
// nat record cannot be read.
core::Result<std::optional<std::string>> write_text_document(std::string_view path,
                                                             std::span<const std::uint8_t> bytes);

struct TextDocument {
  std::string source;
  std::vector<std::uint8_t> bytes;
};

// The table that the document `json` gives for the game file `path`: a cfgbin
// table is rebuilt from its entries; a nat table starts from the untranslated
// table that `load` reads for its source, keeping the offsets of unchanged
// texts. The document's `source` must be `path` itself. Errors are chains
// ("document de traduction : enregistrement 12 : colonne 1 : texte attendu").
core::Result<TextDocument> read_text_document(std::string_view json, std::string_view path, const Loader& load);

}  // namespace lumo::text
