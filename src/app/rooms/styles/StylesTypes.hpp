#pragma once

namespace korvessan::Styles {

// Makes the styles views' C++ types known to QML as "Korvessan.Styles"; once
// per process, before the first engine loads a view.
void registerTypes();

}  // namespace korvessan::Styles
