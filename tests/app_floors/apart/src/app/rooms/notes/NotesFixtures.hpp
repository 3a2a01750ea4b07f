#pragma once
#include "app/snapshots/Runner.hpp"
