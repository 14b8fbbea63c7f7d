// The two descriptions left beside an extraction: manifest.json (what the
// image is) and assets.json (every record of the unpacking).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/unpack.hpp"
#include "formats/nds.hpp"

namespace lumo::extract {

struct ManifestInput {
  const formats::RomHeader* header = nullptr;
  std::string sha1;
  std::uint64_t size = 0;
  std::optional<formats::ModuleParams> module_params;
  std::vector<std::pair<std::string, std::string>> banner_titles;  // empty without a banner
  std::vector<formats::Overlay> overlays9;
  std::vector<formats::RomFile> files;
};

// Pretty-printed with two spaces, members of every object in byte order of their keys.
std::string manifest_json(const ManifestInput& in);

// The records in their order; each record's members are path, size, format,
// then container and compression when present.
std::string assets_json(const std::vector<AssetEntry>& records);

}  // namespace lumo::extract
