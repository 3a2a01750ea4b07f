// The script page's decisions: filters, groups, find and its steps, the
// click selection, the keys, the row menu and the words of the page.
#include "app/rooms/script/ScriptPage.hpp"

#include <gtest/gtest.h>

using namespace korvessan;
namespace SP = ScriptPage;

namespace {

// Each row lasts 2 seconds, which keeps the sums below easy: four rows make 8. Without a section
// argument the row belongs to none.
AVRow row(const std::string& id, const std::string& picture, const std::string& sound = "",
          std::optional<std::string> section = std::nullopt) {
  AVRow r;
  r.id = id;
  r.section = std::move(section);
  r.picture.text = picture;
  r.sound.text = sound;
  r.seconds = 2;
  return r;
}

PrepNote note(int64_t number, std::vector<std::string> rows, PrepNoteState state = PrepNoteState::written) {
  PrepNote n;
  n.id = "prepnote-" + std::to_string(number);
  n.number = number;
  n.rowIDs = std::move(rows);
  n.state = state;
  n.text = "n";
  return n;
}

// Five rows: r1 and r2 in section A, r3 in B, r4 in A again, r5 naming no section.
AVScript sample() {
  AVScript s;
  s.sections = {{"section-a", "Arrival"}, {"section-b", "Lake"}};
  s.rows = {row("r1", "A DOOR opens.", "Hello", "section-a"), row("r2", "", "", "section-a"),
            row("r3", "The lake.", "door bell", "section-b"), row("r4", "Café door", "", "section-a"),
            row("r5", "End.", "", "section-gone")};
  return s;
}

// The groups point at rows inside the script, so they are good only while its rows stay where they
// are. The caller checks first that the group at this position exists.
std::vector<std::string> ids(const std::vector<SP::Group>& groups, size_t at) {
  std::vector<std::string> out;
  for (const AVRow* r : groups[at].rows) out.push_back(r->id);
  return out;
}

}  // namespace

TEST(ScriptPage, FiltersShowTheirRowsAndCountThem) {
  // One note in each state. Rows with a written or a turned-over note pass the notes filter, r1
  // and r3; done and dropped ones don't count, which leaves out r4 and r5.
  AVScript s = sample();
  s.notes = {note(1, {"r1"}), note(2, {"r3"}, PrepNoteState::turnedOver), note(3, {"r4"}, PrepNoteState::done),
             note(4, {"r5"}, PrepNoteState::dropped)};
  // The changed filter wants the picture's pass to equal the script's, so r3 shows at pass 3. At
  // pass 1 it shows nothing, although r4 carries a 1.
  s.rows[2].picture.pass = 3;
  s.rows[3].picture.pass = 1;
  // Yours on the sound alone is enough to show r5, while a false on r1's picture counts as not
  // yours.
  s.rows[4].sound.yours = true;
  s.rows[0].picture.yours = false;
  struct Case {
    int64_t pass;
    ScriptFilter filter;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {1, ScriptFilter::all, {"r1", "r2", "r3", "r4", "r5"}},
      {1, ScriptFilter::notes, {"r1", "r3"}},
      {1, ScriptFilter::empty, {"r2"}},
      {1, ScriptFilter::changed, {}},
      {3, ScriptFilter::changed, {"r3"}},
      {1, ScriptFilter::yours, {"r5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(SP::rawText(c.filter) + " at pass " + std::to_string(c.pass));
    s.pass = c.pass;
    // Made anew for every case, after the pass is set, so that nothing derived for the case before
    // is used.
    SP::Derived d = SP::Derived::make(s);
    std::vector<std::string> shown;
    for (const AVRow& r : s.rows)
      if (SP::shows(s, d, r, c.filter)) shown.push_back(r.id);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(SP::count(s, d, c.filter), int64_t(c.shown.size()));
  }
  // A filter's name has to match exactly, capitals included; anything else gives nullopt instead
  // of falling back to all.
  EXPECT_EQ(SP::filter("yours"), ScriptFilter::yours);
  EXPECT_EQ(SP::filter("All"), std::nullopt);
  EXPECT_EQ(SP::filter(""), std::nullopt);
}

TEST(ScriptPage, DerivedValuesKeepTheFirstOfEqualIds) {
  AVScript s = sample();
  // A sixth row with the id of the first. Row numbers count from 1 and the first holder of an id
  // keeps it, so r1 stays 1 and doesn't become 6; an unknown id gives 0.
  s.rows.push_back(row("r1", "again"));
  SP::Derived d = SP::Derived::make(s);
  EXPECT_EQ(d.number("r1"), 1);
  EXPECT_EQ(d.number("r5"), 5);
  EXPECT_EQ(d.number("gone"), 0);
  EXPECT_EQ(d.firstEmpty, "r2");
  s.rows[1].picture.text = " \n ";
  EXPECT_EQ(SP::Derived::make(s).firstEmpty, "r2") << "white space is no picture";
}

TEST(ScriptPage, GroupsFollowSectionsInPageOrder) {
  AVScript s = sample();
  SP::Derived d = SP::Derived::make(s);
  auto groups = SP::groups(s, d, ScriptFilter::all);
  // The sections run A, B, A, none. A new group starts wherever the section changes from one shown
  // row to the next, which gives four groups from five rows.
  ASSERT_EQ(groups.size(), 4u);
  EXPECT_EQ(groups[0].section->id, "section-a");
  EXPECT_EQ(ids(groups, 0), (std::vector<std::string>{"r1", "r2"}));
  EXPECT_EQ(groups[1].section->id, "section-b");
  EXPECT_EQ(groups[2].section->id, "section-a") << "A again after B: its heading twice";
  EXPECT_EQ(groups[3].section, nullptr) << "a section id naming none goes with the rows without one";

  // Under a filter, rows of one section that hidden rows separate stay one group.
  s.rows[2].picture.text = "";
  // With r1, r3 and r4 emptied beside r2, the filter shows four rows whose sections run A, A, B,
  // A: three groups. r5 has a picture and is hidden.
  s.rows[0].picture.text = "";
  s.rows[3].picture.text = "";
  d = SP::Derived::make(s);
  groups = SP::groups(s, d, ScriptFilter::empty);
  ASSERT_EQ(groups.size(), 3u);
  // Once r3 is in A too, the four shown rows follow each other in one section and make a single
  // group. The derived values are made again, because the ones at hand were taken before the
  // change.
  s.rows[2].section = "section-a";
  d = SP::Derived::make(s);
  groups = SP::groups(s, d, ScriptFilter::empty);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(ids(groups, 0), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));

  // Section numbers count from 1 in the order of the script's sections. An id that names none
  // gives 1, so the number alone doesn't tell whether the section exists.
  EXPECT_EQ(SP::sectionNumber(s, "section-b"), 2);
  EXPECT_EQ(SP::sectionNumber(s, "section-gone"), 1);
  // r3 moved to A above, so A now holds r1 to r4: four times 2 seconds.
  EXPECT_EQ(SP::sectionSeconds(s, "section-a"), 8);
}

TEST(ScriptPage, FindIgnoresCaseButNotAccentsAndOnlyReadsTheWords) {
  AVScript s = sample();
  // The word is placed once in each field that matters. r1 and r4 have it in the picture, r2 in
  // the story and r3 in the sound, and all are found. r5 has it only in the speaker and the hint,
  // which find doesn't read, so "door man" has no hits at all.
  s.rows[1].story = "The DOOR of the story";
  s.rows[4].sound.speaker = "Door man";
  s.rows[4].hint = "a door";
  SP::Derived d = SP::Derived::make(s);
  struct Case {
    std::string find;
    std::vector<std::string> hits;
  };
  const Case cases[] = {
      {" door\t", {"r1", "r2", "r3", "r4"}},
      {"cafe", {}},
      {"café", {"r4"}},
      {"CAFÉ", {"r4"}},
      {"   ", {}},
      {"door man", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.find + "'");
    // The wanted text loses spaces and tabs at its ends and its capitals, É included, but é and e
    // stay different letters. A blank text finds nothing rather than every row.
    EXPECT_EQ(SP::hits(s, d, ScriptFilter::all, c.find), c.hits);
  }
  s.notes = {note(1, {"r3"})};
  d = SP::Derived::make(s);
  // Find looks only among the rows the filter shows: of the four rows with the word, only r3 has a
  // note.
  EXPECT_EQ(SP::hits(s, d, ScriptFilter::notes, "door"), (std::vector<std::string>{"r3"}));
  EXPECT_EQ(SP::query("\nDoor "), "\ndoor") << "line breaks are not trimmed";
}

TEST(ScriptPage, StepsWrapAndTheCounterClamps) {
  struct Case {
    int64_t hit;
    size_t hits;
    int by;
    int64_t next;
  };
  // The last cases are the odd ones. Hit 4 of 2 is first clamped to 1, the last, and one step on
  // wraps to 0; a plain remainder of 5 by 2 would give 1. With no hits the position stays at 5, so
  // there is no division by zero.
  const Case cases[] = {{2, 3, 1, 0}, {0, 3, -1, 2}, {1, 3, 1, 2}, {4, 2, 1, 0}, {0, 1, 1, 0}, {5, 0, 1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hit) + " of " + std::to_string(c.hits) + " by " + std::to_string(c.by));
    EXPECT_EQ(SP::step(c.hit, c.hits, c.by), c.next);
  }
  // Positions count from 0, the words from 1. A blank find shows no counter, while a real one
  // without hits says so.
  EXPECT_EQ(SP::counter(0, 5, "door"), "1 of 5");
  EXPECT_EQ(SP::counter(4, 2, "door"), "2 of 2") << "a filter left two hits while the fifth was current";
  EXPECT_EQ(SP::counter(0, 0, "door"), "No matches");
  EXPECT_EQ(SP::counter(0, 0, " "), "");
  // The same clamp as in the counter: position 4 among two hits is the last one, 1. Without hits
  // there is no current one.
  EXPECT_EQ(SP::current(4, 2), 1u);
  EXPECT_EQ(SP::current(0, 0), std::nullopt);
}

TEST(ScriptPage, ClicksSelectRangesToggleAndSingleRows) {
  AVScript s = sample();
  struct Case {
    const char* name;
    SP::Selection before;
    std::string clicked;
    bool shift, command;
    SP::Selection after;
  };
  // A selection is the set of ids and the anchor that a shift range starts from. The range runs in
  // page order whichever end was clicked: anchor r4 and a click on r2 select r2 to r4, and r4
  // stays the anchor. It replaces the old selection. Command moves the anchor to a row it adds,
  // but leaves it alone when it takes one out. An anchor that isn't in the script is treated as
  // none.
  const Case cases[] = {
      {"plain", {{"r1", "r3"}, "r1"}, "r4", false, false, {{"r4"}, "r4"}},
      {"shift range, hidden rows too", {{"r4"}, "r4"}, "r2", true, false, {{"r2", "r3", "r4"}, "r4"}},
      {"shift without anchor", {{}, std::nullopt}, "r2", true, false, {{"r2"}, "r2"}},
      {"shift with a gone anchor", {{"gone"}, "gone"}, "r2", true, false, {{"r2"}, "r2"}},
      {"command adds", {{"r1"}, "r1"}, "r3", false, true, {{"r1", "r3"}, "r3"}},
      {"command takes out, anchor stays", {{"r1", "r3"}, "r3"}, "r1", false, true, {{"r3"}, "r3"}},
      {"shift and command: the range wins", {{"r1"}, "r1"}, "r3", true, true, {{"r1", "r2", "r3"}, "r1"}},
      {"shift and command, no anchor: toggles", {{"r1"}, std::nullopt}, "r3", true, true, {{"r1", "r3"}, "r3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SP::select(s, c.before, c.clicked, c.shift, c.command), c.after);
  }
  // The ids come back in page order, not in the order given, and those without a row are left out.
  EXPECT_EQ(SP::ordered(s, {"r5", "gone", "r2"}), (std::vector<std::string>{"r2", "r5"}));
}

TEST(ScriptPage, KeysActOnlyWithNoModifierAtAll) {
  using K = SP::KeyOutcome;
  const std::vector<std::string> none, two = {"r2", "r5"};
  struct Case {
    const char* name;
    SP::Press press;
    SP::KeyState state;
    K out;
  };
  // The two false values say that no text field has the focus and no cell is being edited. The
  // last two cases set one of them each, and either is enough to leave the key alone.
  auto state = [](std::vector<std::string> selected, std::optional<std::string> first = "r1") {
    return SP::KeyState{false, false, std::move(selected), std::move(first)};
  };
  // The outcome reads in order: whether the key was taken, the row to edit, the row to select, the
  // flag N raises, and whether to clear the selection. An empty {} means that the key is not taken
  // and passes on. N names a row to select only when nothing is selected, so a selection of
  // several rows is kept.
  const Case cases[] = {
      {"Return edits the first selected", {Qt::Key_Return, "\r"}, state(two), {true, "r2", {}, false, false}},
      {"Return with nothing selected", {Qt::Key_Return, "\r"}, state(none), {}},
      {"N selects the first row", {Qt::Key_N, "n"}, state(none), {true, {}, "r1", true, false}},
      {"N keeps a selection", {Qt::Key_N, "n"}, state(two), {true, {}, {}, true, false}},
      {"N without rows", {Qt::Key_N, "n"}, state(none, std::nullopt), {}},
      {"Shift-N", {Qt::Key_N, "N", Qt::ShiftModifier}, state(none), {}},
      {"N with Caps Lock", {Qt::Key_N, "N", Qt::NoModifier, true}, state(none), {}},
      {"Ctrl+N", {Qt::Key_N, "", Qt::ControlModifier}, state(none), {}},
      {"Escape clears", {Qt::Key_Escape, "\x1b"}, state(two), {true, {}, {}, false, true}},
      {"Escape with nothing", {Qt::Key_Escape, "\x1b"}, state(none), {}},
      {"other keys", {Qt::Key_A, "a"}, state(two), {}},
      {"a text field has the focus", {Qt::Key_N, "n"}, {true, false, two, "r1"}, {}},
      {"a cell is edited", {Qt::Key_Return, "\r"}, {false, true, two, "r1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Caps Lock counts as a modifier although Qt reports none for it, which is why the press
    // carries it as a separate flag.
    EXPECT_EQ(SP::keys(c.press, c.state), c.out);
  }
  // Only the first of the selected rows is the one to move. With the flag set there is no target,
  // even though rows are selected.
  EXPECT_EQ(SP::moveTarget(two, false), "r2");
  EXPECT_EQ(SP::moveTarget(two, true), std::nullopt);
  EXPECT_EQ(SP::moveTarget(none, false), std::nullopt);
}

TEST(ScriptPage, TheRowMenuFollowsTheWholeScriptAndTheSound) {
  AVScript s = sample();
  SP::RowMenu first = SP::rowMenu(s, s.rows[0]);
  // Up and down depend on the row's place among all rows of the script; the menu takes no filter,
  // so hidden rows count too.
  EXPECT_FALSE(first.canMoveUp);
  EXPECT_TRUE(first.canMoveDown);
  EXPECT_FALSE(SP::rowMenu(s, s.rows[4]).canMoveDown);
  EXPECT_EQ(first.editSound, "Edit Words");
  ASSERT_EQ(first.kinds.size(), 5u);
  EXPECT_EQ(first.kinds[0].title, "Voice-Over");
  EXPECT_TRUE(first.kinds[0].on);
  EXPECT_EQ(SP::kindToStore(first, HeardKind::voice), std::nullopt) << "the kind already on changes nothing";
  EXPECT_EQ(SP::kindToStore(first, HeardKind::music), HeardKind::music);
  EXPECT_TRUE(first.ownWordsEnabled);

  // In a story a row with an empty sound still holds voice as its kind, but nobody has chosen it.
  // So no kind is marked, and choosing voice is a real change to store, unlike in the script
  // above.
  s.kind = ScriptKind::story;
  SP::RowMenu fresh = SP::rowMenu(s, s.rows[1]);
  EXPECT_EQ(fresh.editSound, "Edit Sound");
  for (const auto& k : fresh.kinds) EXPECT_FALSE(k.on) << k.title << ": an undecided sound has none on";
  EXPECT_EQ(SP::kindToStore(fresh, HeardKind::voice), HeardKind::voice);

  // Music has no spoken words, so the choice of own words is off for it.
  s.rows[2].sound.kind = HeardKind::music;
  EXPECT_FALSE(SP::rowMenu(s, s.rows[2]).ownWordsEnabled);
  AVScript one;
  one.rows = {row("only", "x")};
  SP::RowMenu alone = SP::rowMenu(one, one.rows[0]);
  EXPECT_FALSE(alone.canMoveUp || alone.canMoveDown);
}

TEST(ScriptPage, TheToolbarAndOutlineWords) {
  AVScript s;
  s.rows = {row("r1", "x")};
  // The space at the end belongs to the text, as the time follows it directly.
  EXPECT_EQ(SP::length(s).rows, "1 rows ");
  EXPECT_EQ(SP::length(s).time, "\u00B7 reads in about 0:02");
  s.kind = ScriptKind::story;
  EXPECT_EQ(SP::length(s).time, "\u00B7 runs about 0:02");

  AVScript p = sample();
  SP::Derived d = SP::Derived::make(p);
  // One selected row is named by its number, several only by how many they are. While a cell is
  // edited its key hints take the place of both.
  EXPECT_EQ(SP::status(false, {"r4"}, d), "Row 4 selected");
  EXPECT_EQ(SP::status(false, {"r1", "r4"}, d), "2 rows selected");
  EXPECT_EQ(SP::status(true, {"r4"}, d), "\u21A9 saves \u00B7 esc puts it back");
  EXPECT_EQ(SP::status(false, {}, d), "");
  // The progress counts rows that have a picture: of the five only r2 has none. A script without
  // rows gives 0, where dividing by its row count would not give a number.
  EXPECT_EQ(SP::drafting(p), "Writing what we see under each line, from the style. 4 of 5.");
  EXPECT_DOUBLE_EQ(SP::draftingValue(AVScript{}), 0);

  // Note 3 names rows in both sections and counts in each. Arrival has it as its only written
  // note, since note 1 is turned over; Lake has notes 2 and 3.
  p.notes = {note(1, {"r1"}, PrepNoteState::turnedOver), note(2, {"r3"}), note(3, {"r3", "r1"})};
  auto sections = SP::sections(p);
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].title, "1 Arrival");
  EXPECT_EQ(sections[0].count, "1") << "only the written note counts";
  EXPECT_TRUE(sections[0].director);
  EXPECT_EQ(sections[0].firstRow, "r1");
  EXPECT_EQ(sections[1].count, "2");
  // With no written note left, Lake's count changes its meaning: it is now the rows its
  // turned-over note covers, and the director mark goes off.
  p.notes = {note(1, {"r3"}, PrepNoteState::turnedOver)};
  sections = SP::sections(p);
  EXPECT_EQ(sections[1].count, "1") << "a turned-over note: the number of rows";
  EXPECT_FALSE(sections[1].director);
  EXPECT_EQ(SP::styleButton(std::nullopt), "No style");
  EXPECT_EQ(SP::outlineTitle(ScriptFilter::changed), "Changed by the editor");
  EXPECT_EQ(SP::outlineIcon(ScriptFilter::empty), "questionmark.circle");
}

TEST(ScriptPage, WidthTiersBeginAtTheirWidths) {
  struct Case {
    double available;
    double gap, space, board;
  };
  // Each width is tried on both sides of a limit: 1303 is still in the narrow tier and 1304 in the
  // middle one, 1503 in the middle and 1504 in the wide. The lower limit belongs to its tier, and
  // 0 falls into the narrowest.
  const Case cases[] = {{1303, 28, 13, 80},  {1304, 34, 16, 104}, {1503, 34, 16, 104},
                        {1504, 40, 19, 128}, {0, 28, 13, 80},     {3000, 40, 19, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.available);
    SP::Tier t = SP::tier(c.available);
    EXPECT_EQ(t.gap, c.gap);
    EXPECT_EQ(t.space, c.space);
    EXPECT_EQ(t.board, c.board);
  }
}

TEST(ScriptPage, CellsPromptAndLabelByWhatTheRowHolds) {
  AVScript s = sample();
  AVRow r = row("x", "");
  EXPECT_EQ(SP::picturePlaceholder(r), "What do we see?");
  EXPECT_EQ(SP::boardShows(r), "hatch");
  // The hint is shown as it was written; its spaces at the ends are kept.
  r.hint = "  a lamp ";
  EXPECT_EQ(SP::picturePlaceholder(r), "Writer\u2019s idea:   a lamp ");
  // A question outranks the hint in the placeholder and the hatch on the board, even though the
  // hint is still there. A picture text outranks both on the board.
  r.question = PrepQuestion{};
  EXPECT_EQ(SP::picturePlaceholder(r), "Nothing yet.");
  EXPECT_EQ(SP::boardShows(r), "empty");
  r.picture.text = "A lamp";
  EXPECT_EQ(SP::boardShows(r), "board");

  // The size and the move are each optional. The dot stands only between two words, so one alone
  // comes without it.
  AVPicture pic;
  EXPECT_EQ(SP::shotWords(pic), "");
  pic.size = ShotSize::close;
  EXPECT_EQ(SP::shotWords(pic), "Close");
  pic.move = ShotMove::track;
  EXPECT_EQ(SP::shotWords(pic), "Close \u00B7 Moves alongside");
  pic.size.reset();
  EXPECT_EQ(SP::shotWords(pic), "Moves alongside");

  struct Case {
    const char* name;
    ScriptKind kind;
    HeardKind heard;
    std::optional<std::string> speaker;
    bool ownWords;
    std::optional<std::string> line;
    std::string placeholder;
    bool described;
  };
  // A voice without a speaker gets the general label in a script, but none in a fresh story row. A
  // named voice is set in capitals with (VO), while a speaker on camera has the name alone. A
  // sound is described, not quoted, when it is music, silence or an effect, or when the speaker
  // uses own words.
  const Case cases[] = {
      {"fresh story row", ScriptKind::story, HeardKind::voice, {}, false, {}, "What do we hear?", false},
      {"fresh script row", ScriptKind::script, HeardKind::voice, {}, false, "VOICE-OVER", "What\u2019s said?", false},
      {"narrator, own words", ScriptKind::script, HeardKind::voice, "Narrator", true, "NARRATOR (VO) \u00B7 OWN WORDS",
       "What about?", true},
      {"host on camera", ScriptKind::script, HeardKind::onCamera, "Host", false, "HOST", "What\u2019s said?", false},
      {"music", ScriptKind::script, HeardKind::music, {}, false, {}, "Music.", true},
      {"silence", ScriptKind::story, HeardKind::silence, {}, false, {}, "Silence.", true},
      {"effect", ScriptKind::script, HeardKind::effect, {}, false, {}, "Sound.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.kind = c.kind;
    AVRow cell = row("y", "");
    cell.sound.kind = c.heard;
    cell.sound.speaker = c.speaker;
    if (c.ownWords) cell.sound.ownWords = true;
    EXPECT_EQ(SP::speakerLine(s, cell), c.line);
    EXPECT_EQ(SP::soundPlaceholder(s, cell), c.placeholder);
    EXPECT_EQ(SP::described(cell.sound), c.described);
  }
}

TEST(ScriptPage, APreviewSeedsOnlyRowsThatExist) {
  AVScript s = sample();
  PrepPreview p;
  // A preview counts rows from 1. Of these only 2 names a row, r2; 0 and 9 fall outside the five
  // and are dropped without a failure. The same goes for editing row 7 and for the open beat -1.
  p.selected = {0, 2, 9};
  p.editing = 7;
  p.find = "door";
  p.tab = PrepSheetTab::questions;
  p.openBeats = {5, -1};
  SP::Seeded seeded = SP::seed(s, p);
  EXPECT_EQ(seeded.selected, (std::set<std::string>{"r2"}));
  EXPECT_EQ(seeded.previewFocus, std::nullopt);
  EXPECT_EQ(seeded.previewText, std::nullopt);
  EXPECT_EQ(seeded.openStory, (std::set<std::string>{"r5"}));
  EXPECT_EQ(seeded.tab, PrepSheetTab::questions);
  p.editing = 3;
  p.editingText = "Wide.";
  seeded = SP::seed(s, p);
  // Row 3 exists, so this time both the focus and the text to show in it are seeded.
  EXPECT_EQ(seeded.previewFocus, "r3");
  EXPECT_EQ(seeded.previewText, "Wide.");
}
