// The reel of changes' dock: Accept and the end card's "Back to notes" show
// their titles alone (Ctrl+Return presses them without a hint on them), and
// the end card's words keep their least gap before its buttons.
#include "app/models/FilmModel.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace korvessan::testing {
namespace {

// The reel of changes in a film window, on the film the case sets.
constexpr const char* reelScene = R"(
import QtQuick
import Korvessan
import Korvessan.Shell
import Korvessan.Changes
Item {
    id: root
    property var film: null
    FilmWindowView { id: window; film: root.film }
    Loader {
        width: 1200
        height: 700
        active: root.film !== null
        sourceComponent: PlayChangesView { view: window }
    }
}
)";

// Walks the tree depth first, parent before children, and appends each visible item whose class
// name starts with the given type. The match is on a prefix because QML can add a generated suffix
// to a component's class name. A hidden item ends the walk for its whole subtree, so its
// descendants are not reported either. The list is never emptied here, and the start item must not
// be null.
void reelTypesIn(QQuickItem* at, const char* type, std::vector<QQuickItem*>& out) {
  if (!at->isVisible()) return;
  if (QString::fromLatin1(at->metaObject()->className()).startsWith(QLatin1String(type))) out.push_back(at);
  for (auto* c : at->childItems()) reelTypesIn(c, type, out);
}

TEST(ReelDock, AcceptAndTheEndCardsWayBackCarryNoKeyHintAndTheWordsKeepTheirGap) {
  registerApplicationViews();
  auto film = ChangesFixtures::playing();
  KitView view(reelScene, QSize(1200, 700), QStringLiteral("rooms/changes"));
  // The scene's Loader stays inactive while film is null, so the reel is built only from here on.
  // The view is handed a bare pointer; film is declared before view and so is destroyed after it.
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* accept = nullptr;
  // The button is looked up again on each pass, since it may not exist yet, and a width above zero
  // shows that it has been laid out.
  ASSERT_TRUE(view.runUntil([&] {
    accept = qobject_cast<QQuickItem*>(view.object("acceptButton"));
    return accept && accept->isVisible() && accept->width() > 0;
  }));
  std::vector<QQuickItem*> hints;
  reelTypesIn(accept, "KeyHint", hints);
  EXPECT_TRUE(hints.empty()) << "Accept carries a key hint";

  // Ending the playing of changes is what brings up the end card, so its button is waited for
  // afresh.
  film->changes().setPlayingChanges(false);
  QQuickItem* back = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    back = qobject_cast<QQuickItem*>(view.object("endBackToNotes"));
    return back && back->isVisible() && back->width() > 0;
  }));
  // reelTypesIn appends, so without this a hint found in Accept would be counted against this
  // button too.
  hints.clear();
  reelTypesIn(back, "KeyHint", hints);
  EXPECT_TRUE(hints.empty()) << "the end card's Back to notes carries a key hint";
  auto* words = qobject_cast<QQuickItem*>(view.object("endCardText"));
  auto* again = qobject_cast<QQuickItem*>(view.object("playAgain"));
  ASSERT_TRUE(words && again);
  // Both edges are taken in scene coordinates because the two items may have different parents.
  // With the words ending at 600, the button has to start at 627.5 or later: 28 points of gap,
  // less half a point for rounding.
  EXPECT_LE(words->mapToScene(QPointF(words->width(), 0)).x() + 28, again->mapToScene(QPointF(0, 0)).x() + 0.5);
}

// Play and pause draw their symbol at 16 points, Reply its arrow at 10; the
// kit's buttons otherwise at 12.
TEST(ReelDock, PlayAndReplyDrawTheirSymbolsAtTheirOwnSizes) {
  registerApplicationViews();
  auto film = ChangesFixtures::playing();
  KitView view(reelScene, QSize(1200, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* reply = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    reply = qobject_cast<QQuickItem*>(view.object("replyButton"));
    return reply && reply->isVisible() && reply->width() > 0;
  }));
  // Gives the size of the first visible icon in the button. A missing button or one without an
  // icon gives 0, which matches none of the expected sizes, so the case fails instead of reading a
  // null item.
  const auto iconPixels = [&](const char* name) {
    auto* button = qobject_cast<QQuickItem*>(view.object(name));
    std::vector<QQuickItem*> icons;
    if (button) reelTypesIn(button, "KitIcon", icons);
    return icons.empty() ? 0.0 : icons.front()->property("pixels").toDouble();
  };
  EXPECT_EQ(iconPixels("playPause"), 16);
  EXPECT_EQ(iconPixels("replyButton"), 10);
  EXPECT_EQ(iconPixels("previousChange"), 12);
}

TEST(ReelDock, ALongSentenceEndsInAnEllipsisOnItsOneLineBeforeTheDots) {
  registerApplicationViews();
  auto film = ChangesFixtures::playing();
  auto notes = film->notes();
  // Every answer gets the long summary, so the sentence is too long whichever change the reel
  // shows first.
  for (auto& note : notes)
    if (note.answers)
      for (auto& answer : *note.answers)
        answer.summary =
            "Reframed to a third of the frame on Mara, the sky kept, the long walk along the harbour wall "
            "at dusk held to the end, and the cut to the ridge moved later by a second";
  film->state().setNotes(std::move(notes));
  KitView view(reelScene, QSize(1200, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* sentence = nullptr;
  QQuickItem* dots = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    sentence = qobject_cast<QQuickItem*>(view.object("reelSentence"));
    dots = qobject_cast<QQuickItem*>(view.object("reelDots"));
    return sentence && dots && sentence->isVisible() && sentence->width() > 0;
  }));
  // Having a width doesn't yet mean the text has been shortened, so the cut is waited for
  // separately before the text and edges are read.
  ASSERT_TRUE(view.runUntil([&] { return sentence->property("cut").toBool(); }))
      << "the sentence isn't cut short with an ellipsis";
  // The plain text has to open with the change's place and run on into the summary set above,
  // which shows that the shortening takes nothing from the front.
  EXPECT_TRUE(sentence->property("plainText").toString().startsWith(QStringLiteral("The ridge. Reframed")));
  EXPECT_EQ(sentence->property("lineCount").toInt(), 1);
  EXPECT_LE(sentence->mapToScene(QPointF(sentence->width(), 0)).x() + 28, dots->mapToScene(QPointF(0, 0)).x() + 0.5);
}

}  // namespace
}  // namespace korvessan::testing
