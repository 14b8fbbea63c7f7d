// The messages the four animation readers share, word for word: they name the
// animation only, and a caller adds the file's name where it needs one.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/nitro/bca0.hpp"
#include "formats/nitro/bma0.hpp"
#include "formats/nitro/bta0.hpp"
#include "formats/nitro/btp0.hpp"
#include "support/byte_writer.hpp"
#include "support/nitro_animation_writer.hpp"

namespace lumo::formats::nitro {
namespace {

using Buffer = std::vector<std::uint8_t>;

// The error of a reader, or none when it succeeds.
template <typename Parse>
std::function<std::optional<ReadError>(Bytes)> error_of(Parse parse) {
  return [parse](Bytes b) -> std::optional<ReadError> {
    auto r = parse(b);
    if (r) return std::nullopt;
    return r.error();
  };
}

TEST(NitroAnimations, MessagesNameTheAnimationOnly) {
  struct Reader {
    const char* magic;
    const char* tag;
    Buffer signature;
    const char* missing;  // the signature message
    std::function<std::optional<ReadError>(Bytes)> parse;
  };
  const Reader readers[] = {
      {"BCA0", "JNT0", {'J', 0, 'A', 'C'}, "animation anim : signature J.AC absente", error_of(bca0::parse)},
      {"BTA0", "SRT0", {'M', 0, 'A', 'T'}, "animation anim : signature M.AT absente", error_of(bta0::parse)},
      {"BMA0", "MAT0", {'M', 0, 'A', 'M'}, "animation anim : signature M.AM absente", error_of(bma0::parse)},
      {"BTP0", "PAT0", {'M', 0, 'P', 'T'}, "animation anim : signature M.PT absente", error_of(btp0::parse)},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.magic);
    Buffer bad = r.signature;
    bad[1] = 1;
    EXPECT_EQ(r.parse(test::animation_file(r.magic, r.tag, {{"anim", bad}})), ReadError::invalid(r.missing));
    EXPECT_EQ(r.parse(test::animation_file(r.magic, r.tag, {{"anim", {}}})), ReadError::invalid(r.missing));

    // The dictionary row's offset past the end of the section.
    const Buffer file = test::animation_file(r.magic, r.tag, {{"anim", r.signature}});
    const std::size_t section = file[16] | std::size_t{file[17]} << 8;
    const std::size_t section_size = file[section + 4] | std::size_t{file[section + 5]} << 8;
    test::ByteWriter w;
    w.bytes(file);
    w.patch_u32(section + 8 + 20, static_cast<std::uint32_t>(section_size + 1));
    EXPECT_EQ(r.parse(w.data()), ReadError::invalid("animation anim hors section"));
  }
}

}  // namespace
}  // namespace lumo::formats::nitro
