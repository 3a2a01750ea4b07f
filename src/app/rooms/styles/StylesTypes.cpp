/*
 * Makes the models and drawn items of the styles screens available to QML under the module
 * Korvessan.Styles 1.0. It has to run before any QML that imports that module is loaded.
 */
#include "app/rooms/styles/StylesTypes.hpp"

#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/styles/BriefStylePicker.hpp"
#include "app/rooms/styles/LayoutGlyph.hpp"
#include "app/rooms/styles/MakeStyle.hpp"
#include "app/rooms/styles/StyleFromVideo.hpp"
#include "app/rooms/styles/StyleList.hpp"
#include "app/rooms/styles/StylePage.hpp"
#include "app/rooms/styles/StylePartsView.hpp"
#include "app/rooms/styles/StylesPane.hpp"

#include <QQmlEngine>

namespace korvessan::Styles {

void registerTypes() {
  // Remembers the first call for the life of the process, so several callers can each ask for the
  // types and the later calls return at once.
  static bool done = false;
  if (done) return;
  done = true;
  Pieces::registerTypes();
  // QML finds each type by the quoted name, so renaming one here breaks the QML that uses it.
  qmlRegisterType<StyleFromVideoModel>("Korvessan.Styles", 1, 0, "StyleFromVideoModel");
  qmlRegisterType<BriefStylePickerModel>("Korvessan.Styles", 1, 0, "BriefStylePickerModel");
  qmlRegisterType<MakeStyleModel>("Korvessan.Styles", 1, 0, "MakeStyleModel");
  qmlRegisterType<StyleListModel>("Korvessan.Styles", 1, 0, "StyleListModel");
  qmlRegisterType<StylesPaneModel>("Korvessan.Styles", 1, 0, "StylesPaneModel");
  qmlRegisterType<StylePageModel>("Korvessan.Styles", 1, 0, "StylePageModel");
  qmlRegisterType<StyleStill>("Korvessan.Styles", 1, 0, "StyleStill");
  // The style page draws the layouts a style holds.
  qmlRegisterType<LayoutGlyphBoxes>("Korvessan.Styles", 1, 0, "LayoutGlyphBoxes");
}

}  // namespace korvessan::Styles
