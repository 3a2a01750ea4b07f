// The "@" completion attached to a one-line and a many-line field, driven by
// keys: what it offers and when, the lit row stopping at the ends, Escape
// keeping the list shut for as long as the text is unchanged, and a pick
// written as one undoable edit that keeps what followed the caret.
#include "app/AppTestSupport.hpp"
#include "app/pieces/Mentions.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <QTest>

namespace korvessan::testing {
namespace {

const char* modifierView = R"(
import QtQuick
import Korvessan
Item {
    TextEdit {
        id: many
        objectName: "many"
        width: 300; height: 60
        Keys.onPressed: event => event.accepted = manyMentions.key(event)
        MentionsModifier { id: manyMentions; objectName: "manyMentions"; edit: many }
    }
    TextInput {
        id: one
        objectName: "one"
        y: 200; width: 300; height: 24
        Keys.onPressed: event => event.accepted = oneMentions.key(event)
        MentionsModifier { id: oneMentions; objectName: "oneMentions"; edit: one }
    }
}
)";

void typeMentionText(QWindow& window, const QString& text) {
  for (QChar c : text) QTest::keyClick(&window, c.toLatin1());
}

class MentionsModifierViews : public ::testing::TestWithParam<const char*> {
protected:
  std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  void SetUp() override {
    registerApplicationViews();
    LibraryModel::shared().setEntries({{"l1", "Grid flash", "effect", "A flash", "", ""},
                                       {"l2", "Film grain", "effect", "Grain", "", ""},
                                       {"l3", "Pixel grid", "effect", "Squares", "", ""},
                                       {"l4", "Grid", "transition", "Lines", "", ""}});
  }
  void TearDown() override { LibraryModel::shared().setEntries(saved); }
};

TEST_P(MentionsModifierViews, OffersPicksAndClosesAsTheKeysSay) {
  // Tall enough for the card under the lower field: it stays inside the window.
  KitView kit(modifierView, QSize(600, 500), "rooms/notes");
  ASSERT_TRUE(kit.root());
  const QString field = GetParam();
  auto* edit = qobject_cast<QQuickItem*>(kit.object(field));
  QObject* mentions = kit.object(field + "Mentions");
  ASSERT_TRUE(edit && mentions);
  edit->forceActiveFocus();
  kit.run();
  const auto text = [&] { return edit->property("text").toString(); };
  const auto open = [&] { return mentions->property("open").toBool(); };
  const auto selected = [&] { return mentions->property("shownSelected").toInt(); };
  const auto offered = [&] { return mentions->property("items").toList().size(); };

  typeMentionText(kit.window(), "mail a@G");
  EXPECT_FALSE(open()) << "an \"@\" after a letter is no mention";
  typeMentionText(kit.window(), " @");
  ASSERT_TRUE(open());
  EXPECT_EQ(offered(), 4);
  auto* popup = mentions->findChild<QObject*>("mentionPopup");
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->property("y").toReal(), edit->height() + 6) << "6 below the field";

  struct Step {
    Qt::Key key;
    int selected;
  };
  for (const Step& step : {Step{Qt::Key_Up, 0}, Step{Qt::Key_Down, 1}, Step{Qt::Key_Down, 2}, Step{Qt::Key_Down, 3},
                           Step{Qt::Key_Down, 3}, Step{Qt::Key_Up, 2}}) {
    kit.key(step.key);
    EXPECT_EQ(selected(), step.selected);
  }
  typeMentionText(kit.window(), "g");
  EXPECT_EQ(selected(), 0) << "a change of the text lights the first row";

  kit.key(Qt::Key_Escape);
  EXPECT_FALSE(open());
  EXPECT_EQ(text(), "mail a@G @g");
  kit.key(Qt::Key_Left);
  kit.key(Qt::Key_Right);
  EXPECT_FALSE(open()) << "moving the caret keeps it shut";
  typeMentionText(kit.window(), "r");
  EXPECT_TRUE(open()) << "another text opens it again";
  kit.key(Qt::Key_Backspace);
  EXPECT_FALSE(open()) << "back to the text of the Escape";
  typeMentionText(kit.window(), "rid f");
  ASSERT_TRUE(open());
  EXPECT_EQ(offered(), 1) << "with a space, only names going on as typed";

  kit.key(Qt::Key_Return);
  EXPECT_EQ(text(), "mail a@G @Grid flash ");
  EXPECT_FALSE(open()) << "a whole name and a space offer nothing";
  EXPECT_EQ(edit->property("cursorPosition").toInt(), text().size());
  QTest::keyClick(&kit.window(), Qt::Key_Z, Qt::ControlModifier);
  kit.run();
  EXPECT_EQ(text(), "mail a@G @grid f") << "the pick is one edit";

  // A pick inside a word keeps the rest of it after the space.
  QTest::keyClick(&kit.window(), Qt::Key_A, Qt::ControlModifier);
  typeMentionText(kit.window(), "x @Piword");
  for (int i = 0; i < 4; ++i) kit.key(Qt::Key_Left);
  ASSERT_TRUE(open());
  kit.key(Qt::Key_Tab);
  EXPECT_EQ(text(), "x @Pixel grid word");
  EXPECT_EQ(edit->property("cursorPosition").toInt(), QString("x @Pixel grid ").size());
  EXPECT_TRUE(edit->hasActiveFocus()) << "Tab picks and the focus stays";

  // Selected text shows no list; Return without one is the field's own.
  typeMentionText(kit.window(), "@Fi");
  ASSERT_TRUE(open());
  QTest::keyClick(&kit.window(), Qt::Key_Left, Qt::ShiftModifier);
  kit.run();
  EXPECT_FALSE(open());
}

INSTANTIATE_TEST_SUITE_P(Fields, MentionsModifierViews, ::testing::Values("many", "one"));

}  // namespace
}  // namespace korvessan::testing
