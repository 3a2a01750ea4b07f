#pragma once

namespace korvessan::Notes {

// Makes the notes room's C++ types known to QML as "Korvessan.Notes"; once per
// process, before the first engine loads a view.
void registerTypes();

}  // namespace korvessan::Notes
