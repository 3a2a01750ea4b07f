#include "app/rooms/cut/CutFixtures.hpp"
#include "app/rooms/notes/NotesFixtures.hpp"
#include "app/fixtures/Fixtures.hpp"
