#pragma once

#include "app/kit/Down.hpp"
#include "app/rooms/cut/Up.hpp"
