// A version's card keeps its label row on one line: a long description ends
// in an ellipsis before the editor's pick and the change's length, which
// stand whole and apart.
#include "app/models/CutProjects.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/MadeModel.hpp"
#include "app/models/SubModels.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app_views/KitViewHarness.hpp"

#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace korvessan::testing {
namespace {

// The A/B stage of note 2's options, on the film the case sets.
// Note 2's options as the options stage shows them, once a film is set.
constexpr const char* optionsStageScene = R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: OptionsStage { film: root.film; noteID: "note-2" }
    }
}
)";

constexpr const char* abStageScene = R"(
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
)";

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
  KitView view(abStageScene, QSize(1000, 560), QStringLiteral("rooms/changes"));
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

// Puts the preview's table of revisions back however the test ends.
struct PreviewRevisionsKept {
  ~PreviewRevisionsKept() { CutProjects::preview().clear(); }
};

TEST(ABCardLabels, TheMadeTagEndsTheRowAfterTheLengthAndTakesItsOwnClick) {
  registerApplicationViews();
  PreviewRevisionsKept kept;
  auto film = ChangesFixtures::options();
  // Option A's own version holds a made piece of note 2.
  auto notes = film->notes();
  for (auto& note : notes)
    if (note.id == "note-2" && note.answers)
      for (auto& answer : *note.answers)
        if (answer.options)
          for (auto& option : *answer.options)
            if (option.label == "A") option.revision = 901;
  film->state().setNotes(std::move(notes));
  Project version("Option A");
  version.editRevision = 901;
  Sequence sequence;
  sequence.id = "sequence-a";
  Clip clip;
  clip.id = "clip-made";
  clip.assetID = "made-hold";
  sequence.clips.push_back(clip);
  version.sequences.push_back(sequence);
  CutProjects::preview()[901] = version;
  MadeRecord record;
  record.assetID = "made-hold";
  record.noteID = "note-2";
  record.service = "openrouter";
  record.versionName = "Lyria 3 Clip";
  film->made().setRecords({record});
  KitView view(abStageScene, QSize(1000, 560), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* card = nullptr;
  QQuickItem* chip = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardA")));
    chip = card ? cardPart(card, QStringLiteral("madeChip")) : nullptr;
    return chip && chip->width() > 0;
  }));
  QQuickItem* delta = cardPart(card, QStringLiteral("abDelta"));
  QQuickItem* detail = cardPart(card, QStringLiteral("abDetail"));
  ASSERT_TRUE(delta && detail);
  const auto left = [](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).x(); };
  const auto right = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width(), 0)).x(); };
  EXPECT_GE(left(chip) + 0.5, right(delta) + 8) << "the made tag stands before the change's length";
  // Inside the card's 8 and the row's 4.
  EXPECT_NEAR(right(chip), right(card) - 12, 0.5);
  // At least 4 points of space, with the row's 8 either side, before the row's end.
  EXPECT_LE(right(detail) + 20, left(delta) + 0.5);

  // A click on the tag opens where the piece came from; it doesn't choose
  // the side. A click anywhere else on the card does.
  EXPECT_EQ(film->changes().optionFocus(), std::optional<int>(1));
  view.click(chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)));
  EXPECT_EQ(film->made().provenanceID(), std::optional<std::string>("option:made-hold"));
  EXPECT_EQ(film->changes().optionFocus(), std::optional<int>(1));
  view.click(chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)));
  EXPECT_EQ(film->made().provenanceID(), std::nullopt);
  for (const char* part : {"abTitle", "abDelta", "abPicture"}) {
    SCOPED_TRACE(part);
    film->changes().setOptionFocus(1);
    QQuickItem* at = cardPart(card, QString::fromLatin1(part));
    ASSERT_TRUE(at);
    view.click(at->mapToScene(QPointF(at->width() / 2, at->height() / 2)));
    EXPECT_EQ(film->changes().optionFocus(), std::optional<int>(0));
  }
}

// In a preview both sides are painted, side B at 0.7 of side A's saturation
// and 0.06 darker: every pixel of B is A's with its colour spread narrowed
// and its grey lowered, not A's under a lighter veil.
TEST(ABCardLabels, SideBsPaintingIsPalerAndDarkerThanSideAs) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  KitView view(abStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* a = nullptr;
  QQuickItem* b = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    auto* cardA = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardA")));
    auto* cardB = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardB")));
    a = cardA ? cardPart(cardA, QStringLiteral("abPicture")) : nullptr;
    b = cardB ? cardPart(cardB, QStringLiteral("abPicture")) : nullptr;
    return a && b && a->width() > 100 && a->width() == b->width();
  }));
  view.run();
  const QImage shot = view.window().grabWindow();
  ASSERT_FALSE(shot.isNull());
  const double ratio = shot.devicePixelRatio();
  auto pixel = [&](QQuickItem* picture, double fx, double fy) {
    const QPointF at = picture->mapToScene(QPointF(picture->width() * fx, picture->height() * fy)) * ratio;
    return shot.pixelColor(at.toPoint());
  };
  auto grey = [](const QColor& c) { return (11.0 * c.red() + 16.0 * c.green() + 5.0 * c.blue()) / 32; };
  auto spread = [](const QColor& c) {
    return double(std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}));
  };
  int compared = 0;
  for (double fx = 0.3; fx < 0.95; fx += 0.08)
    for (double fy = 0.2; fy < 0.95; fy += 0.08) {
      const QColor pa = pixel(a, fx, fy), pb = pixel(b, fx, fy);
      // Where no channel of A's would be clamped at black.
      if (std::min({pa.red(), pa.green(), pa.blue()}) < 24) continue;
      SCOPED_TRACE(QStringLiteral("at %1, %2: A %3 B %4").arg(fx).arg(fy).arg(pa.name(), pb.name()).toStdString());
      EXPECT_NEAR(spread(pb), 0.7 * spread(pa), 3);
      EXPECT_NEAR(grey(pb), grey(pa) - 0.06 * 255, 3);
      ++compared;
    }
  EXPECT_GT(compared, 10);
  // Where A is near black, B is no lighter.
  int dark = 0;
  for (double fx = 0.3; fx < 0.95; fx += 0.04)
    for (double fy = 0.2; fy < 0.95; fy += 0.04) {
      const QColor pa = pixel(a, fx, fy), pb = pixel(b, fx, fy);
      if (std::max({pa.red(), pa.green(), pa.blue()}) > 12) continue;
      EXPECT_LE(std::max({pb.red(), pb.green(), pb.blue()}), std::max({pa.red(), pa.green(), pa.blue()}) + 1)
          << "A " << pa.name().toStdString() << " B " << pb.name().toStdString();
      ++dark;
    }
  EXPECT_GT(dark, 0);
}

// The label rows of the two cards stand on one line although only one
// carries the editor's pick; and with nothing at the row's end, a long
// description still ends the spacing and the 4 points of space before it.
TEST(ABCardLabels, BothTitlesStandOnOneLineAndADescriptionKeepsTheSpaceBeforeTheEnd) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  auto notes = film->notes();
  for (auto& note : notes)
    if (note.id == "note-2" && note.answers)
      for (auto& answer : *note.answers)
        if (answer.options)
          for (auto& option : *answer.options)
            if (option.label == "A") {
              option.summary = "The window, then back to her face, then the long walk along the harbour wall at dusk";
              option.delta.reset();
            }
  film->state().setNotes(std::move(notes));
  KitView view(abStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* cardA = nullptr;
  QQuickItem* cardB = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    cardA = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardA")));
    cardB = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardB")));
    auto* chip = cardB ? cardPart(cardB, QStringLiteral("preferredChip")) : nullptr;
    return cardA && chip && chip->width() > 0;
  }));
  ASSERT_FALSE(cardPart(cardA, QStringLiteral("preferredChip")));
  ASSERT_FALSE(cardPart(cardA, QStringLiteral("abDelta")));
  QQuickItem* titleA = cardPart(cardA, QStringLiteral("abTitle"));
  QQuickItem* titleB = cardPart(cardB, QStringLiteral("abTitle"));
  QQuickItem* detail = cardPart(cardA, QStringLiteral("abDetail"));
  ASSERT_TRUE(titleA && titleB && detail);
  const auto middle = [](QQuickItem* i) { return i->mapToScene(QPointF(0, i->height() / 2)).y(); };
  EXPECT_NEAR(middle(titleA), middle(titleB), 0.5);
  ASSERT_TRUE(detail->property("truncated").toBool());
  // The card's 8, the row's 4, then the spacing of 8 and the space of 4.
  EXPECT_NEAR(detail->mapToScene(QPointF(detail->width(), 0)).x(),
              cardA->mapToScene(QPointF(cardA->width(), 0)).x() - 8 - 4 - 8 - 4, 0.5);
}

TEST(ABCardLabels, TheCardsSitInTheirPaddingAndTheLinkIsAButton) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  KitView view(abStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* cards = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    cards = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCards")));
    return cards && cards->height() > 0;
  }));
  // Centred between 24 points above and 10 below.
  const double above = cards->y() - 24;
  const double below = cards->parentItem()->height() - 10 - (cards->y() + cards->height());
  EXPECT_GT(above, 0);
  EXPECT_NEAR(above, below, 0.5);

  auto* stage = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abStage")));
  auto* play = qobject_cast<QQuickItem*>(view.object(QStringLiteral("playBoth")));
  auto* link = qobject_cast<QQuickItem*>(view.object(QStringLiteral("syncButton")));
  ASSERT_TRUE(stage && play && link);
  QObject* playback = stage->property("playback").value<QObject*>();
  ASSERT_TRUE(playback);
  const bool synced = playback->property("synced").toBool();
  play->forceActiveFocus(Qt::TabFocusReason);
  for (int i = 0; i < 6 && !link->hasActiveFocus(); ++i) view.key(Qt::Key_Tab);
  ASSERT_TRUE(link->hasActiveFocus()) << "Tab never reaches the link";
  view.key(Qt::Key_Space);
  EXPECT_NE(playback->property("synced").toBool(), synced);
  view.key(Qt::Key_Return);
  EXPECT_EQ(playback->property("synced").toBool(), synced);
}

TEST(ABCardLabels, TheTransportsPartsStandTwelvePointsApartAtTheirOwnSizes) {
  registerApplicationViews();
  for (const double at : {48.0, 3725.0}) {
    SCOPED_TRACE(at);
    auto film = ChangesFixtures::options();
    // Past an hour the time reads longer.
    film->playback().setPosition(at);
    KitView view(abStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* strip = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      strip = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abStrip")));
      return strip && strip->width() > 0;
    }));
    auto* play = qobject_cast<QQuickItem*>(view.object(QStringLiteral("playBoth")));
    auto* time = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abTime")));
    auto* link = qobject_cast<QQuickItem*>(view.object(QStringLiteral("syncButton")));
    ASSERT_TRUE(play && time && link);
    const auto left = [](QQuickItem* i) { return i->mapToScene(QPointF(0, 0)).x(); };
    const auto right = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width(), 0)).x(); };
    std::vector<QQuickItem*> shown;
    for (QQuickItem* part : time->childItems())
      if (part->isVisible()) shown.push_back(part);
    ASSERT_EQ(shown.size(), 1u);
    // The time's words reach no further than its place, whatever they read.
    EXPECT_LE(right(shown.front()), right(time) + 0.5);
    EXPECT_NEAR(left(time), right(play) + 12, 0.5);
    EXPECT_NEAR(left(strip), right(time) + 12, 0.5);
    EXPECT_NEAR(left(link), right(strip) + 12, 0.5);
    EXPECT_NEAR(right(link), 1000 - 24, 0.5);
    // The link as wide as its symbol and word.
    auto* words = qobject_cast<QQuickItem*>(view.object(QStringLiteral("syncRow")));
    ASSERT_TRUE(words);
    EXPECT_NEAR(link->width(), words->width(), 0.5);
  }
}

TEST(ABCardLabels, TheOptionsQuoteNamesTheNoteInMediumType) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  KitView view(optionsStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* quote = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    quote = qobject_cast<QQuickItem*>(view.object(QStringLiteral("optionsQuote")));
    return quote && quote->property("plainText").toString().startsWith(QStringLiteral("Note 2"));
  }));
  auto* document = quote->property("textDocument").value<QQuickTextDocument*>();
  ASSERT_TRUE(document);
  std::vector<std::pair<QString, int>> runs;
  for (QTextBlock block = document->textDocument()->begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it)
      runs.emplace_back(it.fragment().text(), it.fragment().charFormat().font().weight());
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0].first, QStringLiteral("Note 2 \u00B7 Feeling."));
  EXPECT_EQ(runs[0].second, QFont::Medium);
  EXPECT_EQ(runs[1].second, QFont::Normal);
}

// An answer with a single option still opens its comparison: one card and
// one button to use it, beside "Neither, reply".
TEST(ABCardLabels, AnAnswerWithOneOptionShowsItsOneSide) {
  registerApplicationViews();
  auto film = ChangesFixtures::options();
  auto notes = film->notes();
  for (auto& note : notes)
    if (note.id == "note-2" && note.answers)
      for (auto& answer : *note.answers)
        if (answer.options && answer.options->size() > 1) answer.options->resize(1);
  film->state().setNotes(std::move(notes));
  KitView view(optionsStageScene, QSize(1000, 700), QStringLiteral("rooms/changes"));
  view.set("film", QVariant::fromValue<QObject*>(film.get()));
  QQuickItem* card = nullptr;
  ASSERT_TRUE(view.runUntil([&] {
    card = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardA")));
    return card && card->width() > 0;
  }));
  EXPECT_FALSE(view.object(QStringLiteral("abCardB")));
  EXPECT_TRUE(view.object(QStringLiteral("useOptionA")));
  EXPECT_FALSE(view.object(QStringLiteral("useOptionB")));
  EXPECT_TRUE(view.object(QStringLiteral("neitherReply")));
  // Its card inside the stage's padding.
  EXPECT_GE(card->mapToScene(QPointF(0, 0)).x(), 24 - 0.5);
  EXPECT_LE(card->mapToScene(QPointF(card->width(), 0)).x(), 1000 - 24 + 0.5);
}

// The first kept cut against nothing before it: side A has none to play,
// the foot names what it compares, and Done or Escape ends the
// comparison while the cut looked at stays chosen.
TEST(ABCardLabels, ComparingTheFirstCutHasNoSideBeforeItAndDoneOrEscapeEndsIt) {
  registerApplicationViews();
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Escape" : "Done");
    auto film = ChangesFixtures::options();
    // The film's first kept cut.
    film->changes().setHistoryCutID(std::string("cut-2"));
    while (const auto before = film->history().cutBefore(film->history().historyCut()))
      film->changes().setHistoryCutID(before->id);
    const ReviewCut first = *film->history().historyCut();
    film->changes().setComparingCuts(true);
    KitView view(R"(
import QtQuick
import Korvessan
Item {
    id: root
    property var film: null
    Loader {
        anchors.fill: parent
        active: root.film !== null
        sourceComponent: CompareCutsStage { film: root.film }
    }
}
)",
                 QSize(1000, 700), QStringLiteral("rooms/changes"));
    view.set("film", QVariant::fromValue<QObject*>(film.get()));
    QQuickItem* cardA = nullptr;
    ASSERT_TRUE(view.runUntil([&] {
      cardA = qobject_cast<QQuickItem*>(view.object(QStringLiteral("abCardA")));
      return cardA && cardA->width() > 0;
    }));
    // A preview paints both pictures; the sentence stands in for A's elsewhere.
    EXPECT_TRUE(cardPart(cardA, QStringLiteral("abArt")));
    EXPECT_FALSE(cardPart(cardA, QStringLiteral("abUnavailable")));
    const QVariantList sides = view.object(QStringLiteral("abStage"))->property("sides").toList();
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0].toMap().value("unavailable").toString(), QStringLiteral("There\u2019s no cut before this one."));
    EXPECT_EQ(cardPart(cardA, QStringLiteral("abTitle"))->property("text").toString(), QStringLiteral("\u2014"));
    EXPECT_EQ(view.get(QStringLiteral("compareFoot"), "text").toString(),
              QStringLiteral("Comparing the cut before and ") + QString::fromStdString(first.name) +
                  QStringLiteral(". One playhead drives both; press 1 or 2 to switch the sound."));
    EXPECT_EQ(view.get(QStringLiteral("abCards"), "title").toString(),
              QStringLiteral("Compare  and ") + QString::fromStdString(first.name));
    if (escape) {
      // The stage's own cancel key, wherever the focus in it stands.
      qobject_cast<QQuickItem*>(view.object(QStringLiteral("compareCutsStage")))->forceActiveFocus();
      view.key(Qt::Key_Escape);
    } else
      view.click(view.centre(QStringLiteral("compareDone")));
    EXPECT_FALSE(film->changes().comparingCuts());
    EXPECT_EQ(film->changes().historyCutID(), std::optional<std::string>(first.id));
  }
}

}  // namespace
}  // namespace korvessan::testing
