#include "app/rooms/cut/CutFixtures.hpp"
#include "app/rooms/cut/Own.hpp"
