// Any downloaded release package: the install writes inside the game folder
// only, never through the link the folder holds, and a package it refuses
// leaves the folder exactly as it was.
//
// The input's first byte tells what the rest is: a zip (0) or a
// gzip-compressed tar (1) as downloaded; a tar that is compressed here (2),
// or members (3: for each, a kind byte, a name and data, each after its
// length byte) that are zipped here, so that mutations reach the members
// rather than fail the archive's checksums.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <zlib.h>

#include "fuzz/support/byte_reader.hpp"
#include "fuzz/support/scratch.hpp"
#include "fuzz/support/seeds.hpp"
#include "platform/launcher_archive.hpp"
#include "runtime/launcher/update_install.hpp"
#include "support/package_writer.hpp"

namespace {

namespace fs = std::filesystem;
using Member = lumo::test::PackageMember;

lumo::fuzz::Scratch scratch("package");

std::vector<std::uint8_t> gzipped(std::span<const std::uint8_t> tar) {
  z_stream z{};
  deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 16 + 15, 8, Z_DEFAULT_STRATEGY);
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(tar.size())) + 32);
  z.next_in = const_cast<Bytef*>(tar.data());
  z.avail_in = static_cast<uInt>(tar.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::uint8_t> zipped(lumo::fuzz::ByteReader in) {
  std::vector<Member> members;
  while (in.more()) {
    const std::uint8_t kind = in.byte();
    Member m;
    m.kind = kind % 3 == 0 ? Member::Kind::File : kind % 3 == 1 ? Member::Kind::Directory : Member::Kind::Symlink;
    m.path.resize(in.byte());
    for (char& c : m.path) c = static_cast<char>(in.byte());
    m.data.resize(in.byte());
    for (char& c : m.data) c = static_cast<char>(in.byte());
    members.push_back(std::move(m));
  }
  return lumo::test::package_bytes(true, members);
}

std::vector<std::vector<std::uint8_t>> seeds() {
  const std::vector<std::vector<Member>> packages{
      {{"lumo-runtime", "nouveau"}, {"config/", "", Member::Kind::Directory}, {"config/rom.json", "{}"}},
      {{"lumo-runtime", "p"}, {"lien/x", "dehors"}},
      {{"lumo-runtime", "p"}, {"a/../../x", "x"}, {"b", "", Member::Kind::Symlink}},
  };
  std::vector<std::vector<std::uint8_t>> out;
  const auto add = [&](std::uint8_t mode, std::vector<std::uint8_t> bytes) {
    bytes.insert(bytes.begin(), mode);
    out.push_back(std::move(bytes));
  };
  for (const auto& members : packages) {
    add(0, lumo::test::package_bytes(true, members));
    add(1, lumo::test::package_bytes(false, members));
    add(2, lumo::test::tar_bytes(members));
    std::vector<std::uint8_t> script;
    for (const auto& m : members) {
      script.push_back(m.kind == Member::Kind::File ? 0 : m.kind == Member::Kind::Directory ? 1 : 2);
      script.push_back(static_cast<std::uint8_t>(m.path.size()));
      script.insert(script.end(), m.path.begin(), m.path.end());
      script.push_back(static_cast<std::uint8_t>(m.data.size()));
      script.insert(script.end(), m.data.begin(), m.data.end());
    }
    add(3, script);
  }
  return out;
}

// Every entry under `root` with what it holds: a file's bytes, a link's target, a folder's mark.
std::map<std::string, std::string> listing(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(root).string();
    if (it->is_symlink()) {
      out[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      out[name] = "/";
    } else {
      std::ifstream in(it->path(), std::ios::binary);
      out[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return out;
}

}  // namespace

LUMO_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path& root = scratch.fresh();
  const fs::path game = root / "jeu";
  fs::create_directories(game);
  fs::create_directories(root / "dehors");
  std::ofstream(game / "lumo-runtime") << "ancien";
  fs::create_symlink(root / "dehors", game / "lien");
  const auto before = listing(root);

  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  std::vector<std::uint8_t> bytes;
  switch (data[0] % 4) {
    case 2: bytes = gzipped(rest); break;
    case 3: bytes = zipped(lumo::fuzz::ByteReader(rest.data(), rest.size())); break;
    default: bytes.assign(rest.begin(), rest.end()); break;
  }
  const bool zip = data[0] % 4 == 0 || data[0] % 4 == 3;
  auto package = lumo::platform::open_package_bytes(std::move(bytes), zip ? "p.zip" : "p.tar.gz");
  if (!package) return 0;
  const auto installed = lumo::launcher::install_package(**package, game);
  const auto after = listing(root);
  if (!installed) {
    if (after != before) std::abort();  // a refused package changes nothing
    return 0;
  }
  for (const auto& [name, content] : after)
    if (name != "dehors" && !name.starts_with("jeu/") && name != "jeu")
      std::abort();  // nothing outside the game folder
  if (after.at("jeu/lien") != before.at("jeu/lien")) std::abort();
  return 0;
}
