#pragma once

namespace korvessan::Shell {

// Makes the shell's C++ types known to QML as "Korvessan.Shell"; once per
// process, before the first engine loads a view. Registers the kit's too.
void registerTypes();

}  // namespace korvessan::Shell
