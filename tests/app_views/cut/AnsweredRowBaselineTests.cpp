// An answered row's head as drawn: the done mark stands on the words' first
// baseline, whether it is the 12-point "Accepted" or the 20-point chip. The
// words' baseline is where their document draws the first line, which their
// 18.85-point line height sets lower than the font's ascent.
#include "app/models/FilmModel.hpp"
#include "app/models/SubModels.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

QQuickItem* headPart(QQuickItem* at, const QString& name) {
  if (at->objectName() == name && at->isVisible()) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = headPart(c, name)) return found;
  return nullptr;
}

double baseline(QQuickItem* item, QQuickItem* in) {
  return item->mapToItem(in, QPointF(0, item->baselineOffset())).y();
}

// The first line's baseline as the words' document draws it.
double drawnBaseline(QQuickItem* words, QQuickItem* in) {
  auto* document = words->property("textDocument").value<QQuickTextDocument*>();
  const QTextBlock first = document->textDocument()->firstBlock();
  const QTextLayout* layout = first.layout();
  if (!layout || layout->lineCount() == 0) {
    ADD_FAILURE() << "the words are not laid out";
    return 0;
  }
  const QTextLine line = layout->lineAt(0);
  const double y = words->property("topPadding").toDouble() + layout->position().y() + line.y() + line.ascent();
  return words->mapToItem(in, QPointF(0, y)).y();
}

TEST(AnsweredRowBaseline, TheDoneMarkStandsOnTheWordsFirstBaseline) {
  registerApplicationViews();
  struct Case {
    const char* state;
    const char* mark;
  };
  for (const Case& c : {Case{"accepted", "statusText"}, Case{"reopened", "reopenedChip"}}) {
    SCOPED_TRACE(c.state);
    FilmModel film;
    film.state().setCuts({ReviewCut("cut-4", "Cut 4", 8, "sequence-1", 200)});
    ReviewComment n;
    n.id = "note-5";
    n.number = 5;
    n.text = "Open on the team";
    n.noteState = std::string(c.state) == "accepted" ? NoteState::accepted : NoteState::reopened;
    n.status = c.state;
    NoteAnswer a;
    a.cutID = "cut-4";
    a.summary = "Moved 4C T2 to open scene 4.";
    a.state = c.state;
    n.answers = {a};
    film.state().setNotes({n});
    film.changes().setShowAllAnswers(true);

    KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    AnsweredNoteRow {
        objectName: "row"
        width: 380
        answers: sheetAnswers
        note: sheetAnswers.rows.length > 0 ? sheetAnswers.rows[0] : ({})
    }
}
)",
                 QSize(400, 200), "rooms/cut");
    ASSERT_TRUE(view.root());
    view.set("film", QVariant::fromValue<QObject*>(&film));
    (void)view.window().grabWindow();
    QQuickItem* row = headPart(view.root(), "row");
    ASSERT_TRUE(row);
    QQuickItem* words = headPart(row, "answeredWords");
    QQuickItem* mark = headPart(row, c.mark);
    ASSERT_TRUE(words && mark);
    EXPECT_NEAR(baseline(mark, row), drawnBaseline(words, row), 0.01);
  }
}

}  // namespace
}  // namespace korvessan::testing
