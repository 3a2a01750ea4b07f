#pragma once

// The library's scenes: the Library window on three shelves, its Settings
// page and card page, the mention list and a note with its chips. Each sets
// the shared library model as its scene needs it and leaves it so.

#include "app/models/FilmModel.hpp"
#include "app/fixtures/Fixtures.hpp"

#include <memory>
#include <utility>

namespace korvessan::LibraryFixtures {}  // namespace korvessan::LibraryFixtures
