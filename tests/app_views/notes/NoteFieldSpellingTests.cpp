// The note field underlines a misspelt word as the desktop does: the
// spelling format lies on the word's own characters in the field's document,
// never on a mention's name, and the wavy mark is drawn under those letters.
#include "app_views/KitViewHarness.hpp"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

TEST(NoteFieldSpelling, TheMisspeltWordsLettersCarryTheUnderlineAndTheMark) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
Item {
    NoteField {
        x: 20
        y: 20
        width: 360
        footage: [{id: "scene:1", name: "Scene Twelv", kind: "scene", summary: ""}]
        text: "Tighten the pauze before @Scene Twelv ends"
    }
}
)"),
               QSize(400, 200), QStringLiteral("rooms/notes"));
  ASSERT_TRUE(view.root());
  auto* edit = qobject_cast<QQuickItem*>(view.object("noteEditor"));
  ASSERT_TRUE(edit);
  ASSERT_TRUE(view.runUntil([&] { return view.object("misspeltMark") != nullptr; })) << "no word was marked";
  QTextDocument* doc = edit->property("textDocument").value<QQuickTextDocument*>()->textDocument();

  struct Range {
    int start, length;
    bool operator==(const Range&) const = default;
  };
  std::vector<Range> underlined;
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
      if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline) {
        underlined.push_back({block.position() + r.start, r.length});
        EXPECT_GT(r.format.underlineColor().alpha(), 0);
      }
  // "pauze" alone: "Twelv" is the mention's name.
  ASSERT_EQ(underlined.size(), 1u);
  EXPECT_EQ(underlined[0], (Range{12, 5}));
  EXPECT_EQ(doc->toPlainText(), "Tighten the pauze before @Scene Twelv ends");

  const auto rectAt = [&](int position) {
    QRectF r;
    QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
    return r;
  };
  auto* mark = qobject_cast<QQuickItem*>(view.object("misspeltMark"));
  const QRectF first = rectAt(12), end = rectAt(17);
  EXPECT_NEAR(mark->x(), first.x(), 0.5);
  EXPECT_NEAR(mark->x() + mark->width(), end.x(), 0.5);
  // Under the letters, inside their line.
  EXPECT_GT(mark->y(), first.y() + first.height() / 2);
  EXPECT_LE(mark->y() + mark->height(), first.y() + first.height() + 1);
}

}  // namespace
}  // namespace korvessan::testing
