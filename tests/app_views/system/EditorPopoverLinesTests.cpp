// The editor popover's texts on the lines their sizes ask, 1.45 times the
// size from one line to the next: the font's own line and the spacing over
// it, half of that above the first line, and each text as high as its lines
// stand apart, read from the texts as laid out against a plain text of the
// same font.

#include "app/fixtures/SampleFilm.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvessan::testing {
namespace {

const char* popoverScene = R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    property var film: null
    Text { objectName: "probe13"; text: "X"; font: Gate.font.body }
    Text { objectName: "probe12"; text: "X"; font: Gate.font.small }
    Text { objectName: "probe115"; text: "X"; font: Gate.uiFont(11.5, 400) }
    Loader {
        y: 40
        width: 360
        active: parent.film !== null
        sourceComponent: EditorPopover { film: parent.parent.film }
    }
}
)";

std::vector<QQuickItem*> allNamed(QQuickItem* root, const QString& name) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (!item->isVisible()) return;
    if (item->objectName() == name) out.push_back(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(root);
  return out;
}

TEST(EditorPopoverLines, ItsTextsStandOneAndAHalfTimesTheirSizeApart) {
  registerApplicationViews();
  auto film = SampleFilm::make(Room::cut);
  KitView view(popoverScene, QSize(400, 900), "rooms/system");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  struct Case {
    const char* name;
    const char* probe;
    double spacing;   // size × (1.45 − 1.19)
    double line = 0;  // or points from one line to the next, whatever the font
  } cases[] = {{"statusSentence", "probe12", 3.12},
               {"latitudeTitle", "probe13", 3.38},
               {"latitudeDetail", "probe115", 2.99},
               {"recentSentence", nullptr, 12.5 * 0.26, 12.5 * 1.45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double natural = c.probe ? view.object(c.probe)->property("implicitHeight").toDouble() : c.line - c.spacing;
    ASSERT_GT(natural, 10);
    const auto texts = allNamed(view.root(), c.name);
    ASSERT_FALSE(texts.empty());
    bool severalLines = false;
    for (QQuickItem* text : texts) {
      const int lines = text->property("lineCount").toInt();
      ASSERT_GT(lines, 0);
      severalLines = severalLines || lines > 1;
      const double top = text->property("topPadding").toDouble();
      const double bottom = text->property("bottomPadding").toDouble();
      // Qt puts each line's leading under it: half moves above the first
      // line and none stays under the last, so the text is as high as its
      // lines stand apart.
      EXPECT_NEAR(top, c.spacing / 2, 0.01);
      EXPECT_NEAR(bottom, -c.spacing / 2, 0.01);
      // A text edit's content leaves its padding out.
      const bool edit = text->inherits("QQuickTextEdit");
      const double laid =
          text->property(edit ? "contentHeight" : "implicitHeight").toDouble() - (edit ? 0 : top + bottom);
      EXPECT_NEAR(laid / lines, natural + c.spacing, 0.5);
      EXPECT_NEAR(text->property("implicitHeight").toDouble() / lines, natural + c.spacing, 0.5);
    }
    // The sentence wraps; a single line of a row stands on the same height.
    if (std::string(c.name) == "statusSentence") {
      EXPECT_TRUE(severalLines) << "a text long enough to wrap";
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
