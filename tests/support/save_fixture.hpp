// Saved games made in code for the journal's tests.
#pragma once

#include "runtime/save/save_data.hpp"

namespace lumo::test {

// A record with every field away from its default, the largest values included.
save::SaveData full_save();

}  // namespace lumo::test
