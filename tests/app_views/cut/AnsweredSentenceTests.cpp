// An answered note's sentence wraps within its row, but the change it ends
// with, a number and its unit, stays whole on one line at every width.
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// The test drives rowWidth from outside, and both the column and its rows are bound to it, so one
// loaded scene can be laid out again at each width.
const char* sentenceScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    property real rowWidth: 420
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    Column {
        width: root.rowWidth
        Repeater {
            model: sheetAnswers.rows
            AnsweredNoteRow { required property var modelData; width: root.rowWidth; answers: sheetAnswers; note: modelData }
        }
    }
}
)";

// Depth-first, so the first visible match wins. One note is set at a time, which leaves a single
// sentence to find; null means none is shown.
QQuickItem* sentenceIn(QQuickItem* at) {
  if (at->isVisible() && at->objectName() == "answeredSentence") return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = sentenceIn(c)) return found;
  return nullptr;
}

// At each width the last digit and the unit are located in the text as shown, and the places where
// the two are drawn are compared: equal y means one line.
TEST(AnsweredSentence, TheChangesNumberAndUnitStayOnOneLineAtEveryWidth) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-4", "Cut 4", 8, "sequence-1", 200)});
  // A zero, a negative with a decimal and a two-letter unit. The minus is the typographic sign,
  // not the ASCII hyphen.
  for (const std::string delta : {"0.0 s", "−1.5 s", "−6 dB"}) {
    SCOPED_TRACE(delta);
    ReviewComment n;
    n.id = "note-5";
    n.number = 5;
    n.text = "Open on the team";
    n.noteState = NoteState::answered;
    n.status = "answered";
    NoteAnswer a;
    a.cutID = "cut-4";
    a.summary = "Moved 4C T2, the team at the table, to open scene 4.";
    a.delta = delta;
    a.state = "unreviewed";
    n.answers = {a};
    film.state().setNotes({n});

    KitView view(sentenceScene, QSize(460, 400), "rooms/cut");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    // What follows the last space: "−6 dB" gives "dB", "0.0 s" gives "s". A delta without a space
    // would give the whole string, as npos + 1 is 0.
    const QString unit = QString::fromStdString(delta.substr(delta.rfind(' ') + 1));
    int wrapped = 0;
    // Steps of 3 from 240 end at 438, 67 widths in all, so line breaks fall at many different
    // words.
    for (int width = 240; width <= 440; width += 3) {
      view.set("rowWidth", width);
      view.run();
      QQuickItem* sentence = sentenceIn(view.root());
      ASSERT_TRUE(sentence);
      // A sentence cut short at its last line shows no change to keep whole.
      if (sentence->property("cut").toBool()) continue;
      const QString text = sentence->property("text").toString();
      // Counted in the QString's UTF-16 units, which text positions use, and not in the bytes of
      // the std::string, where the minus sign takes three.
      const int unitAt = int(text.size() - unit.size());
      ASSERT_TRUE(text.endsWith(unit)) << text.toStdString();
      // The summary has digits too, in "4C T2" and "scene 4", so the search runs from the end.
      // With "−1.5 s" it finds the 5, two places before the unit.
      const int numberAt = int(text.lastIndexOf(QRegularExpression(QStringLiteral("[0-9]"))));
      ASSERT_GE(numberAt, 0);
      QRectF number, last;
      QMetaObject::invokeMethod(sentence, "positionToRectangle", Q_RETURN_ARG(QRectF, number), Q_ARG(int, numberAt));
      QMetaObject::invokeMethod(sentence, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, unitAt));
      EXPECT_EQ(number.y(), last.y()) << "at " << width << ": " << text.toStdString();
      // Widths skipped above as cut short don't count here.
      if (sentence->property("lineCount").toInt() > 1) ++wrapped;
    }
    // The sentence did wrap, so the widths tried put breaks near its end.
    EXPECT_GT(wrapped, 0);
  }
}

// Null for an item that is absent or hidden alike, which the test below relies on to tell that no
// actions are offered.
QQuickItem* namedIn(QQuickItem* at, const QString& name) {
  if (at->isVisible() && at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = namedIn(c, name)) return found;
  return nullptr;
}

// While the picture is locked an answer still to look at offers no actions,
// and its row ends at its reply line and its inset, with no empty line below.
TEST(AnsweredSentence, ARowWithoutActionsEndsAtItsReplyLine) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-4", "Cut 4", 8, "sequence-1", 200)});
  ReviewComment n;
  n.id = "note-5";
  n.number = 5;
  n.text = "Open on the team";
  n.noteState = NoteState::answered;
  n.status = "answered";
  NoteAnswer a;
  a.cutID = "cut-4";
  a.summary = "Moved 4C T2, the team at the table, to open scene 4.";
  a.delta = "0.0 s";
  a.state = "unreviewed";
  n.answers = {a};
  film.state().setNotes({n});
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "locked" : "open");
    // Changed on a copy and set back whole, so the other directing fields keep their values.
    DirectingState directing = film.directing();
    directing.pictureLocked = locked;
    film.state().setDirecting(directing);
    KitView view(sentenceScene, QSize(460, 400), "rooms/cut");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    view.run();
    QQuickItem* row = namedIn(view.root(), QStringLiteral("answeredNoteRow"));
    QQuickItem* reply = namedIn(view.root(), QStringLiteral("answeredReplyLine"));
    ASSERT_TRUE(row && reply);
    // Mapped into the row's own coordinates, so it can be compared with the row's height.
    const double replyEnd = reply->mapToItem(row, QPointF(0, reply->height())).y();
    QQuickItem* actions = namedIn(view.root(), QStringLiteral("answeredActions"));
    EXPECT_EQ(actions != nullptr, !locked);
    // The lowest part shown sets the row's height, with 13 below it: a reply line ending at 80
    // makes a locked row 93 high.
    if (actions)
      EXPECT_DOUBLE_EQ(row->height(), actions->mapToItem(row, QPointF(0, actions->height())).y() + 13);
    else
      EXPECT_DOUBLE_EQ(row->height(), replyEnd + 13) << "an empty line stands under the reply line";
  }
}

}  // namespace
}  // namespace korvessan::testing
