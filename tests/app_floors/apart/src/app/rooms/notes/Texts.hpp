#pragma once

#include "app/pieces/Shared.hpp"
