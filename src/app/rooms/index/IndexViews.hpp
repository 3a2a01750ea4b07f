#pragma once

// The footage index views' types, for QML as "Korvessan.Index".

namespace korvessan::IndexViews {
void registerTypes();
}  // namespace korvessan::IndexViews
