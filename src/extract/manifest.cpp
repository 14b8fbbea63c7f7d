/*
 * Turns the results of an extraction into two JSON texts, built in memory and returned as strings.
 * manifest_json uses the sorted nlohmann::json, so the order of its assignments does not show in
 * the output. assets_json uses ordered_json, where the order of assignments is the order of the
 * members. Both finish in dump, a template because these are two different types.
 */
#include "extract/manifest.hpp"

#include <nlohmann/json.hpp>

namespace lumo::extract {
namespace {

namespace compression = formats::compression;

// Strings of the image are UTF-8 already; anything else is replaced rather than refused.
template <typename Json>
std::string dump(const Json& j) {
  return j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::json header_json(const formats::RomHeader& h) {
  nlohmann::json j = nlohmann::json::object();
  j["title"] = h.title;
  j["game_code"] = h.game_code;
  j["maker_code"] = h.maker_code;
  j["rom_version"] = h.rom_version;
  j["arm9_offset"] = h.arm9_offset;
  j["arm9_entry"] = h.arm9_entry;
  j["arm9_ram"] = h.arm9_ram;
  j["arm9_size"] = h.arm9_size;
  j["arm7_offset"] = h.arm7_offset;
  j["arm7_entry"] = h.arm7_entry;
  j["arm7_ram"] = h.arm7_ram;
  j["arm7_size"] = h.arm7_size;
  j["fnt_offset"] = h.fnt_offset;
  j["fnt_size"] = h.fnt_size;
  j["fat_offset"] = h.fat_offset;
  j["fat_size"] = h.fat_size;
  j["ovt9_offset"] = h.ovt9_offset;
  j["ovt9_size"] = h.ovt9_size;
  j["ovt7_offset"] = h.ovt7_offset;
  j["ovt7_size"] = h.ovt7_size;
  j["banner_offset"] = h.banner_offset;
  j["arm9_autoload_cb"] = h.arm9_autoload_cb;
  j["arm7_autoload_cb"] = h.arm7_autoload_cb;
  j["used_rom_size"] = h.used_rom_size;
  j["header_crc"] = h.header_crc;
  j["header_crc_ok"] = h.header_crc_ok;
  return j;
}

const char* container_name(Container c) {
  switch (c) {
    case Container::Narc: return "Narc";
    case Container::Gpc2: return "Gpc2";
    case Container::Gpc1: return "Gpc1";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so compilers can
  // warn when a new one is not handled.
  return "Gpc1";
}

}  // namespace

// The header pointer is null by default and is dereferenced unchecked, so the caller must set it.
std::string manifest_json(const ManifestInput& in) {
  nlohmann::json j = nlohmann::json::object();  // std::map underneath: keys in byte order
  j["rom"] = {{"sha1", in.sha1}, {"size", in.size}};
  j["header"] = header_json(*in.header);
  if (in.module_params) {
    const auto& m = *in.module_params;
    j["module_params"] = {{"offset", m.offset},
                          {"autoload_list_start", m.autoload_list_start},
                          {"autoload_list_end", m.autoload_list_end},
                          {"autoload_start", m.autoload_start},
                          {"static_bss_start", m.static_bss_start},
                          {"static_bss_end", m.static_bss_end},
                          {"compressed_static_end", m.compressed_static_end},
                          {"sdk_version", m.sdk_version}};
  } else {
    // The key stays present as null, so a reader can tell an image without these parameters from a
    // manifest lacking the field.
    j["module_params"] = nullptr;
  }
  auto& titles = j["banner_titles"] = nlohmann::json::object();
  // A language code that occurs twice keeps its last title; no titles at all leave an empty
  // object.
  for (const auto& [code, title] : in.banner_titles) titles[code] = title;
  auto& overlays = j["overlays9"] = nlohmann::json::array();
  for (const auto& o : in.overlays9)
    overlays.push_back({{"id", o.id},
                        {"ram_addr", o.ram_addr},
                        {"ram_size", o.ram_size},
                        {"bss_size", o.bss_size},
                        {"sinit_start", o.sinit_start},
                        {"sinit_end", o.sinit_end},
                        {"file_id", o.file_id},
                        {"compressed_size", o.compressed_size},
                        {"compressed", o.compressed}});
  auto& files = j["files"] = nlohmann::json::array();
  for (const auto& f : in.files)
    files.push_back({{"path", f.path}, {"file_id", f.file_id}, {"start", f.start}, {"end", f.end}});
  return dump(j);
}

std::string assets_json(const std::vector<AssetEntry>& records) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& r : records) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["path"] = r.path;
    o["size"] = r.size;
    o["format"] = r.format;
    // Unlike module_params in the manifest, an absent container or compression leaves out its key
    // altogether.
    if (r.container) o["container"] = container_name(*r.container);
    if (r.compression) {
      // The doubled braces make an object with one member, the variant name as key and the method
      // name as value; single braces would make an array of two strings.
      o["compression"] = {{std::string(compression::variant_name(*r.compression)),
                           std::string(compression::method_name(*r.compression))}};
    }
    list.push_back(std::move(o));
  }
  return dump(list);
}

}  // namespace lumo::extract
