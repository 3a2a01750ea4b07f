// The editor popover's texts on the web-style lines their sizes ask, 1.45
// times the size: the line of the size's type and the spacing over it, half
// of that above the first line and half below the last, read from the texts
// as laid out against a plain text of the same font.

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
    Text { objectName: "probe125"; text: "X"; font: Gate.uiFont(12.5, 400) }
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
    const char* probe;  // a plain text of the same font
    double line;        // the line of type at its size
    double spacing;     // size × (1.45 − 1.19)
  } cases[] = {{"statusSentence", "probe12", 15, 12 * 0.26},
               {"latitudeTitle", "probe13", 16, 13 * 0.26},
               {"latitudeDetail", "probe115", 14, 11.5 * 0.26},
               {"recentSentence", "probe125", 15, 12.5 * 0.26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* probe = qobject_cast<QQuickItem*>(view.object(c.probe));
    ASSERT_TRUE(probe);
    const auto texts = allNamed(view.root(), c.name);
    ASSERT_FALSE(texts.empty());
    bool severalLines = false;
    for (QQuickItem* text : texts) {
      const int lines = text->property("lineCount").toInt();
      ASSERT_GT(lines, 0);
      severalLines = severalLines || lines > 1;
      // The spacing between lines, and half of it above the first line and
      // below the last: the first baseline stands half of it lower than the
      // plain text's, and the text is as high as its lines stand apart.
      const bool edit = text->inherits("QQuickTextEdit");
      const double baseline = edit ? text->property("firstBaseline").toDouble() : text->baselineOffset();
      EXPECT_NEAR(baseline - probe->baselineOffset(), c.spacing / 2, 0.02);
      EXPECT_NEAR(text->implicitHeight(), lines * (c.line + c.spacing), 0.02);
    }
    // The sentence wraps; a single line of a row stands on the same height.
    if (std::string(c.name) == "statusSentence") {
      EXPECT_TRUE(severalLines) << "a text long enough to wrap";
    }
  }
}

}  // namespace
}  // namespace korvessan::testing
