/*
 * Makes the kit's C++ types known to QML as Korvessan.Kit 1.0 and lets an engine find QML modules
 * among the app's resources. registerTypes() acts for the whole process and does its work once,
 * while addImportPath() is needed for each engine. Both have to run before QML that imports the
 * kit is loaded, and the style must be set before anything imports Qt's controls.
 */
#include "app/kit/KitTypes.hpp"

#include "app/kit/ChromeMark.hpp"
#include "app/kit/CornerMask.hpp"
#include "app/kit/DailiesTakeThumb.hpp"
#include "app/kit/EditorPlayhead.hpp"
#include "app/kit/FootageViews.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/GlassLip.hpp"
#include "app/kit/HelpTips.hpp"
#include "app/kit/KeyedRows.hpp"
#include "app/kit/KitGrain.hpp"
#include "app/kit/KitOverlays.hpp"
#include "app/kit/KitPicture.hpp"
#include "app/kit/KitShadow.hpp"
#include "app/kit/KitTime.hpp"
#include "app/kit/PanelPlace.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/kit/PrismFill.hpp"
#include "app/kit/RoundedClip.hpp"
#include "app/kit/SceneStripCore.hpp"
#include "app/kit/TabOrder.hpp"
#include "app/kit/TextLines.hpp"
#include "app/kit/TextShadow.hpp"
#include "app/kit/WeightedGlyph.hpp"

#include <QQmlEngine>
#include <QQuickStyle>

namespace korvessan::Kit {

void registerTypes() {
  // Later calls return at once. The flag is a plain bool with no lock, so the calls should come
  // from one thread.
  static bool done = false;
  if (done) return;
  done = true;
  // One style for every control, Qt's panels among them: left to Qt, the
  // style is settled by whichever file first imports the controls, so a
  // panel could be drawn plainly in one run and in Fusion's style in the next.
  QQuickStyle::setStyle(QStringLiteral("Fusion"));
  // Each engine gets its own Gate, made when QML first uses it and owned by that engine. It is
  // told its engine here, before any QML can reach it.
  qmlRegisterSingletonType<Gate>("Korvessan.Kit", 1, 0, "Gate", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
    auto* gate = new Gate;
    gate->setEngine(engine);
    return gate;
  });
  // The quoted name is the one QML uses, apart from the class's own: renaming a class leaves QML
  // files working as long as the string stays.
  qmlRegisterType<KitShadow>("Korvessan.Kit", 1, 0, "KitShadow");
  qmlRegisterType<KeyedRows>("Korvessan.Kit", 1, 0, "KeyedRows");
  qmlRegisterType<RoundedClip>("Korvessan.Kit", 1, 0, "RoundedClip");
  qmlRegisterType<ClippedFill>("Korvessan.Kit", 1, 0, "ClippedFill");
  qmlRegisterType<TextLines>("Korvessan.Kit", 1, 0, "TextLines");
  qmlRegisterType<TextShadow>("Korvessan.Kit", 1, 0, "TextShadow");
  qmlRegisterType<WeightedGlyph>("Korvessan.Kit", 1, 0, "WeightedGlyph");
  PanelPlace::registerType();
  qmlRegisterType<ChromeMark>("Korvessan.Kit", 1, 0, "ChromeMark");
  qmlRegisterType<DailiesTakeThumb>("Korvessan.Kit", 1, 0, "DailiesTakeThumb");
  qmlRegisterType<GrainOverlay>("Korvessan.Kit", 1, 0, "GrainOverlay");
  // Registered so that its attached property can be used; QML can't create one.
  qmlRegisterUncreatableType<ClearOfGrain>("Korvessan.Kit", 1, 0, "ClearOfGrain",
                                           "ClearOfGrain is only an attached property.");
  // time, pictures and the strip
  qmlRegisterSingletonType<KitTime>("Korvessan.Kit", 1, 0, "KitTime",
                                    [](QQmlEngine*, QJSEngine*) -> QObject* { return new KitTime; });
  qmlRegisterType<FootageArtView>("Korvessan.Kit", 1, 0, "FootageArtView");
  qmlRegisterType<Thumbnail>("Korvessan.Kit", 1, 0, "Thumbnail");
  qmlRegisterType<KitPicture>("Korvessan.Kit", 1, 0, "KitPicture");
  qmlRegisterType<PlayerSurface>("Korvessan.Kit", 1, 0, "PlayerSurface");
  qmlRegisterType<FrameMailbox>("Korvessan.Kit", 1, 0, "FrameMailbox");
  qmlRegisterType<SceneStripCore>("Korvessan.Kit", 1, 0, "SceneStripCore");
  qmlRegisterType<PrismFill>("Korvessan.Kit", 1, 0, "PrismFill");
  qmlRegisterType<GlassLip>("Korvessan.Kit", 1, 0, "GlassLip");
  qmlRegisterType<CornerMask>("Korvessan.Kit", 1, 0, "CornerMask");
  qmlRegisterType<TextShadow>("Korvessan.Kit", 1, 0, "TextShadow");
  qmlRegisterUncreatableType<EditorPlayhead>("Korvessan.Kit", 1, 0, "EditorPlayhead",
                                             "EditorPlayhead is only an attached property.");
  // Called from here so that the overlays' types come under the same run-once flag.
  registerOverlayTypes();
  qmlRegisterSingletonType<TabOrder>("Korvessan.Kit", 1, 0, "TabOrder",
                                     [](QQmlEngine*, QJSEngine*) -> QObject* { return new TabOrder; });
  // These sit behind the flag too, so neither is installed twice by a repeated call.
  TabOrder::install();
  HelpTips::install();
}

}  // namespace korvessan::Kit

namespace korvessan::Kit {

void addImportPath(QQmlEngine& engine) {
  // A dotted module name maps to folders, so an import of Korvessan.Kit is also looked for under
  // qrc:/Korvessan/Kit.
  engine.addImportPath(QStringLiteral("qrc:/"));
}

}  // namespace korvessan::Kit
