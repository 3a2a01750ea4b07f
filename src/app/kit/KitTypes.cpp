#include "app/kit/KitTypes.hpp"

#include "app/kit/ChromeMark.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/KitOverlays.hpp"
#include "app/kit/KitShadow.hpp"

#include <QQmlEngine>

namespace korvessan::Kit {

void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterSingletonType<Gate>("Korvessan.Kit", 1, 0, "Gate",
                                 [](QQmlEngine*, QJSEngine*) -> QObject* { return new Gate; });
  qmlRegisterType<KitShadow>("Korvessan.Kit", 1, 0, "KitShadow");
  qmlRegisterType<ChromeMark>("Korvessan.Kit", 1, 0, "ChromeMark");
  qmlRegisterType<GrainOverlay>("Korvessan.Kit", 1, 0, "GrainOverlay");
  qmlRegisterUncreatableType<ClearOfGrain>("Korvessan.Kit", 1, 0, "ClearOfGrain",
                                           "ClearOfGrain is only an attached property.");
  registerOverlayTypes();
}

}  // namespace korvessan::Kit

namespace korvessan::Kit {

void addImportPath(QQmlEngine& engine) {
  engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace korvessan::Kit
