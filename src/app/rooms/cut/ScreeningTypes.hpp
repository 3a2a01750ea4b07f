#pragma once

// Makes the screening's C++ types known to QML as "Korvessan.Screening";
// once per process, before the first view loads.

namespace korvessan::Screening {

void registerTypes();

}  // namespace korvessan::Screening
