#pragma once

// mlx's Linux build multiplies on the processor through the reference BLAS
// it carries, about a tenth as fast as the system's OpenBLAS. A Python child
// running mlx is given the system's library first when the system has one.

#include <map>
#include <optional>
#include <string>

namespace korvessan::ProcessorBlas {

// The system's OpenBLAS, or none.
std::optional<std::string> library();

// Puts the system's OpenBLAS first in the LD_PRELOAD of `environment`, the
// variables a child is given over its own, with a few threads.
void preferSystemLibrary(std::map<std::string, std::string>& environment);

}  // namespace korvessan::ProcessorBlas
