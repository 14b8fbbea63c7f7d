// A hero of a fixed height, standing in for the hero's model in field tests.
#pragma once

#include "runtime/field/game/field.hpp"

namespace lumo::test {

class FakeHero final : public field::HeroLoader {
 public:
  explicit FakeHero(float height = 1.0F) : height_(height) {}
  core::Result<field::HeroBody> load(const Assets&, const field::Appearance& look) override {
    looks.push_back(look);
    return field::HeroBody{height_};
  }
  std::vector<field::Appearance> looks;

 private:
  float height_;
};

}  // namespace lumo::test
