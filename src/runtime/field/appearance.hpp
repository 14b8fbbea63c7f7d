// A character's look and body build, as the journal and the messages store them.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include <glm/vec3.hpp>

#include "core/json.hpp"

namespace lumo::field {

// How a piece hung on a bone keeps its size on a stretched body: hair, face
// and headgear on the head grow half as much as the body; held pieces (shield
// and weapons) not at all.
enum class Scaled { Head, Held };

// Body proportions in fixed point, 4096 = 1.0; a value below 1 counts as 4096.
struct Build {
  std::int16_t width = 4096;
  std::int16_t height = 4096;
  friend bool operator==(const Build&, const Build&) = default;

  // The body's scale, applied to the torso, the legs and the skeleton.
  glm::vec3 body() const;
  // The scale of a piece attached to a bone, undoing the body's stretch.
  glm::vec3 part(Scaled scaled) const;
};

constexpr auto json_fields(std::type_identity<Build>) {
  namespace json = core::json;
  return json::fields<Build>("Build", json::field<&Build::width>("width"), json::field<&Build::height>("height"));
}

// The weapon of a stored look that names none.
inline constexpr std::uint32_t STARTING_WEAPON = 4;

struct Appearance {
  std::uint32_t body = 7;
  std::uint32_t legs = 215;
  std::uint32_t feet = 120;
  std::uint32_t hair = 0;
  std::uint32_t hair_colour = 0;
  std::uint32_t face = 0;
  std::uint32_t skin = 3;
  std::uint32_t eyes = 0;
  bool skyborn = true;
  std::uint32_t weapon = STARTING_WEAPON;
  std::vector<std::uint32_t> worn;
  Build build;

  // The default look, with skin and eyes from `LUMO_SKIN` and `LUMO_EYES` when they hold a number.
  static Appearance initial();
  bool female() const { return face >= 10; }
  friend bool operator==(const Appearance&, const Appearance&) = default;
};

constexpr auto json_fields(std::type_identity<Appearance>) {
  namespace json = core::json;
  using A = Appearance;
  using json::Absent;
  return json::fields<A>(
      "Appearance", json::field<&A::body>("body"), json::field<&A::legs>("legs"), json::field<&A::feet>("feet"),
      json::field<&A::hair>("hair"), json::field<&A::hair_colour>("hair_colour"), json::field<&A::face>("face"),
      json::field<&A::skin>("skin"), json::field<&A::eyes>("eyes"), json::field<&A::skyborn>("skyborn"),
      json::field<&A::weapon>("weapon", Absent::Defaulted), json::field<&A::worn>("worn", Absent::Defaulted),
      json::field<&A::build>("build", Absent::Defaulted));
}

}  // namespace lumo::field
