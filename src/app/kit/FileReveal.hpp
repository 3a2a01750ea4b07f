#pragma once

// Asks the desktop's file manager to open windows that select the given file
// URIs (the freedesktop FileManager1 ShowItems call); answers whether one did.

#include <string>
#include <vector>

namespace korvessan {

bool revealInFileManager(const std::vector<std::string>& uris);

}  // namespace korvessan
