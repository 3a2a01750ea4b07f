// The kit's text pieces on the lines a view asks for: a line height, a
// web-style line, spacing between lines, and a cap that ends the last line in
// an ellipsis, read from the item tree as laid out.
#include "app_views/KitViewHarness.hpp"

#include <QFontMetricsF>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvessan::testing;

namespace {

// Every text 200 wide with words enough for several lines at 13.
const char* linesView = R"(
import QtQuick
import Korvessan.Kit
Item {
    readonly property string words: "The ferry leaves at night and the town watches it go, every light on the water one more than the last, until the harbour is dark again."
    Column {
        width: 200
        Text { objectName: "plain"; width: 200; text: parent.parent.words; wrapMode: Text.Wrap; font: Gate.font.body }
        GateText { objectName: "own"; width: 200; text: parent.parent.words; wrapMode: Text.Wrap; font: Gate.font.body }
        GateText { objectName: "height"; width: 200; text: parent.parent.words; wrapMode: Text.Wrap; font: Gate.font.body; lineHeight: 18.85 }
        GateText { objectName: "spacing"; width: 200; text: parent.parent.words; wrapMode: Text.Wrap; font: Gate.font.body; lineSpacing: 2.7 }
        GateText { objectName: "webLines"; width: 200; text: parent.parent.words; wrapMode: Text.Wrap; font: Gate.font.body; leading: 3.38 }
        GateText { objectName: "capped"; width: 200; text: parent.parent.words; font: Gate.font.body; lineHeight: 18.2; lineCap: 2 }
        GateText { objectName: "short"; width: 200; text: "A ferry."; font: Gate.font.body; lineCap: 3 }
        TextEdit { objectName: "plainEdit"; width: 200; text: parent.parent.words; wrapMode: TextEdit.Wrap; font: Gate.font.body }
        GateTextArea { objectName: "area"; width: 222; text: parent.parent.words; minHeight: 0 }
        GateTextArea { objectName: "areaHeight"; width: 222; text: parent.parent.words; lineHeight: 18.85; minHeight: 0 }
        TextRunLine { objectName: "runLine"; size: 12; lineHeight: 17.4; runs: [{text: "Stopped ", color: "white", weight: 600}, {text: "in the second pass", color: "grey"}] }
        TextRunLine {
            objectName: "cutLine"; size: 12; elideWidth: 120
            runs: [{text: "Stopped ", color: "white", weight: 600}, {text: "in the second pass of three", color: "grey"}, {text: " today", color: "grey"}]
        }
    }
    TextEdit {
        id: cappedEdit
        objectName: "cappedEdit"
        y: 900; width: 200
        readOnly: true
        text: parent.words
        wrapMode: TextEdit.Wrap
        font: Gate.font.body
        TextLines { objectName: "editLines"; textDocument: cappedEdit.textDocument; lineHeight: 18.85; lineCap: 3 }
    }
}
)";

double perLine(QObject* text) {
  const int lines = text->property("lineCount").toInt();
  const char* height = text->inherits("QQuickTextEdit") ? "contentHeight" : "implicitHeight";
  return lines > 0 ? text->property(height).toDouble() / lines : 0;
}

TEST(KitTextLines, EachTextPieceTakesItsLinesAsAsked) {
  KitView view(linesView, QSize(600, 1100));
  const double natural = perLine(view.object("plain"));
  const double naturalEdit = perLine(view.object("plainEdit"));
  ASSERT_GT(natural, 10);
  ASSERT_GT(naturalEdit, 10);
  ASSERT_GE(view.get("plain", "lineCount").toInt(), 3);
  struct Case {
    const char* name;
    double perLine;      // points from one line to the next
    double underLast;    // what the last line has less under it
    double padding = 0;  // a field's own, above and below its lines
  };
  const std::vector<Case> cases = {
      {"own", natural, 0},                 // left alone: the font's own lines
      {"height", 18.85, 0},                // a line height
      {"spacing", natural + 2.7, 2.7},     // spacing between the font's own lines
      {"webLines", natural + 3.38, 0},     // a web-style line: half the spacing above, half below
      {"capped", 18.2, 0},                 // a cap keeps the line height
      {"plainEdit", naturalEdit, 0},       // the reference for the fields
      {"editor", naturalEdit + 2, 2, 18},  // the text area's own 2 points between lines
      {"areaEditor", 18.85, 0, 18},        // or the line height it is given
      {"cappedEdit", 18.85, 0},            // a read-only view's lines
  };
  auto* area = view.object("area");
  auto* areaHeight = view.object("areaHeight");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QObject* text = std::string(c.name) == "editor"       ? area->findChild<QObject*>("editor")
                    : std::string(c.name) == "areaEditor" ? areaHeight->findChild<QObject*>("editor")
                                                          : view.object(c.name);
    ASSERT_TRUE(text);
    const int lines = text->property("lineCount").toInt();
    EXPECT_GE(lines, 2);
    const double laid = qobject_cast<QQuickItem*>(text)->implicitHeight() - c.padding;
    EXPECT_NEAR(laid, lines * c.perLine - c.underLast, 0.01 * lines + 0.01);
  }
  // The area's placeholder sits on the lines typed text would.
  auto* placeholder = qobject_cast<QQuickItem*>(area->findChild<QObject*>("placeholder"));
  ASSERT_TRUE(placeholder);
  EXPECT_NEAR(placeholder->property("lineHeight").toDouble(), natural + 2, 0.02);

  // A capped text stops at its last line with an ellipsis; a short one is whole.
  EXPECT_EQ(view.get("capped", "lineCount").toInt(), 2);
  EXPECT_TRUE(view.get("capped", "truncated").toBool());
  EXPECT_NEAR(view.get("capped", "height").toDouble(), 2 * 18.2, 0.02);
  EXPECT_FALSE(view.get("short", "truncated").toBool());
  EXPECT_EQ(view.get("short", "lineCount").toInt(), 1);

  // A read-only text view's cap cuts its words at the third line's end.
  auto* edit = view.object("cappedEdit");
  const QString whole = view.get("words").toString();
  EXPECT_EQ(edit->property("lineCount").toInt(), 3);
  const QString shown = edit->property("text").toString();
  EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(whole.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
  EXPECT_TRUE(view.get("editLines", "cut").toBool());
  EXPECT_NEAR(edit->property("contentHeight").toDouble(), 3 * 18.85, 0.02);
  // Wider, it shows more of the same words; wide enough, all of them.
  qobject_cast<QQuickItem*>(edit)->setWidth(280);
  view.runUntil([&] { return edit->property("text").toString().size() > shown.size(); });
  EXPECT_GT(edit->property("text").toString().size(), shown.size());
  qobject_cast<QQuickItem*>(edit)->setWidth(1000);
  view.runUntil([&] { return !view.get("editLines", "cut").toBool(); });
  EXPECT_EQ(edit->property("text").toString(), whole);
  EXPECT_EQ(edit->property("lineCount").toInt(), 1);
  // New words are cut afresh.
  qobject_cast<QQuickItem*>(edit)->setWidth(200);
  edit->setProperty("text", whole + whole);
  view.runUntil([&] { return view.get("editLines", "cut").toBool(); });
  EXPECT_EQ(edit->property("lineCount").toInt(), 3);
  EXPECT_TRUE(edit->property("text").toString().endsWith(QChar(0x2026)));
}

// Each way of setting lines, in each of the kit's text pieces, laid out as
// the lines are counted: a line spacing stands between lines only; a web-style
// line adds its spacing to the size's own line, half above the first line and
// half below the last; a line height of H puts half of what it adds to the
// size's line above the first line. Read from the first baseline against a
// plain text of the same font, the height of one line, and of several.
TEST(KitTextLines, EveryPieceStandsItsLinesWhereTheyAreCounted) {
  registerApplicationViews();
  struct Case {
    const char* name;
    double size;
    const char* lines;  // how the view asks for them
    double pitch;       // from one line to the next
    double drop;        // of the first baseline
    double underLast;   // what the last line has less under it than the others
  };
  // The size's own lines: 14 for 9 points, 15 for 12 and 12.5, 16 for 13,
  // whichever way the lines are asked for, and when they aren't.
  const Case cases[] = {
      {"line spacing 3 at 13", 13, "lineSpacing: 3", 16 + 3, 0, 3},
      {"line spacing 1.8 at 12.5", 12.5, "lineSpacing: 1.8", 15 + 1.8, 0, 1.8},
      {"line spacing 3 at 11.5", 11.5, "lineSpacing: 3", 14 + 3, 0, 3},
      {"a web-style line of 1.26 at 13", 13, "leading: 3.38", 16 + 3.38, 1.69, 0},
      {"a web-style line of 1.45 at 12.5", 12.5, "leading: 3.25", 15 + 3.25, 1.625, 0},
      {"line height 18.85 at 13", 13, "lineHeight: 18.85", 18.85, 1.425, 0},
      {"line height 17.4 at 12", 12, "lineHeight: 17.4", 17.4, 1.2, 0},
      {"line height 18.125 at 12.5", 12.5, "lineHeight: 18.125", 18.125, 1.5625, 0},
      // Nothing asked: the size's own line, Qt's line standing in its middle
      // where it is the shorter (9 points: 14 where Qt lays 11).
      {"nothing asked at 12.5", 12.5, "", 15, 0, 0},
      {"nothing asked at 13", 13, "", 16, 0, 0},
      {"nothing asked at 9", 9, "", 14, 1.5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString font = QStringLiteral("Gate.uiFont(%1, 400)").arg(c.size);
    const QString view = QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
import Korvessan.Pieces
Item {
    readonly property string words: "The ferry leaves at night and the town watches it go, every light on the water one more than the last, until the harbour is dark again."
    Text { objectName: "plain"; text: "X"; font: %1 }
    Column {
        y: 40
        width: 200
        GateText { objectName: "textOne"; width: 200; wrapMode: Text.Wrap; font: %1; text: "A ferry."; %2 }
        GateText { objectName: "textMany"; width: 200; wrapMode: Text.Wrap; font: %1; text: parent.parent.words; %2 }
        RunsText { objectName: "runsOne"; width: 200; font: %1; runs: [{ "text": "A ferry." }]; %2 }
        RunsText { objectName: "runsMany"; width: 200; font: %1; runs: [{ "text": parent.parent.words }]; %2 }
        MentionText { objectName: "mentionOne"; width: 200; font: %1; text: "A ferry."; %2 }
        MentionText { objectName: "mentionMany"; width: 200; font: %1; text: parent.parent.words; %2 }
    }
}
)")
                             .arg(font, QString::fromUtf8(c.lines));
    KitView kit(view, QSize(400, 900), QStringLiteral("pieces"));
    kit.run();
    auto* plain = qobject_cast<QQuickItem*>(kit.object("plain"));
    ASSERT_TRUE(plain);
    for (const char* piece : {"text", "runs", "mention"}) {
      SCOPED_TRACE(piece);
      auto* one = qobject_cast<QQuickItem*>(kit.object(QString::fromUtf8(piece) + "One"));
      auto* many = qobject_cast<QQuickItem*>(kit.object(QString::fromUtf8(piece) + "Many"));
      ASSERT_TRUE(one && many);
      const int lines = many->property("lineCount").toInt();
      ASSERT_GE(lines, 3);
      EXPECT_EQ(one->property("lineCount").toInt(), 1);
      // A text view's own baseline doesn't follow its document's lines.
      auto baseline = [](QQuickItem* text) {
        return text->inherits("QQuickTextEdit") ? text->property("firstBaseline").toDouble() : text->baselineOffset();
      };
      EXPECT_NEAR(baseline(one) - plain->baselineOffset(), c.drop, 0.02);
      EXPECT_NEAR(baseline(many) - plain->baselineOffset(), c.drop, 0.02);
      // One line: the size's own where spacing goes between lines, else the
      // whole pitch.
      EXPECT_NEAR(one->implicitHeight(), c.pitch - c.underLast, 0.02);
      EXPECT_NEAR(many->implicitHeight(), lines * c.pitch - c.underLast, 0.01 * lines + 0.01);
    }
  }
}

// A kit text left alone stands on its size's own line, not Qt's, in either
// face: a line at 12.5 points is 15 where Qt lays 16, and the monospaced
// face's 12 is 15 where Qt lays 16. The first baseline stays where Qt's
// line has it; a size whose own line is taller than Qt's (9 points: 14 where
// Qt lays 11) stands its glyphs in the middle of it, as Qt's line centred in
// it would. Lines given a spacing count it from the same line.
TEST(KitTextLines, APlainTextStandsOnItsSizesOwnLine) {
  struct Case {
    double size;
    bool mono;
    double own;  // the size's own line
  };
  const Case cases[] = {
      {9, false, 14},    {11, false, 14}, {11.5, false, 14}, {12, false, 15}, {12.5, false, 15}, {13, false, 16},
      {13.5, false, 16}, {14, false, 17}, {10.5, true, 14},  {11, true, 14},  {12, true, 15},    {14, true, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.mono ? " monospaced" : ""));
    const QString font = QStringLiteral("Gate.uiFont(%1, 400, %2)").arg(c.size).arg(c.mono ? "true" : "false");
    KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan.Kit
Item {
    Text { objectName: "qt"; text: "Xg"; font: %1 }
    GateText { objectName: "one"; y: 40; text: "Xg"; font: %1 }
    GateText { objectName: "many"; y: 80; width: 160; wrapMode: Text.Wrap; font: %1
        text: "The ferry leaves at night and the town watches it go, every light on the water." }
    GateText { objectName: "spaced"; y: 300; width: 160; wrapMode: Text.Wrap; font: %1; lineSpacing: 2
        text: "The ferry leaves at night and the town watches it go, every light on the water." }
}
)")
                     .arg(font),
                 QSize(400, 600));
    auto* qt = qobject_cast<QQuickItem*>(view.object("qt"));
    auto* one = qobject_cast<QQuickItem*>(view.object("one"));
    auto* many = qobject_cast<QQuickItem*>(view.object("many"));
    auto* spaced = qobject_cast<QQuickItem*>(view.object("spaced"));
    ASSERT_TRUE(qt && one && many && spaced);
    const double qtLine = qt->implicitHeight();
    EXPECT_NEAR(view.get("one", "sizeLine").toDouble(), c.own, 0.001);
    EXPECT_NEAR(one->implicitHeight(), c.own, 0.02);
    const int lines = many->property("lineCount").toInt();
    ASSERT_GE(lines, 3);
    EXPECT_NEAR(many->implicitHeight(), lines * c.own, 0.02);
    const int spacedLines = spaced->property("lineCount").toInt();
    EXPECT_NEAR(spaced->implicitHeight(), spacedLines * (c.own + 2) - 2, 0.02);
    // Where Qt's line is taller the baseline is Qt's own; where it is shorter,
    // Qt's line stands in the middle of the size's.
    const double drop = std::max(0.0, c.own - qtLine) / 2;
    for (QQuickItem* text : {one, many, spaced}) EXPECT_NEAR(text->baselineOffset(), qt->baselineOffset() + drop, 0.02);
    // The text clips nothing of its own: a descender under a shorter line
    // still paints.
    EXPECT_FALSE(one->clip());
  }
}

// A padding given to a text stands outside its own line on every side, and a
// settings group's caption stands 13 over its line and 5.5 under it, where a
// padding set over the text's own put the caption on Qt's taller line.
TEST(KitTextLines, APaddingStandsOutsideTheTextsOwnLine) {
  registerApplicationViews();
  KitView view(QStringLiteral(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    Text { objectName: "qt"; text: "Xg"; font: Gate.font.small }
    GateText { objectName: "padded"; y: 40; width: 200; padding: 16; text: "Xg"; font: Gate.font.small }
    SettingsGroup { objectName: "group"; y: 120; label: "Start" }
}
)"),
               QSize(600, 400), QStringLiteral("pieces"));
  auto* qt = qobject_cast<QQuickItem*>(view.object("qt"));
  auto* padded = qobject_cast<QQuickItem*>(view.object("padded"));
  auto* label = qobject_cast<QQuickItem*>(view.object("groupLabel"));
  ASSERT_TRUE(qt && padded && label);
  const double own = view.get("padded", "sizeLine").toDouble();
  EXPECT_NEAR(padded->implicitHeight(), 16 + own + 16, 0.02);
  EXPECT_NEAR(padded->baselineOffset(), 16 + qt->baselineOffset() + std::max(0.0, own - qt->implicitHeight()) / 2,
              0.02);
  EXPECT_NEAR(padded->property("leftPadding").toDouble(), 16, 1e-9);
  EXPECT_NEAR(label->height(), 13 + label->property("sizeLine").toDouble() + 5.5, 0.02);
}

TEST(KitTextLines, ARunLineIsAsTallAsItsLineAndEndsInAnEllipsis) {
  KitView view(linesView, QSize(600, 1100));
  auto* line = qobject_cast<QQuickItem*>(view.object("runLine"));
  ASSERT_TRUE(line);
  EXPECT_NEAR(line->height(), 17.4, 0.02);
  // Cut at 120: the runs together no wider, the one that meets the end cut
  // with the ellipsis, the one after it not shown.
  auto* cut = qobject_cast<QQuickItem*>(view.object("cutLine"));
  ASSERT_TRUE(cut);
  std::vector<QQuickItem*> runs;
  for (auto* child : cut->childItems())
    if (child->property("modelData").isValid()) runs.push_back(child);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_LE(cut->width(), 120.5);
  EXPECT_TRUE(runs[0]->isVisible());
  EXPECT_FALSE(runs[0]->property("truncated").toBool());
  EXPECT_TRUE(runs[1]->isVisible());
  EXPECT_TRUE(runs[1]->property("truncated").toBool());
  EXPECT_FALSE(runs[2]->isVisible());
}

// The views' own pieces on the lines their views give: the kit's check box,
// a can't-do choice, the brief's aside and its big field, each read from the
// item tree as laid out.
TEST(KitTextLines, TheViewsPiecesSitOnTheLinesTheirViewsGive) {
  registerApplicationViews();
  KitView view(R"(
import QtQuick
import Korvessan
import Korvessan.Kit
Item {
    readonly property string words: "Keep the wide until she turns, then the close, and let the ferry horn carry over the cut into the harbour."
    Column {
        width: 300
        GateCheck { objectName: "check"; text: "Wait for my OK before cutting"; lineHeight: 18.85 }
        GateCheck { objectName: "ownCheck"; text: "Wait for my OK before cutting" }
        CantChoiceRow { objectName: "choice"; width: 300; choice: ({ label: parent.parent.words, detail: parent.parent.words }) }
        BriefAside { width: 300; height: 420 }
        BriefBigField { objectName: "bigField"; width: 300; text: parent.parent.words }
    }
}
)",
               QSize(400, 1000), QStringLiteral("rooms/onboarding"));
  auto find = [&](const char* parent, const char* child) -> QQuickItem* {
    QObject* from = parent ? view.object(parent) : view.root();
    return from ? from->findChild<QQuickItem*>(child) : nullptr;
  };
  // Left alone, the check box's label keeps its size's own line.
  auto* own = find("ownCheck", "checkLabel");
  ASSERT_TRUE(own);
  EXPECT_NEAR(own->implicitHeight(), own->property("sizeLine").toDouble(), 0.02);
  EXPECT_NEAR(own->property("lineHeight").toDouble(), own->property("sizeLine").toDouble(), 0.001);
  auto* footnote = find(nullptr, "briefFootnote");
  ASSERT_TRUE(footnote);
  const double naturalSmall = footnote->property("sizeLine").toDouble();
  struct Case {
    const char* name;
    QQuickItem* text;
    double perLine;    // points from one line to the next
    double underLast;  // what the last line has less under it
    int atLeast;       // lines it must run to
  };
  const std::vector<Case> cases = {
      {"the check box's label", find("check", "checkLabel"), 18.85, 0, 1},
      {"a can't-do choice's label", find("choice", "cantChoiceLabel"), 18.125, 0, 2},
      {"its detail", find("choice", "cantChoiceDetail"), 16.675, 0, 2},
      {"the brief's footnote", footnote, naturalSmall + 3, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.text);
    const int lines = c.text->property("lineCount").toInt();
    EXPECT_GE(lines, c.atLeast);
    EXPECT_NEAR(c.text->implicitHeight(), lines * c.perLine - c.underLast, 0.02);
  }
  // The big field's lines, 6 points further apart than a field's own at 17.
  auto* editor = find("bigField", "editor");
  ASSERT_TRUE(editor);
  ASSERT_GE(editor->property("lineCount").toInt(), 2);
  auto* lines = view.object("bigField")->findChild<QObject*>("editorLines");
  ASSERT_TRUE(lines);
  EXPECT_EQ(lines->property("lineSpacing").toDouble(), 6);
  const double fieldLine = (editor->property("contentHeight").toDouble()) / editor->property("lineCount").toInt();
  editor->setProperty("text", QStringLiteral("A ferry."));
  view.run();
  EXPECT_NEAR(fieldLine, editor->property("contentHeight").toDouble(), 0.02) << "one line as tall as each of many";
  EXPECT_GT(fieldLine, QFontMetricsF(editor->property("font").value<QFont>()).height() + 5.5);
}

}  // namespace
