#include "app/models/PreferenceSignals.hpp"

#include <QCoreApplication>
#include <QThread>

namespace korvessan {

PreferenceSignals& PreferenceSignals::instance() {
  static PreferenceSignals* signals = [] {
    auto* made = new PreferenceSignals;
    // A first write from a worker must not leave the signal on that thread.
    if (auto* app = QCoreApplication::instance()) made->moveToThread(app->thread());
    return made;
  }();
  return *signals;
}

}  // namespace korvessan
