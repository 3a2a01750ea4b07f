// An answered note's row carries the "Made" tag of the made piece answering
// it, under its sentence; a click opens that piece's card, keyed apart from
// the same piece's tag on an option.
#include "app/models/FilmModel.hpp"
#include "app/models/MadeModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/rooms/cut/AnsweredRows.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

// Fills a film model in memory with three answered notes and two made records, then checks the
// pairing of note and piece twice: in the facts worked out from the model, and in the rows drawn
// from it. The one chip that shows is then clicked and keyed, and each press is checked against
// the provenance ID held by the film's made model, the state that says which card is open.
const char* rowsScene = R"(
import QtQuick
import Korvessan
import Korvessan.Notes
Item {
    id: root
    property var film: null
    SheetAnswersModel { id: sheetAnswers; film: root.film }
    Column {
        width: 420
        Repeater {
            model: sheetAnswers.rows
            AnsweredNoteRow { required property var modelData; width: 420; answers: sheetAnswers; note: modelData }
        }
    }
}
)";

// The notes differ only in id and number and share the same answer in cut-3, so any difference
// between their rows comes from the made records.
ReviewComment answered(const std::string& id, int64_t number) {
  ReviewComment n;
  n.id = id;
  n.number = number;
  n.text = "Give it a score";
  n.noteState = NoteState::answered;
  n.status = "answered";
  NoteAnswer a;
  a.cutID = "cut-3";
  a.summary = "Laid a piano bed under it";
  a.state = "unreviewed";
  n.answers = {a};
  return n;
}

// Passing nullopt leaves the record without a turnover; a value names the one the piece came from,
// which is what sets note-6 apart from note-4.
MadeRecord madeFor(const std::string& noteID, const std::string& assetID, std::optional<std::string> turnover) {
  MadeRecord r;
  r.assetID = assetID;
  r.noteID = noteID;
  r.turnoverID = std::move(turnover);
  r.service = "openrouter";
  r.versionName = "Lyria 3 Clip";
  return r;
}

// Collects visible chips only, in tree order. A row that holds a hidden chip therefore counts as
// having none.
std::vector<QQuickItem*> chips(QQuickItem* item) {
  std::vector<QQuickItem*> out;
  std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
    if (!at->isVisible()) return;
    if (at->objectName() == "madeChip") out.push_back(at);
    for (auto* c : at->childItems()) walk(c);
  };
  walk(item);
  return out;
}

TEST(AnsweredMadeChip, OnlyTheRowAMadePieceAnswersCarriesItAndAClickOpensItsCard) {
  registerApplicationViews();
  FilmModel film;
  film.state().setCuts({ReviewCut("cut-3", "Cut 3", 8, "sequence-1", 200)});
  Turnover made3;
  made3.id = "turnover-3";
  // Links the turnover to the cut the answers name, giving a record's own turnover something to be
  // compared with.
  made3.resultCutID = "cut-3";
  film.state().setTurnovers({made3});
  film.state().setNotes({answered("note-4", 4), answered("note-5", 5), answered("note-6", 6)});
  // note-6's piece came from another turnover than the one that made Cut 3.
  film.made().setRecords({madeFor("note-4", "made-piano", std::nullopt),
                          madeFor("note-6", "made-other", std::string("turnover-elsewhere"))});
  // Asks the model without a view. Note-4's record names no turnover and still matches, note-5 has
  // no record, and note-6's names a different turnover, so the last two give an empty ID. The
  // lookup is dereferenced unchecked: pass only ids set above.
  const auto facts = [&](const char* id) { return answeredRowFacts(film, *film.queries().note(id)).madeAssetID; };
  EXPECT_EQ(facts("note-4"), "made-piano");
  EXPECT_EQ(facts("note-5"), "");
  EXPECT_EQ(facts("note-6"), "");

  KitView view(rowsScene, QSize(440, 900), "rooms/cut");
  ASSERT_TRUE(view.root());
  view.set("film", QVariant::fromValue<QObject*>(&film));
  const auto shown = chips(view.root());
  // Must stop the test on failure, because front() on an empty vector is undefined.
  ASSERT_EQ(shown.size(), 1u);
  QQuickItem* chip = shown.front();
  EXPECT_EQ(chip->property("place").toString(), "answer");
  EXPECT_EQ(chip->property("assetID").toString(), "made-piano");
  // The help names the record's version, not its service.
  EXPECT_EQ(chip->property("help").toString(), "Made with Lyria 3 Clip. Where it came from");
  EXPECT_FALSE(chip->property("open").toBool());

  view.click(chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)));
  // The ID joins the chip's place and its asset: "answer" and "made-piano" give
  // "answer:made-piano". An absent ID reads as empty and fails the comparison.
  EXPECT_EQ(film.made().provenanceID().value_or(""), "answer:made-piano");
  EXPECT_TRUE(chip->property("open").toBool());
  view.click(chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)));
  // The same click closes the card again, and the key presses below rely on starting from closed.
  EXPECT_FALSE(film.made().provenanceID().has_value());

  // A button to the keyboard too: its ring shows, Space opens, Return closes.
  view.window().requestActivate();
  chip->forceActiveFocus();
  ASSERT_TRUE(chip->hasActiveFocus());
  EXPECT_TRUE(chip->property("tabStop").toBool());
  // Starts false, so a chip with no focus ring child fails as surely as one whose ring is hidden.
  bool ring = false;
  for (QQuickItem* child : chip->childItems())
    if (child->objectName() == "focusRing") ring = child->isVisible();
  EXPECT_TRUE(ring);
  view.key(Qt::Key_Space);
  EXPECT_EQ(film.made().provenanceID().value_or(""), "answer:made-piano");
  view.key(Qt::Key_Return);
  EXPECT_FALSE(film.made().provenanceID().has_value());
}

}  // namespace
}  // namespace korvessan::testing
