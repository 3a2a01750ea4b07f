#pragma once

// The film window's parts that have files of their own: the footage index,
// the looks state; graphics and made media are included where used.

#include "app/models/FilmSubModel.hpp"
#include "app/models/FootageIndexModel.hpp"
#include "app/models/LooksModel.hpp"
