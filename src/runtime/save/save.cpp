#include "runtime/save/save.hpp"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include <fmt/core.h>

#include "core/file.hpp"
#include "core/system_error.hpp"
#include "core/try.hpp"

namespace lumo::save {
namespace {

std::atomic<std::uint8_t> current_slot{1};

std::string text_of(const std::filesystem::path& p) { return p.string(); }

bool finite(const std::array<float, 3>& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void repaired(std::string_view what) { fmt::print(stderr, "journal : {}\n", what); }

// The journal's path over what went wrong with its file: the file layer's
// words name the file already ("{path} : {reason}"), so the path is said once.
core::Error over_path(const std::filesystem::path& file, core::Error e) {
  const std::string prefix = text_of(file) + " : ";
  if (e.message().starts_with(prefix)) {
    std::string reason = e.message().substr(prefix.size());
    e = e.cause() != nullptr ? core::Error(std::move(reason), *e.cause()) : core::Error(std::move(reason));
  }
  return std::move(e).context(text_of(file));
}

// A name cut to its first MAX_NAME_CHARS characters, said on the error output.
void bound_name(std::string& name, std::string_view whose) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if ((static_cast<unsigned char>(name[i]) & 0xC0) == 0x80) continue;
    if (chars++ == MAX_NAME_CHARS) {
      repaired(
          fmt::format("{} de plus de {} caractères, réduit à ses {} premiers", whose, MAX_NAME_CHARS, MAX_NAME_CHARS));
      name.resize(i);
      return;
    }
  }
}

// Keeps the journal in place before it is replaced: a readable one as ".bak",
// an unreadable one under a ".bad" name that holds nothing yet.
core::Result<void> keep_previous(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  auto bytes = core::read_file(file, MAX_JOURNAL_BYTES);
  std::filesystem::path kept = file;
  kept += ".bak";
  if (!bytes || !parse(std::span<const std::uint8_t>(*bytes))) {
    auto bad = core::free_name_beside(file, ".bad");
    if (!bad)
      return std::unexpected(
          core::Error::format("{} : journal illisible, et plus de place pour le garder", text_of(file)));
    kept = *bad;
    if (!bytes) {
      // Too large or unreadable: moved aside whole rather than copied.
      if (::rename(file.c_str(), kept.c_str()) != 0)
        return std::unexpected(core::Error::format("{} : {}", text_of(file), core::system_text(errno)));
      fmt::print(stderr, "journal : {} illisible, gardé sous {}\n", text_of(file), text_of(kept));
      return {};
    }
    fmt::print(stderr, "journal : {} illisible, gardé sous {}\n", text_of(file), text_of(kept));
  }
  return core::write_file(kept, std::span<const std::uint8_t>(*bytes));
}

}  // namespace

std::uint8_t slot() { return current_slot.load(); }

void set_slot(std::uint8_t n) { current_slot.store(n == 0 ? 1 : std::min<std::uint8_t>(n, 9)); }

std::uint8_t slot_of_argument(std::string_view text) {
  // A number as the command line writes one: an optional "+", then digits.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint8_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) n = 1;
  return n == 0 ? 1 : std::min<std::uint8_t>(n, 9);
}

std::filesystem::path path_of(std::uint8_t n) {
  if (const char* env = std::getenv("LUMO_SAVE"); env != nullptr) return std::filesystem::path(env);
  return std::filesystem::path("saves") / fmt::format("journal{}.json", n);
}

std::filesystem::path path() { return path_of(slot()); }

core::Result<SaveData> parse(std::string_view text) {
  // A number beyond the range of a single-precision field reads as an
  // infinity: the game never runs on one, the record is repaired as it would
  // be before a write.
  LUMO_TRY_ASSIGN(SaveData data, deserialize_json(text));
  return writable(std::move(data));
}

core::Result<SaveData> parse(std::span<const std::uint8_t> bytes) {
  return parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

core::Result<SaveData> load() {
  const auto file = path();
  auto bytes = core::read_file(file, MAX_JOURNAL_BYTES);
  if (!bytes) return std::unexpected(over_path(file, std::move(bytes).error()));
  return parse(std::span<const std::uint8_t>(*bytes));
}

SaveData writable(SaveData data) {
  bound_name(data.name, "nom du héros");
  for (auto* members : {&data.party, &data.roster})
    for (auto& m : *members) bound_name(m.name, "nom d'un équipier");
  if (!finite(data.position) || !std::isfinite(data.facing)) {
    repaired("position non finie, reprise au point d'arrivée de la carte");
    data.spawn = true;
    data.position = {0, 0, 0};
    data.facing = 0;
  }
  if (data.sky && (!finite(data.sky->first) || !std::isfinite(data.sky->second))) {
    repaired("cap du ciel non fini, oublié");
    data.sky.reset();
  }
  if (!std::isfinite(data.playtime)) {
    repaired("temps de jeu non fini, remis à 0");
    data.playtime = 0;
  }
  for (auto& [point, time] : data.gathered) {
    if (!std::isfinite(time)) {
      repaired(fmt::format("cueillette {} à un temps non fini, remis à 0", point));
      time = 0;
    }
  }
  if (data.clock && !std::isfinite(*data.clock)) {
    repaired("horloge non finie, oubliée");
    data.clock.reset();
  }
  if (data.ship) {
    auto& ship = *data.ship;
    if (!finite(ship.place) || !std::isfinite(ship.facing) || !std::isfinite(ship.speed)) {
      repaired("bateau à une place non finie, remis à son point de départ");
      ship = field::Ship{};
    }
  }
  return data;
}

core::Result<void> write_to(const std::filesystem::path& file, const SaveData& data) {
  const SaveData record = writable(data);
  const std::string text = serialize(record);
  // Never write what cannot be read back equal.
  auto back = parse(text);
  if (!back)
    return std::unexpected(
        core::Error::format("journal : le texte écrit ne se relit pas ({})", back.error().message()));
  if (!(*back == record)) return std::unexpected(core::Error("journal : le texte écrit ne se relit pas à l'identique"));
  // The folders first: a failure there is the system's words alone.
  if (const auto parent = file.parent_path(); !parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return std::unexpected(core::Error(core::system_text(ec)));
  }
  // A failure to write names the journal, over what went wrong.
  const auto named = [&](core::Result<void> r) -> core::Result<void> {
    if (!r) return std::unexpected(over_path(file, std::move(r.error())));
    return r;
  };
  for (const char* kept : {"", ".bak", ".bad"}) {
    auto target = file;
    target += kept;
    core::remove_stale_temporaries(target);
  }
  auto out = core::AtomicFile::create(file, text.size() + 1);
  if (!out) return named(std::unexpected(std::move(out.error())));
  LUMO_TRY(named(keep_previous(file)));
  LUMO_TRY(named(out->write(text)));
  return named(out->commit());
}

core::Result<void> write(const SaveData& data) { return write_to(path(), data); }

core::Result<void> erase() {
  const auto file = path();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  if (!std::filesystem::remove(file, ec) && ec)
    return std::unexpected(core::Error(core::system_text(ec)).context(text_of(file)));
  return {};
}

bool exists() {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(), ec);
}

std::filesystem::path rencontre_dir() {
  const auto file = path();
  const auto parent = file.parent_path();
  if (parent.empty() || file == file.root_path()) return "rencontre";
  return parent / "rencontre";
}

}  // namespace lumo::save
