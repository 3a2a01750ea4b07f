#include "app/pieces/PiecesTypes.hpp"

#include "app/pieces/SettingsPreferences.hpp"

#include <QQmlEngine>

namespace korvessan {

void Pieces::registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<SettingsPreferences>("Korvessan.Pieces", 1, 0, "SettingsPreferences");
}

}  // namespace korvessan
