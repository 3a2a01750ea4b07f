#pragma once

#include "app/pieces/Shared.hpp"
#include "app/rooms/notes/Texts.hpp"
#include "app/rooms/cut/Own.hpp"
