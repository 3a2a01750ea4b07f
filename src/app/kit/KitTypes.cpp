#include "app/kit/KitTypes.hpp"

#include "app/kit/Gate.hpp"

#include <QQmlEngine>

namespace korvessan::Kit {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterSingletonType<Gate>("Korvessan.Kit", 1, 0, "Gate",
                                 [](QQmlEngine*, QJSEngine*) -> QObject* { return new Gate; });
}

}  // namespace korvessan::Kit
