// A version's card keeps its label row on one line: a long description ends
// in an ellipsis before the editor's pick and the change's length, which
// stand whole and apart.
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing {
namespace {

QQuickItem* cardPart(QQuickItem* at, const QString& name) {
  if (at->isVisible() && at->objectName() == name) return at;
  for (auto* c : at->childItems())
    if (QQuickItem* found = cardPart(c, name)) return found;
  return nullptr;
}

TEST(ABCardLabels, ALongDescriptionEndsBeforeThePickAndTheLength) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  auto notes = film->notes();
  for (auto& note : notes)
    if (note.id == "note-2" && note.answers)
      for (auto& answer : *note.answers)
        if (answer.options)
          for (auto& option : *answer.options)
            option.summary = "The window, then back to her face, then the long walk along the harbour wall at dusk";
  film->state().setNotes(std::move(notes));
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Changes
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: ABStage { stage: StageView { film: root.film; mode: "options"; noteID: "note-2" } }
    }
}
)",
               QSize(1000, 560), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* chip = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    chip = cardPart(view.root(), QStringLiteral("preferredChip"));
    return chip && chip->width() > 0;
  }));
  QQuickItem* card = chip;
  while (card && !card->objectName().startsWith(QStringLiteral("abCard"))) card = card->parentItem();
  ASSERT_TRUE(card);
  QQuickItem* delta = cardPart(card, QStringLiteral("abDelta"));
  QQuickItem* detail = cardPart(card, QStringLiteral("abDetail"));
  ASSERT_TRUE(delta && detail);
  EXPECT_TRUE(detail->property("truncated").toBool()) << "the description isn't cut short";
  EXPECT_LE(detail->mapToScene(QPointF(detail->width(), 0)).x(), chip->mapToScene(QPointF(0, 0)).x());
  EXPECT_LE(chip->mapToScene(QPointF(chip->width(), 0)).x() + 8, delta->mapToScene(QPointF(0, 0)).x() + 0.5)
      << "the pick runs into the change's length";
}

}  // namespace
}  // namespace korvessan::testing
