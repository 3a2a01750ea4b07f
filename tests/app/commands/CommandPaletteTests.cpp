// The palette's results and its keys over the sample film: ranking,
// limits, recent and suggested commands, the quick note, and how Return,
// Tab, Escape and the arrows drive it.

#include "app/AppTestSupport.hpp"
#include "app/commands/CommandPalette.hpp"
#include "app/commands/CommandResults.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

// Builds the least a command needs to be ranked. A reason makes the command disabled; without one
// it counts as runnable. No run function is set here, so a test that executes the item has to add
// its own.
CommandItem item(std::string id, CommandSection section, std::string title,
                 std::optional<std::string> reason = std::nullopt) {
  CommandItem i;
  i.id = std::move(id);
  i.section = section;
  i.title = std::move(title);
  i.disabledReason = std::move(reason);
  return i;
}

// Reduces rows to their ids in display order, so one comparison checks both which rows came and
// how they were ranked.
std::vector<std::string> rowIDs(const std::vector<CommandRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.item.id);
  return out;
}

// Keeps the order of the groups, so that comparing the result also proves no extra section
// appeared.
std::vector<CommandSection> sections(const std::vector<ResultGroup>& groups) {
  std::vector<CommandSection> out;
  for (const auto& g : groups) out.push_back(g.section);
  return out;
}

class PaletteTest : public ::testing::Test {
protected:
  // The recent list lives in the preferences and not in the film, so a fresh film alone would
  // still see what an earlier test ran. It is removed before and after each test for that reason.
  void SetUp() override {
    AppPreferences::remove(CommandPalette::recentKey);
    film = SampleFilm::make(Room::cut);
    // The film holds a plain pointer to the fixture's platform, which is how a test can read the
    // beeps that a refused command causes.
    film->platform = &platform;
  }
  void TearDown() override { AppPreferences::remove(CommandPalette::recentKey); }
  // Declared before the film on purpose: members are destroyed in reverse order, so the platform
  // outlives the film that points to it.
  korvessan::testing::FakePlatform platform;
  std::unique_ptr<FilmModel> film;
};

// Covers the order inside a section, the two row limits and the place of disabled commands, all
// with hand-made items so that the catalogue's contents don't matter.
TEST_F(PaletteTest, RankingLimitsAndTheDisabledPushedDown) {
  std::vector<CommandItem> items;
  for (int i = 0; i < 8; ++i)
    items.push_back(item("action.a" + std::to_string(i), CommandSection::actions, "Lock " + std::to_string(i)));
  // Placed first and starting with the query, this item would lead the list on score and order
  // alone. Only the rule for disabled commands can move it away.
  items.insert(items.begin(), item("action.off", CommandSection::actions, "Lock it", "Not now"));
  // "lock" starts at character 2 inside the word "Unlock", so this scores far below the titles
  // that begin with the query.
  items.push_back(item("action.mid", CommandSection::actions, "Unlock"));
  for (int i = 0; i < 45; ++i) items.push_back(item("note." + std::to_string(i), CommandSection::notes, "Note"));

  // Ten actions match here and six are shown: a0 to a5 fill the limit, leaving out a6, a7,
  // "Unlock" and the disabled one. The notes do not match, so their section is absent and not
  // merely empty.
  auto groups = CommandResults::groups(*film, items, "lock", std::nullopt, "");
  ASSERT_EQ(sections(groups), std::vector<CommandSection>{CommandSection::actions});
  // Equal scores keep catalogue order; the disabled one sinks below "Unlock".
  EXPECT_EQ(rowIDs(groups[0].rows),
            (std::vector<std::string>{"action.a0", "action.a1", "action.a2", "action.a3", "action.a4", "action.a5"}));

  // With a filter and nothing typed the section can be browsed, and 45 notes are cut to 40. Typing
  // "note" under the same filter brings back the limit of six.
  groups = CommandResults::groups(*film, items, "", CommandSection::notes, "");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rows.size(), 40u);
  EXPECT_TRUE(groups[0].rows[0].hits.empty());
  groups = CommandResults::groups(*film, items, "note", CommandSection::notes, "");
  EXPECT_EQ(groups[0].rows.size(), 6u);

  std::vector<CommandItem> two = {item("action.on", CommandSection::actions, "Lock picture"),
                                  item("action.off", CommandSection::actions, "Lock scene", "Picture is locked")};
  // The swap puts the disabled command first in the catalogue. Without it, keeping the given order
  // would already produce the expected result and the check would prove nothing.
  std::swap(two[0], two[1]);
  groups = CommandResults::groups(*film, two, "lock", std::nullopt, "");
  EXPECT_EQ(rowIDs(groups[0].rows), (std::vector<std::string>{"action.on", "action.off"}));
  EXPECT_EQ(CommandResults::firstRunnable(CommandResults::flat(groups)), 0);
  // An empty list also gives 0, which is then not a valid row, so a caller has to check that there
  // are rows before it uses the index.
  EXPECT_EQ(CommandResults::firstRunnable({}), 0);
}

// The query "n", a space and some text offers a note at the playhead, shown as 0:46 in the sample
// film. The row is recognised by its id in the first place of the first group.
TEST_F(PaletteTest, TheQuickNoteRow) {
  std::vector<CommandItem> items;
  // These titles contain "n", a space and "n" in order, so "n n" matches all eight of them as a
  // scattered hit besides asking for a quick note.
  for (int i = 0; i < 8; ++i) items.push_back(item("action.n" + std::to_string(i), CommandSection::actions, "Nudge n"));
  struct Case {
    std::string query;
    std::optional<std::string> title;  // none: no quick-note row
  };
  // The letter may be in either case and extra spaces before the text are dropped, but text must
  // follow: "n " gives no row. The space is required as well, so "nx y" is an ordinary search.
  for (const auto& k : std::vector<Case>{{"n", std::nullopt},
                                         {"n ", std::nullopt},
                                         {"N  Tighten the gap", "Add note at 0:46: Tighten the gap"},
                                         {"n x", "Add note at 0:46: x"},
                                         {"nx y", std::nullopt}}) {
    SCOPED_TRACE(k.query);
    auto groups = CommandResults::groups(*film, items, k.query, std::nullopt, "");
    const bool quick = !groups.empty() && groups[0].rows[0].item.id == "action.noteToSelf";
    EXPECT_EQ(quick, k.title.has_value());
    if (quick) EXPECT_EQ(groups[0].rows[0].item.title, *k.title);
  }
  // With the quick note, every matching action follows it, past the limit of six.
  auto groups = CommandResults::groups(*film, items, "n n", std::nullopt, "");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].rows.size(), 9u);
  // A filter of recent shows the quick-note group alone.
  groups = CommandResults::groups(*film, items, "n x", CommandSection::recent, "");
  EXPECT_EQ(sections(groups), std::vector<CommandSection>{CommandSection::actions});
  EXPECT_EQ(groups[0].rows.size(), 1u);

  // A film without a cut still gets the row, but with a reason that disables it, so the director
  // learns why the note can't be added.
  FilmModel empty;
  groups = CommandResults::groups(empty, {}, "n later", std::nullopt, "");
  EXPECT_EQ(groups[0].rows[0].item.disabledReason, "Nothing to watch yet");
}

// A query of blanks counts as nothing typed. The recent ids are passed in as text, so these cases
// need nothing stored in the preferences.
TEST_F(PaletteTest, RecentAndSuggestedWhenNothingIsTyped) {
  CommandCatalog catalog(*film, nullptr, {}, {});
  const auto items = catalog.items();
  auto groups = CommandResults::groups(*film, items, "  ", std::nullopt, "");
  ASSERT_EQ(sections(groups), std::vector<CommandSection>{CommandSection::suggested});
  EXPECT_EQ(rowIDs(groups[0].rows),
            (std::vector<std::string>{"action.screening", "action.playChanges", "action.turnOver"}));

  // The ids are separated by newlines. The blank line and "help.gone" produce no rows, and of the
  // six ids left only five are shown, so "action.end" falls off. "action.turnOver" is now a recent
  // command and therefore disappears from the suggestions below.
  groups = CommandResults::groups(
      *film, items, "", std::nullopt,
      "action.turnOver\n\nhelp.gone\naction.brief\naction.mark\naction.play\naction.stop\naction.end");
  ASSERT_EQ(sections(groups), (std::vector<CommandSection>{CommandSection::recent, CommandSection::suggested}));
  EXPECT_EQ(rowIDs(groups[0].rows),
            (std::vector<std::string>{"action.turnOver", "action.brief", "action.mark", "action.play", "action.stop"}));
  // The copy shown under recent takes that section in place of its own. Because the identity
  // starts with the section's name, the same command listed elsewhere remains a different row.
  EXPECT_EQ(groups[0].rows[0].item.section, CommandSection::recent);
  EXPECT_EQ(groups[0].rows[0].identity(), "Recentaction.turnOver");
  EXPECT_EQ(rowIDs(groups[1].rows), (std::vector<std::string>{"action.screening", "action.playChanges"}));

  // The finish room with the picture unlocked: no unlock suggestion.
  film->state().setRoom(Room::finish);
  // The items are read from the catalogue again, because the list taken earlier describes the film
  // as it was in the cut room.
  groups = CommandResults::groups(*film, catalog.items(), "", std::nullopt, "");
  EXPECT_EQ(rowIDs(groups.back().rows), (std::vector<std::string>{"action.export", "action.share"}));
}

// One palette is driven through a long chain of keys, so each step starts from the query, filter
// and selection left by the step before. Inserting a key press in the middle changes what the
// later checks see.
TEST_F(PaletteTest, ArrowsEscapeAndTab) {
  CommandPalette palette;
  palette.setFilmObject(film.get());
  film->layers().setShowCommandMenu(true);
  palette.open();
  // A preview installs no key filter.
  EXPECT_FALSE(palette.keysInstalled());
  palette.setQuery("lock");
  const int rows = palette.rowCount();
  // At least three rows are needed for the arrow checks to mean anything, and the rows are indexed
  // right after this.
  ASSERT_GT(rows, 2);
  EXPECT_EQ(palette.flat()[size_t(palette.selected())].item.id, "action.lockScene");
  EXPECT_TRUE(palette.handleKey(Qt::Key_Up, 0));
  EXPECT_EQ(palette.selected(), 0);
  // Three presses more than there are rows still end on the last one: the selection stops at the
  // bottom and does not wrap to the top.
  for (int i = 0; i < rows + 3; ++i) palette.handleKey(Qt::Key_Down, 0);
  EXPECT_EQ(palette.selected(), rows - 1);
  // False tells the caller that the key was not used, so a letter is not swallowed by the
  // palette's navigation.
  EXPECT_FALSE(palette.handleKey(Qt::Key_A, 0));

  // Tab from no filter narrows to the first section with results, then back.
  palette.handleKey(Qt::Key_Tab, 0);
  EXPECT_EQ(palette.filter(), CommandSection::actions);
  EXPECT_EQ(palette.tabHint(), "Next section");
  // With "lock" typed, the second Tab returns to no filter and does not step on to another
  // section.
  palette.handleKey(Qt::Key_Tab, 0);
  EXPECT_EQ(palette.filter(), std::nullopt);

  // A help card, then the query, then the filter, then the palette itself.
  palette.setFilter(CommandSection::help);
  palette.runRow(0, false);
  EXPECT_TRUE(palette.hasHelp());
  EXPECT_EQ(palette.helpTitle(), "What does locking a scene do?");
  EXPECT_EQ(palette.escHint(), "Back");
  EXPECT_TRUE(film->layers().showCommandMenu());
  palette.handleKey(Qt::Key_Escape, 0);
  EXPECT_FALSE(palette.hasHelp());
  EXPECT_EQ(palette.escHint(), "Clear");
  // Each Escape undoes one layer only. Clearing the query must leave the help filter in place, and
  // the hint changes with each layer to say what the next press will do.
  palette.handleKey(Qt::Key_Escape, 0);
  EXPECT_EQ(palette.query(), "");
  EXPECT_EQ(palette.filter(), CommandSection::help);
  EXPECT_EQ(palette.escHint(), "Close");
  palette.handleKey(Qt::Key_Escape, 0);
  EXPECT_EQ(palette.filter(), std::nullopt);
  EXPECT_TRUE(film->layers().showCommandMenu());
  palette.handleKey(Qt::Key_Escape, 0);
  EXPECT_FALSE(film->layers().showCommandMenu());

  // With nothing typed, Tab walks all seven sections and back to none.
  std::vector<std::optional<CommandSection>> walked;
  // Eight presses are seven sections plus the step back to no filter. The query is empty at this
  // point, so sections are not skipped for lack of matches.
  for (int i = 0; i < 8; ++i) {
    palette.handleKey(Qt::Key_Tab, 0);
    walked.push_back(palette.filter());
  }
  EXPECT_EQ(walked, (std::vector<std::optional<CommandSection>>{
                        CommandSection::actions, CommandSection::notes, CommandSection::scenes, CommandSection::takes,
                        CommandSection::cuts, CommandSection::settings, CommandSection::help, std::nullopt}));
  // No section has a result for this query, so Tab finds nothing to narrow to and the filter stays
  // unset.
  palette.setQuery("zzzzqqq");
  palette.handleKey(Qt::Key_Tab, 0);
  EXPECT_EQ(palette.filter(), std::nullopt);
  EXPECT_EQ(palette.context(), "Cut · Cut 3");
}

// The film changing under the open palette moves its rows; the highlight
// stays on the command it was on, so Return runs what the director sees.
TEST_F(PaletteTest, TheHighlightStaysOnItsCommandWhenTheFilmChangesUnderIt) {
  CommandPalette palette;
  palette.setFilmObject(film.get());
  palette.open();
  palette.setQuery("lock");
  ASSERT_GT(palette.rowCount(), 2);
  // Pressing Down once per row reaches the last row from any start. That row is a help topic,
  // which leaves room for a new note row to appear above it.
  for (int i = 0; i < palette.rowCount(); ++i) palette.handleKey(Qt::Key_Down, 0);
  const int before = palette.selected();
  const std::string chosen = palette.flat()[size_t(before)].identity();
  ASSERT_EQ(palette.flat()[size_t(before)].item.section, CommandSection::help) << chosen;

  // A note that matches comes in, so its row stands before the highlighted one.
  std::vector<ReviewComment> notes = film->notes();
  ReviewComment note;
  note.id = "note-lock";
  note.number = 99;
  note.createdAt = 5;
  note.scope = "moment";
  note.time = MediaTime::fromSeconds(3);
  note.noteState = NoteState::written;
  note.text = "Lock the harbour shot sooner";
  notes.push_back(note);
  film->state().setNotes(notes);
  // The new rows are waited for and not read straight after setNotes, so the check does not depend
  // on the palette refreshing within that call.
  ASSERT_TRUE(korvessan::testing::spinUntil([&] {
    for (const CommandRow& row : palette.flat())
      if (row.item.id == "note.note-lock") return true;
    return false;
  })) << "the note's row never came";
  EXPECT_EQ(palette.flat()[size_t(palette.selected())].identity(), chosen);
  // The same identity at the same index would also pass if nothing had been inserted. The larger
  // index proves that the rows moved and the highlight moved with them.
  EXPECT_GT(palette.selected(), before) << "the rows did not move, so nothing was tested";

  // A highlighted row that goes leaves the highlight on the first runnable row.
  palette.setQuery("harbour shot sooner");
  ASSERT_EQ(palette.flat()[size_t(palette.selected())].item.id, "note.note-lock");
  // The note was pushed last, so dropping the last element restores the film's own notes.
  notes.pop_back();
  film->state().setNotes(notes);
  ASSERT_TRUE(korvessan::testing::spinUntil([&] {
    for (const CommandRow& row : palette.flat())
      if (row.item.id == "note.note-lock") return false;
    return true;
  }));
  EXPECT_EQ(palette.selected(), CommandResults::firstRunnable(palette.flat()));
}

// Recent commands are checked through the stored text, since that is what survives the palette.
// The later steps then separate running at once, running after closing and refusing to run.
TEST_F(PaletteTest, RunningRemembersTheRecentAndRefusesTheDisabled) {
  CommandPalette palette;
  palette.setFilmObject(film.get());
  palette.open();
  // The catalogue is rebuilt on each call, so an item reflects the film at that moment. Returning
  // from inside the loop skips the failure at the end, which is reached only when no item has the
  // id.
  auto runByID = [&](const std::string& id) {
    CommandCatalog catalog(*film, nullptr, {}, {});
    for (const auto& i : catalog.items())
      if (i.id == id) return palette.run(i, false);
    ADD_FAILURE() << "no item " << id;
  };
  // Six commands are run although five are remembered, so the first one, six[0], must be pushed
  // out.
  const std::vector<std::string> six = {"settings.general.When Korvessan opens", "settings.general.Film grain",
                                        "settings.general.Audio output",         "settings.general.Reduce motion",
                                        "settings.editor.Follow the brief",      "settings.cutting.Transitions"};
  for (const auto& id : six) runByID(id);
  auto recent = [] { return AppPreferences::text(CommandPalette::recentKey).value_or(""); };
  // The newest id comes first and newlines separate them, the same form that the results read.
  EXPECT_EQ(recent(), six[5] + "\n" + six[4] + "\n" + six[3] + "\n" + six[2] + "\n" + six[1]);
  // Running a remembered command again moves it to the front and does not add it twice. The list
  // keeps its five entries, so six[1] is not pushed out.
  runByID(six[3]);
  EXPECT_EQ(recent(), six[3] + "\n" + six[5] + "\n" + six[4] + "\n" + six[2] + "\n" + six[1]);

  // Help records nothing and drops any help id; the palette stays open.
  AppPreferences::set(CommandPalette::recentKey, std::string("help.x\n") + six[0]);
  film->layers().setShowCommandMenu(true);
  palette.setQuery("read-back");
  ASSERT_GT(palette.rowCount(), 0);
  ASSERT_EQ(palette.flat()[0].item.id, "help.What is a read-back?");
  palette.runRow(0, false);
  EXPECT_EQ(recent(), six[0]);
  EXPECT_TRUE(film->layers().showCommandMenu());
  EXPECT_TRUE(palette.hasHelp());
  // Comparing the first 16 characters avoids repeating the whole help text; the curly apostrophe
  // counts as one of them.
  EXPECT_EQ(palette.helpBody().left(16), "The editor’s pla");

  // A disabled command only beeps.
  CommandItem off = item("action.off", CommandSection::actions, "Off", "Not now");
  bool ran = false;
  off.run = [&] { ran = true; };
  palette.run(off, false);
  EXPECT_EQ(platform.beeps, 1);
  EXPECT_FALSE(ran);
  EXPECT_EQ(recent(), six[0]);

  // Ctrl+Return on a command that keeps the palette open runs it at once.
  CommandItem stay = item("action.stay", CommandSection::actions, "Stay");
  // Both this flag and Ctrl are needed to keep the menu open. The same item run without Ctrl,
  // further down, closes it.
  stay.keepsOpen = true;
  stay.run = [&] { ran = true; };
  palette.run(stay, true);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(film->layers().showCommandMenu());
  // Without Ctrl it closes first and runs on the next turn.
  ran = false;
  palette.run(stay, false);
  EXPECT_FALSE(film->layers().showCommandMenu());
  EXPECT_FALSE(ran);
  EXPECT_TRUE(korvessan::testing::spinUntil([&] { return ran; }));
}

// Two ways of presetting the palette are set before it opens, since both take effect in open().
TEST_F(PaletteTest, OpeningAdoptsThePendingFilterAndThePresetQuery) {
  CommandPalette palette;
  palette.setFilmObject(film.get());
  // The function returns a reference to a value shared by all palettes. Opening takes the filter
  // and clears it, so that the next opening does not start filtered again.
  CommandMenuLaunch::pendingFilter() = CommandSection::takes;
  // The preset query belongs to one film model, unlike the pending filter.
  CommandPreview::setQuery(*film, "12");
  palette.open();
  EXPECT_EQ(palette.filter(), CommandSection::takes);
  EXPECT_FALSE(CommandMenuLaunch::pendingFilter());
  EXPECT_EQ(palette.query(), "12");
  EXPECT_EQ(palette.context(), "Takes");

  // A model made where a destroyed one stood inherits no preset.
  const FilmModel* where = film.get();
  film.reset();
  auto next = std::make_unique<FilmModel>();
  // Reuse of the address can't be forced, so this check applies only when it happens. The one
  // below holds in either case.
  if (next.get() == where) EXPECT_FALSE(CommandPreview::query(*next));
  EXPECT_FALSE(CommandPreview::query(*next));
}

}  // namespace
