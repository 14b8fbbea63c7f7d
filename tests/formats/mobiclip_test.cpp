#include "formats/mobiclip.hpp"
