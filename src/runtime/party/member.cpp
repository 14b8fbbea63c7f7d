#include "runtime/party/member.hpp"

#include <utility>

namespace lumo::party {

Member Member::make(std::string name, bool female, std::uint32_t vocation, field::Appearance look) {
  // Starting clothes: torso, legs and feet slots and the weapon, by vocation.
  look.legs = 213;
  look.feet = 406;
  look.worn.clear();
  switch (vocation) {
    case 1:
      look.body = female ? 519 : 101;
      look.weapon = 4;
      break;
    case 2:
      look.body = 5;
      look.weapon = female ? 403 : 600;
      look.worn = {12498};
      break;
    case 3:
      look.body = 305;
      look.weapon = 403;
      break;
    case 4:
      look.body = 6;
      look.weapon = female ? 100 : 600;
      break;
    default:
      look.body = 5;
      look.weapon = 4;
      break;
  }
  Member m;
  m.name = std::move(name);
  m.female = female;
  m.look = std::move(look);
  m.vocation = vocation;
  return m;
}

}  // namespace lumo::party
