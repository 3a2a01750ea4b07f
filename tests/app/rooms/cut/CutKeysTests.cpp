// The cut room's keys as one decision: a table of presses over room states.
#include "app/rooms/cut/CutKeys.hpp"
#include "app/rooms/cut/CutRoomRules.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace korvessan;
using namespace korvessan::CutKeys;

namespace {

Press key(int k, const char* text = "", Qt::KeyboardModifiers m = Qt::NoModifier, bool repeat = false) {
  return Press{k, QString::fromUtf8(text), m, repeat};
}
Press letter(char c, Qt::KeyboardModifiers m = Qt::NoModifier) {
  const char lower[2] = {c, 0};
  const char upper[2] = {char(std::toupper(c)), 0};
  return key(Qt::Key_A + (std::tolower(c) - 'a'), (m & Qt::ShiftModifier) ? upper : lower, m);
}

const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
const Qt::KeyboardModifiers alt = Qt::AltModifier;

Decision take(Action action = Action::none) {
  return Decision::of(action);
}
const Decision pass{};

// A draft selected in the sheet's composer.
State draftSelected() {
  State s;
  s.selectedNote = true;
  s.selectedDraft = true;
  s.selectedBeforeTurnover = true;
  return s;
}
State answerSelected(bool options, bool undecided = true) {
  State s;
  s.selectedAnswer = true;
  s.answerHasOptions = options;
  s.answerUndecided = undecided;
  return s;
}
State reel(bool playing, bool options = false, bool undecided = true) {
  State s;
  s.reelOpen = true;
  s.playingAnswer = playing;
  s.playingHasOptions = options;
  s.playingUndecided = undecided;
  return s;
}
State comparing(bool note) {
  State s;
  s.abPresent = true;
  s.comparingNote = note;
  s.comparingCuts = !note;
  return s;
}
State with(State s, const std::function<void(State&)>& change) {
  change(s);
  return s;
}

struct KeyCase {
  const char* what;
  State state;
  Press press;
  Decision expected;
};

}  // namespace

TEST(CutKeys, Decisions) {
  const State idle;
  const std::vector<KeyCase> rows = {
      // Typing and overlays come first.
      {"n while a text field types", with(idle, [](State& s) { s.textHasFocus = true; }), letter('n'), pass},
      {"n under a sheet", with(idle, [](State& s) { s.overlayOpen = true; }), letter('n'), pass},
      // Repeats: only arrows act.
      {"held n drops one mark", idle, key(Qt::Key_N, "n", {}, true), take()},
      {"held Right steps on", idle, key(Qt::Key_Right, "", {}, true), Decision::stepping(Action::stepFrames, 1)},
      // The main map.
      {"n marks", idle, letter('n'), take(Action::mark)},
      {"Shift+N marks", idle, letter('n', shift), take(Action::mark)},
      {"Ctrl+N passes on", idle, letter('n', ctrl), pass},
      {"Ctrl+A passes on", idle, letter('a', ctrl), pass},
      {"Left steps a frame back", idle, key(Qt::Key_Left), Decision::stepping(Action::stepFrames, -1)},
      {"Shift+Right steps a second", idle, key(Qt::Key_Right, "", shift), Decision::stepping(Action::stepSecond, 1)},
      {"Home goes to the start", idle, key(Qt::Key_Home), take(Action::goToStart)},
      {"End goes to the end", idle, key(Qt::Key_End), take(Action::goToEnd)},
      {"Shift+End passes on", idle, key(Qt::Key_End, "", shift), pass},
      {"Up in the sheet", idle, key(Qt::Key_Up), Decision::stepping(Action::selectAdjacentNote, -1)},
      {"Down on the Outside tab", with(idle, [](State& s) { s.tab = Tab::outside; }), key(Qt::Key_Down),
       Decision::stepping(Action::selectOutside, 1)},
      {"Up with a question waiting", with(idle, [](State& s) { s.waitingQuestion = true; }), key(Qt::Key_Up),
       Decision::stepping(Action::moveChoice, -1)},
      {"Space plays the film", idle, key(Qt::Key_Space, " "), take(Action::togglePlayback)},
      {"Space plays both sides", with(comparing(true), [](State& s) { s.abPlaying = false; }), key(Qt::Key_Space, " "),
       take(Action::abPlay)},
      {"Space pauses both sides", with(comparing(true), [](State& s) { s.abPlaying = true; }), key(Qt::Key_Space, " "),
       take(Action::abPause)},
      {"w screens", idle, letter('w'), take(Action::watchThrough)},
      {"j plays backwards", idle, letter('j'), Decision::shuttling(-1)},
      {"k pauses", idle, letter('k'), Decision::shuttling(0)},
      {"l plays", idle, letter('l'), Decision::shuttling(1)},
      {"x does nothing", idle, letter('x'), pass},
      {"F5 does nothing", idle, key(Qt::Key_F5), pass},
      // Note kinds with Alt and a digit.
      {"Alt+3 is pace", idle, key(Qt::Key_3, "3", alt), Decision::ofKind(allNoteKinds[2])},
      {"Alt+3 typing another character", idle, key(Qt::Key_3, "£", alt), Decision::ofKind(allNoteKinds[2])},
      {"Alt+6 passes on", idle, key(Qt::Key_6, "6", alt), pass},
      {"Alt+Shift+3 passes on", idle, key(Qt::Key_3, "#", alt | shift), pass},
      // r: reply, else a box.
      {"r replies to the selected answer", answerSelected(false), letter('r'), take(Action::reply)},
      {"r draws a box in the composer", idle, letter('r'), take(Action::beginRegion)},
      {"r with the picture locked", with(answerSelected(false), [](State& s) { s.pictureLocked = true; }), letter('r'),
       take(Action::beginRegion)},
      {"r beside the cutting panel", with(idle, [](State& s) { s.composerShown = false; }), letter('r'), pass},
      // The answer keys.
      {"y accepts", answerSelected(false), letter('y'), take(Action::accept)},
      {"a accepts an answer without options", answerSelected(false), letter('a'), take(Action::accept)},
      {"b on an answer without options is taken", answerSelected(false), letter('b'), take()},
      {"a uses option A", answerSelected(true), letter('a'), Decision::onSide(Action::useOption, AnswerSide::a)},
      {"B uses option B", answerSelected(true), letter('b', shift), Decision::onSide(Action::useOption, AnswerSide::b)},
      {"y accepts an answer with options", answerSelected(true), letter('y'), take(Action::accept)},
      {"a on a decided answer", answerSelected(false, false), letter('a'), pass},
      // Type to write.
      {"W starts writing the draft", draftSelected(), letter('w', shift), take(Action::write)},
      {"n on a draft still marks", draftSelected(), letter('n'), take(Action::mark)},
      {"i on a draft's editable stretch",
       with(draftSelected(),
            [](State& s) {
              s.anchorEditable = true;
              s.selectedHasRange = true;
            }),
       letter('i'), Decision::atEdge(Edge::in)},
      {"i on a draft without a stretch is typed", draftSelected(), letter('i'), take(Action::write)},
      {"o outside writing", idle, letter('o'), Decision::atEdge(Edge::out)},
      {"a draft while looking back", with(draftSelected(), [](State& s) { s.looksBack = true; }), letter('q'), pass},
      {"a written note is not typed into", with(draftSelected(), [](State& s) { s.selectedDraft = false; }),
       letter('q'), pass},
      {"a tab is not typed", draftSelected(), key(Qt::Key_Tab, "\t"), pass},
      {"é is typed", draftSelected(), key(Qt::Key_unknown, "é"), take(Action::write)},
      {"an emoji is not typed", draftSelected(), key(Qt::Key_unknown, "🙂"), pass},
      // e on the Outside tab.
      {"e with an outside note",
       with(idle,
            [](State& s) {
              s.tab = Tab::outside;
              s.selectedOutside = true;
            }),
       letter('e'), take(Action::editOutsideFirst)},
      {"e with nothing selected is taken", with(idle, [](State& s) { s.tab = Tab::outside; }), letter('e'), take()},
      // Return.
      {"Return takes the outside note in",
       with(idle,
            [](State& s) {
              s.tab = Tab::outside;
              s.selectedOutside = true;
            }),
       key(Qt::Key_Return), take(Action::acceptOutside)},
      {"Return answers the question",
       with(idle,
            [](State& s) {
              s.tab = Tab::questions;
              s.waitingQuestion = true;
              s.questionHasChoice = true;
            }),
       key(Qt::Key_Enter), take(Action::answerQuestion)},
      {"Return compares the options", answerSelected(true), key(Qt::Key_Return), take(Action::compareOptions)},
      {"Return on an answer without options", answerSelected(false), key(Qt::Key_Return), pass},
      {"Return opens the selected note", draftSelected(), key(Qt::Key_Return), take(Action::beginWriting)},
      {"Return with nothing", idle, key(Qt::Key_Return), pass},
      // Escape, in its order.
      {"Escape ends a reply first", with(comparing(false), [](State& s) { s.replying = true; }), key(Qt::Key_Escape),
       take(Action::cancelReply)},
      {"Escape ends the cut comparison", comparing(false), key(Qt::Key_Escape), take(Action::endCompareCuts)},
      {"Escape ends the options comparison", comparing(true), key(Qt::Key_Escape), take(Action::endCompareOptions)},
      {"Escape leaves the box tool", with(idle, [](State& s) { s.drawing = true; }), key(Qt::Key_Escape),
       take(Action::cancelDrawing)},
      {"Escape drops the correction", with(idle, [](State& s) { s.correcting = true; }), key(Qt::Key_Escape),
       take(Action::cancelCorrection)},
      {"Escape stops writing", with(idle, [](State& s) { s.writing = true; }), key(Qt::Key_Escape),
       take(Action::stopWriting)},
      {"Escape on the Questions tab", with(idle, [](State& s) { s.tab = Tab::questions; }), key(Qt::Key_Escape),
       take(Action::showSheet)},
      {"Escape back to the latest cut", with(idle, [](State& s) { s.watchingChosenCut = true; }), key(Qt::Key_Escape),
       take(Action::watchLatest)},
      {"Escape ends scene locking", with(idle, [](State& s) { s.lockingScenes = true; }), key(Qt::Key_Escape),
       take(Action::endLockingScenes)},
      {"Escape answers the unlock question before all else",
       with(comparing(false),
            [](State& s) {
              s.lockingScenes = true;
              s.unlockAsked = true;
              s.replying = true;
            }),
       key(Qt::Key_Escape), take(Action::cancelUnlock)},
      {"Escape with nothing to end", idle, key(Qt::Key_Escape), pass},
      // Delete.
      {"Delete leaves the stretch tool", with(draftSelected(), [](State& s) { s.drawing = true; }),
       key(Qt::Key_Backspace), take(Action::cancelDrawing)},
      {"Delete declines the outside note",
       with(idle,
            [](State& s) {
              s.tab = Tab::outside;
              s.selectedOutside = true;
            }),
       key(Qt::Key_Delete), take(Action::declineOutside)},
      {"Delete drops a draft", draftSelected(), key(Qt::Key_Backspace), take(Action::dropNote)},
      {"Delete on a turned-over note", with(idle, [](State& s) { s.selectedNote = true; }), key(Qt::Key_Backspace),
       pass},
      // Comparing: the option keys.
      {"1 hears A", comparing(true), key(Qt::Key_1, "1"), Decision::onSide(Action::hear, AnswerSide::a)},
      {"2 hears B in the cut comparison", comparing(false), key(Qt::Key_2, "2"),
       Decision::onSide(Action::hear, AnswerSide::b)},
      {"! picks A", comparing(true), key(Qt::Key_Exclam, "!", shift),
       Decision::onSide(Action::pickOption, AnswerSide::a)},
      {"a picks A", comparing(true), letter('a'), Decision::onSide(Action::pickOption, AnswerSide::a)},
      {"@ picks B", comparing(true), key(Qt::Key_At, "@", shift), Decision::onSide(Action::pickOption, AnswerSide::b)},
      {"a while cuts are compared is a plain key", comparing(false), letter('a'), pass},
      {"Ctrl+1 while comparing passes on", comparing(true), key(Qt::Key_1, "1", ctrl), pass},
      // The reel.
      {"reel: Space", reel(false), key(Qt::Key_Space, " "), take(Action::togglePlayback)},
      {"reel: Left", reel(false), key(Qt::Key_Left), take(Action::previousChange)},
      {"reel: Shift+Right", reel(false), key(Qt::Key_Right, "", shift), Decision::stepping(Action::stepSecond, 1)},
      {"reel: Escape closes", reel(false), key(Qt::Key_Escape), take(Action::closeReel)},
      {"reel: n marks", reel(false), letter('n'), take(Action::mark)},
      {"reel: Ctrl+L passes on", reel(true), letter('l', ctrl), pass},
      {"reel: y with nothing playing", reel(false), letter('y'), pass},
      {"reel: y accepts and moves on", reel(true), letter('y'), take(Action::reelAccept)},
      {"reel: y on options passes on", reel(true, true), letter('y'), pass},
      {"reel: a on options", reel(true, true), letter('a'), Decision::onSide(Action::reelUseOption, AnswerSide::a)},
      {"reel: a without options accepts", reel(true), letter('a'), take(Action::reelAccept)},
      {"reel: b without options passes on", reel(true), letter('b'), pass},
      {"reel: b on decided options", reel(true, true, false), letter('b'), pass},
      {"reel: r replies", reel(true), letter('r'), take(Action::reelReply)},
      {"reel: r with the picture locked", with(reel(true), [](State& s) { s.pictureLocked = true; }), letter('r'),
       pass},
      {"reel: Up passes on", reel(true), key(Qt::Key_Up), pass},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const Decision got = decide(row.press, row.state);
    EXPECT_EQ(got.handled, row.expected.handled);
    EXPECT_EQ(got.action, row.expected.action);
    EXPECT_EQ(got, row.expected);
  }
}

TEST(CutKeys, KeypadAndCapsLockDoNotCount) {
  EXPECT_EQ(mods(Qt::KeypadModifier | Qt::ShiftModifier), Qt::ShiftModifier);
  EXPECT_EQ(decide(key(Qt::Key_Enter, "\r", Qt::KeypadModifier), answerSelected(true)), take(Action::compareOptions));
  EXPECT_EQ(optionDigit(key(Qt::Key_2, "2", Qt::AltModifier | Qt::KeypadModifier)), 2);
  EXPECT_EQ(optionDigit(key(Qt::Key_2, "2", Qt::ControlModifier | Qt::AltModifier)), std::nullopt);
}

TEST(CutKeys, Printable) {
  struct Case {
    const char* text;
    bool printable;
  };
  for (const auto& c : std::vector<Case>{{"", true},
                                         {"W", true},
                                         {"é", true},
                                         {"\uf6ff", true},
                                         {"\t", false},
                                         {"\n", false},
                                         {"a\x7f", false},
                                         {"\u200e", false},
                                         {"\uf700", false},
                                         {"\uf702", false},
                                         {"ok\U0001F600", false}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CutRoomRules::printable(QString::fromUtf8(c.text)), c.printable);
  }
  // Arrows and function keys are special keys whatever text they bring.
  EXPECT_FALSE(printable(key(Qt::Key_Left)));
  EXPECT_FALSE(printable(key(Qt::Key_F2, "x")));
  EXPECT_TRUE(printable(key(Qt::Key_Q, "q")));
}
