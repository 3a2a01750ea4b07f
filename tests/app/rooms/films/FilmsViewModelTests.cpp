/*
 * Drives the films screen's view model without a window and checks what it shows, which keys it
 * takes and what reaches the disk. Tests of list, grid and subtitle rules hand the app preview
 * summaries; the others make real films in a temp folder, register them, close them and have the
 * app reload its list. Cards are read separately by an index that the whole process shares, so a
 * test that needs menu rules or progress refreshes it and waits for it to settle. The fixture
 * waits again at the end, which keeps one test's loads out of the next.
 */
#include "app/models/AppModel.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/rooms/films/FilmMarkPoster.hpp"
#include "app/rooms/films/FilmsTestSupport.hpp"
#include "app/rooms/films/FilmsViewModel.hpp"

#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <unistd.h>

#include <numbers>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// A summary with no film behind it. Its path follows from the name, so two calls with the same
// name describe the same film, and a test can select one by writing out "/films/F.korvessan".
FilmSummary film(const std::string& name, const std::string& status = "New film · Write the brief", bool busy = false,
                 std::optional<std::string> waiting = std::nullopt) {
  FilmSummary f;
  f.id = f.path = "/films/" + name + ".korvessan";
  f.name = name;
  f.status = status;
  f.editorBusy = busy;
  f.waiting = waiting;
  return f;
}

// Keeps the order, so comparing the result checks the sorting as well as the filter.
std::vector<std::string> names(const std::vector<FilmSummary>& films) {
  std::vector<std::string> out;
  for (const auto& f : films) out.push_back(f.name);
  return out;
}

// The members build on one another in this order: the app takes the platform, and the screen is
// given a pointer to the app. Being declared last, the screen is destroyed first, while the app it
// points to still exists.
class FilmsViewModelTest : public ::testing::Test {
protected:
  AppPlaces places;
  FakePlatform platform;
  AppModel app{platform, {"korvessan-app"}};
  FilmsViewModel screen;

  void SetUp() override { screen.setApp(&app); }
  // No load of this test's films outlives it.
  void TearDown() override { settle(); }
  // The order of the names is the order the recent sort shows.
  void preview(const std::vector<std::string>& list) {
    std::vector<FilmSummary> films;
    for (const auto& n : list) films.push_back(film(n));
    app.setPreviewFilms(films);
  }
  // Waits only while something is loading, because with an idle index there may be no signal left
  // to come. A failed wait ends this helper but not the test that called it.
  void settle() {
    auto& index = FilmLibraryIndex::shared();
    if (!index.loading().empty()) {
      ASSERT_TRUE(waitForSignal(&index, &FilmLibraryIndex::settled));
    }
  }
};

TEST_F(FilmsViewModelTest, SearchAndSort) {
  preview({"Film 10", "Night shift", "Film 2", "banana", "Apple", "Café noir", "Cafe au lait"});
  struct Case {
    const char* search;
    FilmsViewModel::Sort sort;
    std::vector<std::string> shown;
    bool newCard;
  };
  // The new film card depends on the raw search text: blanks alone still list every film but hide
  // the card. Outer spaces, no-break and ideographic ones included, are ignored, while a leading
  // newline is not and matches nothing. Case is ignored but accents count, and an e with a
  // combining accent equals the single letter é. By name, digits compare as numbers, so Film 2
  // comes before Film 10.
  const std::vector<Case> cases = {
      {"",
       FilmsViewModel::Sort::recent,
       {"Film 10", "Night shift", "Film 2", "banana", "Apple", "Café noir", "Cafe au lait"},
       true},
      {"   \t",
       FilmsViewModel::Sort::recent,
       {"Film 10", "Night shift", "Film 2", "banana", "Apple", "Café noir", "Cafe au lait"},
       false},
      {"  FILM ", FilmsViewModel::Sort::recent, {"Film 10", "Film 2"}, false},
      {"\u00A0film\u3000", FilmsViewModel::Sort::recent, {"Film 10", "Film 2"}, false},
      {"film", FilmsViewModel::Sort::name, {"Film 2", "Film 10"}, false},
      {"",
       FilmsViewModel::Sort::name,
       {"Apple", "banana", "Cafe au lait", "Café noir", "Film 2", "Film 10", "Night shift"},
       true},
      {"cafe", FilmsViewModel::Sort::recent, {"Cafe au lait"}, false},
      {"CAFÉ", FilmsViewModel::Sort::recent, {"Café noir"}, false},
      {"cafe\u0301", FilmsViewModel::Sort::recent, {"Café noir"}, false},
      {"status", FilmsViewModel::Sort::recent, {}, false},
      {"\nfilm", FilmsViewModel::Sort::recent, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search);
    screen.search = c.search;
    screen.sort = c.sort;
    EXPECT_EQ(names(screen.shown()), c.shown);
    EXPECT_EQ(screen.showsNewCard(), c.newCard);
    // The subtitle counts every film, shown or not.
    EXPECT_EQ(screen.subtitle(), "7 films");
  }
}

// The films are registered one after another, so the last one registered leads the recent order.
// Renaming the oldest moves it to the front without opening it, and the library's own table must
// carry the new name too.
TEST_F(FilmsViewModelTest, RecentOrderFollowsTheLibraryAndARenameComesFirst) {
  std::vector<std::string> paths;
  for (const char* name : {"One", "Two", "Three"}) {
    FilmMaker f(places.root / (std::string(name) + ".korvessan"), name);
    // The store is closed before the app looks at the film; the path stays readable afterwards.
    f.registered().close();
    paths.push_back(f.path());
  }
  app.reloadFilms();
  EXPECT_EQ(names(screen.shown()), (std::vector<std::string>{"Three", "Two", "One"}));
  auto one = screen.shown().back();
  screen.startRename(one);
  screen.renameText = "Uno";
  screen.commitRename(one);
  EXPECT_FALSE(screen.renaming);
  settle();
  EXPECT_EQ(names(screen.shown()), (std::vector<std::string>{"Uno", "Three", "Two"}));
  // Read through the sqlite shell, so the check doesn't rest on what the app holds in memory.
  EXPECT_EQ(sqliteShell((places.root / "projects.sqlite").string(), "SELECT name FROM projects ORDER BY name;"),
            "Three\nTwo\nUno\n");
}

TEST_F(FilmsViewModelTest, ArrowsWalkTheGridInClampedSteps) {
  preview({"A", "B", "C", "D", "E", "F"});
  struct Step {
    int key;
    std::string selected;
  };
  // Up and Down move four places and Left and Right one, held within the list. From B at index 1,
  // Down gives 5, which is F; Down again would give 9 and stays at 5. Up returns to 1, and Up once
  // more would give -3 and stops at 0, which is A.
  const std::vector<Step> walk = {{Qt::Key_Right, "B"}, {Qt::Key_Down, "F"},  {Qt::Key_Down, "F"},
                                  {Qt::Key_Up, "B"},    {Qt::Key_Up, "A"},    {Qt::Key_Left, "A"},
                                  {Qt::Key_Down, "E"},  {Qt::Key_Right, "F"}, {Qt::Key_Right, "F"}};
  // Before anything has been selected, the first shown film counts as the selected one. That
  // differs from a selection the search hides, which gives none.
  EXPECT_EQ(screen.selected()->name, "A");
  for (const auto& step : walk) {
    EXPECT_TRUE(screen.key(step.key, Qt::NoModifier, false));
    EXPECT_EQ(screen.selected()->name, step.selected);
  }

  // The selected film hidden by the search: nothing is selected, Return and
  // Ctrl+Backspace pass, and Right starts from the first shown film.
  screen.search = "a";
  EXPECT_EQ(names(screen.shown()), std::vector<std::string>{"A"});
  preview({"Ab", "Ac", "Ad", "F"});
  screen.selection = "/films/F.korvessan";
  screen.search = "a";
  EXPECT_FALSE(screen.selected());
  EXPECT_FALSE(screen.key(Qt::Key_Return, Qt::NoModifier, false));
  EXPECT_FALSE(screen.key(Qt::Key_Backspace, Qt::ControlModifier, false));
  EXPECT_FALSE(screen.trashing);
  EXPECT_TRUE(screen.key(Qt::Key_Right, Qt::NoModifier, false));
  // The shown films are Ab, Ac and Ad. The hidden selection counts as index 0, so one step right
  // lands on index 1.
  EXPECT_EQ(screen.selected()->name, "Ac");

  // Return and Ctrl+Backspace are the grid's only while no text field has the keys.
  struct KeyCase {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool textHasFocus;
    bool taken;
    bool trashing;
  };
  const std::vector<KeyCase> keys = {
      {Qt::Key_Return, Qt::NoModifier, true, false, false},
      {Qt::Key_Return, Qt::NoModifier, false, true, false},
      {Qt::Key_Backspace, Qt::NoModifier, false, false, false},
      {Qt::Key_Backspace, Qt::ControlModifier, true, false, false},
      {Qt::Key_Backspace, Qt::ControlModifier, false, true, true},
      {Qt::Key_A, Qt::NoModifier, false, false, false},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.key);
    screen.trashing.reset();
    EXPECT_EQ(screen.key(k.key, k.modifiers, k.textHasFocus), k.taken);
    EXPECT_EQ(screen.trashing.has_value(), k.trashing);
  }
  EXPECT_EQ(screen.trashing->name, "Ac");
  // In a preview nothing opened.
  EXPECT_EQ(app.film(), nullptr);

  // With no film shown there is nowhere to move, so even an arrow key is passed on.
  screen.search = "zzz";
  EXPECT_FALSE(screen.key(Qt::Key_Down, Qt::NoModifier, false));
}

// The subtitle and the pill are both worked out from the summaries alone, with the editor's
// activity and its note counts taken from the status text.
TEST_F(FilmsViewModelTest, SubtitleAndPill) {
  struct Case {
    const char* name;
    std::vector<FilmSummary> films;
    std::string subtitle;
    EditorPillState pill;
  };
  using C = EditorPillState::Case;
  // The waiting count is of films, not notes: "2 notes waiting" and "1 note waiting" make 2. One
  // busy film is named, with progress from its status, so 2 of 5 notes gives 0.4 and 0 of 0 gives
  // 0.0 instead of a division by zero. Several busy films share the word Cutting, even if one is
  // assembling, and show no progress.
  const std::vector<Case> cases = {
      {"none", {}, "0 films", EditorPillState::of(C::ready)},
      {"one, nobody busy", {film("Night Shoot")}, "1 film", EditorPillState::of(C::ready)},
      {"assembling",
       {film("Night Shoot", "Editor is building the assembly", true), film("Other", "x", false, "1 note waiting")},
       "2 films · 1 waiting for you",
       EditorPillState::withText(C::working, "Assembling Night Shoot")},
      {"cutting with a count",
       {film("Night shift", "Editor is cutting Cut 3 · 2 of 5 notes", true)},
       "1 film",
       EditorPillState::withText(C::working, "Cutting Night shift", 0.4)},
      {"zero notes",
       {film("Night shift", "Editor is cutting Cut 1 · 0 of 0 notes", true)},
       "1 film",
       EditorPillState::withText(C::working, "Cutting Night shift", 0.0)},
      {"three busy",
       {film("A", "Editor is building the assembly", true), film("B", "Editor is cutting", true),
        film("C", "Editor is cutting Cut 2 · 1 of 2 notes", true), film("D", "x", false, "2 notes waiting"),
        film("E", "x", false, "1 note waiting")},
       "5 films · 2 waiting for you",
       EditorPillState::withText(C::working, "Cutting 3 films")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.setPreviewFilms(c.films);
    EXPECT_EQ(screen.subtitle(), c.subtitle);
    EXPECT_EQ(screen.pill(), c.pill);
    // With no films at all the button has its normal look; as soon as there is one it turns steel.
    EXPECT_EQ(screen.newFilmKind().toStdString(), c.films.empty() ? "normal" : "steel");
  }
  // Five films are still listed from the last case, so only the open Trash sheet can account for
  // the change back to normal.
  screen.trashing = film("A");
  EXPECT_EQ(screen.newFilmKind(), "normal");
  EXPECT_FALSE(screen.newFilmEnabled());
}

// The turnover has no notes to count, so the 0.25 can only come from the percent stored with it.
TEST_F(FilmsViewModelTest, ThePillTakesTheCardsProgressFirst) {
  FilmMaker f(places.root / "Night Shoot.korvessan", "Night Shoot");
  f.turnover("assembly", TurnoverState::cutting, 0, 0, 0.25).registered().close();
  app.reloadFilms();
  // Being in the app's list is not enough: until the index has read the film's card, the pill
  // knows of no work. This check has to stay ahead of the refresh.
  EXPECT_EQ(screen.pill(), EditorPillState::of(EditorPillState::Case::ready));
  FilmLibraryIndex::shared().refresh(app.films());
  settle();
  EXPECT_EQ(screen.pill(), EditorPillState::withText(EditorPillState::Case::working, "Assembling Night Shoot", 0.25));
}

TEST(FilmMarkPoster, LightIsAStableAngleOfTheSeed) {
  EXPECT_DOUBLE_EQ(FilmMarkPoster::light(""), (29.6 / 999 + 1.1) * std::numbers::pi);
  const std::string path = "/home/you/Videos/Korvessan/Night Shoot.korvessan";
  EXPECT_EQ(FilmMarkPoster::light(path), FilmMarkPoster::light(path));
  std::set<double> angles;
  for (int i = 0; i < 50; ++i) {
    double a = FilmMarkPoster::light("/films/" + std::to_string(i));
    EXPECT_GE(a, 1.1 * std::numbers::pi);
    EXPECT_LE(a, 1.9 * std::numbers::pi);
    angles.insert(a);
  }
  // More than 40 of 50 means at least 41 different angles, which leaves room for nine repeats.
  EXPECT_GT(angles.size(), 40u);
}

// Full has a whole brief and two assets, Half a logline with no feeling, and Bare neither. Half
// shows that an incomplete brief can't be duplicated.
TEST_F(FilmsViewModelTest, MenuRulesRenamingAndOpening) {
  FilmMaker bare(places.root / "Bare.korvessan", "Bare");
  bare.registered().close();
  FilmMaker full(places.root / "Full.korvessan", "Full");
  full.brief("A night shift", "Tired, warm").assets(2).registered().close();
  FilmMaker half(places.root / "Half.korvessan", "Half");
  half.brief("A night shift", "").registered().close();
  app.reloadFilms();
  // Looks the film up afresh on each call, so the menu is asked about the summary as it stands
  // after a refresh. An unknown name gives an empty summary.
  auto byName = [&](const std::string& name) {
    for (const auto& f : screen.shown())
      if (f.name == name) return f;
    return FilmSummary{};
  };
  auto enabled = [&](const std::string& name) {
    std::vector<std::pair<std::string, bool>> out;
    for (const auto& item : screen.menu(byName(name))) out.emplace_back(item.label, item.enabled);
    return out;
  };
  using Items = std::vector<std::pair<std::string, bool>>;
  // Only two rows depend on the film's contents; the others are the same for all three films.
  auto expected = [](bool duplicate, bool footage) {
    return Items{{"Open", true},
                 {"Open in New Window", false},
                 {"Rename…", true},
                 {"Duplicate Brief", duplicate},
                 {"Show Footage in Files", footage},
                 {"", false},
                 {"Move to Trash…", true}};
  };
  // Before the index read them, neither is offered.
  EXPECT_EQ(enabled("Full"), expected(false, false));
  FilmLibraryIndex::shared().refresh(app.films());
  settle();
  EXPECT_EQ(enabled("Full"), expected(true, true));
  EXPECT_EQ(enabled("Bare"), expected(false, false));
  EXPECT_EQ(enabled("Half"), expected(false, false));

  // Renaming: a second "Rename…" drops the first name unapplied; a click on
  // the card being renamed opens nothing; blank and unchanged names write nothing.
  screen.startRename(byName("Bare"));
  screen.renameText = "Dropped";
  screen.startRename(byName("Half"));
  // The field starts with the film's current name, so the text typed for Bare is gone.
  EXPECT_EQ(screen.renameText, "Half");
  EXPECT_EQ(screen.renaming, half.path());
  // Half is still being renamed here, so the click must not open it.
  screen.click(byName("Half"));
  EXPECT_EQ(app.film(), nullptr);
  screen.renameText = "  ";
  screen.commitRename(byName("Half"));
  EXPECT_FALSE(screen.renaming);
  // The films are opened again from disk, which shows that neither "Dropped" nor the blank name
  // was written.
  EXPECT_EQ(ProjectStore(bare.path()).read().name, "Bare");
  EXPECT_EQ(ProjectStore(half.path()).read().name, "Half");

  // One click selects and opens.
  screen.click(byName("Bare"));
  EXPECT_EQ(screen.selection, bare.path());
  ASSERT_NE(app.film(), nullptr);
  EXPECT_EQ(app.film()->queries().filmTitle(), "Bare");
}

TEST_F(FilmsViewModelTest, CtrlNStartsAFilmWhereverTheKeysAreButNotUnderTheTrashSheet) {
  FilmSummary other = film("Other");
  struct Case {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    bool textHasFocus;
    bool sheetOpen;
    bool taken;
    std::string opened;  // "" for none
  };
  // Only Ctrl by itself counts, so adding Shift lets the key pass. Under the Trash sheet the key
  // is taken but starts nothing, so taken and opened are checked apart.
  const std::vector<Case> cases = {
      {"nothing focused", Qt::ControlModifier, false, false, true, "Untitled film"},
      {"in the search field", Qt::ControlModifier, true, false, true, "Untitled film 2"},
      {"under the Trash sheet", Qt::ControlModifier, false, true, true, ""},
      {"without Ctrl", Qt::NoModifier, false, false, false, ""},
      {"with Shift too", Qt::ControlModifier | Qt::ShiftModifier, false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Closing the film of the last case first means that whatever is open afterwards was opened by
    // this key.
    app.closeFilm();
    screen.trashing = c.sheetOpen ? std::optional<FilmSummary>(other) : std::nullopt;
    EXPECT_EQ(screen.key(Qt::Key_N, c.modifiers, c.textHasFocus), c.taken);
    EXPECT_EQ(app.film() && app.film()->project() ? app.film()->project()->name : "", c.opened);
  }
  // The two cases that start a film make "Untitled film" and "Untitled film 2". The absence of a
  // third shows that the other cases left nothing on disk either.
  EXPECT_TRUE(fs::exists(AppModel::libraryFolder() / "Untitled film 2.korvessan"));
  EXPECT_FALSE(fs::exists(AppModel::libraryFolder() / "Untitled film 3.korvessan"));
}

TEST_F(FilmsViewModelTest, TheSteadyRefreshListsAFilmAToolServerAdded) {
  FilmMaker first(places.root / "First.korvessan", "First");
  first.registered().close();
  // The screen must be started before the server runs, because it is the running screen's own
  // refresh that is tested.
  screen.start();
  ASSERT_EQ(names(screen.shown()), std::vector<std::string>{"First"});

  // An agent's tool server, a process of its own, makes a film while the
  // screen stays open.
  const fs::path made = places.root / "Night Shoot.korvessan";
  ChildLaunch how;
  how.program = KORVESSAN_BINARY;
  how.arguments = {"mcp"};
  // Pointing the server at the test's library is what lets the app find the film it registers.
  how.environment = {{"KORVESSAN_LIBRARY_PATH", (places.root / "projects.sqlite").string()},
                     {"KORVESSAN_CONFIG_DIR", (places.root / "config").string()}};
  how.input = ChildStream::pipe;
  // The replies are not read, so they go to null instead of a pipe that could fill up.
  how.output = ChildStream::null;
  how.errors = ChildStream::null;
  ChildProcess server = ChildProcesses::launch(how);
  JSONValue call = {
      {"jsonrpc", "2.0"},
      {"id", 2},
      {"method", "tools/call"},
      {"params",
       {{"name", "korvessan_create_project"}, {"arguments", {{"path", made.string()}, {"name", "Night Shoot"}}}}}};
  // One message to a line: the initialize request with id 1, the initialized notification, then
  // the tool call with id 2. The order is that of the protocol, which wants the handshake before
  // any call.
  const std::string lines =
      std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                  R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})") +
      "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n" + json::dump(call) + "\n";
  ASSERT_EQ(::write(server.input(), lines.data(), lines.size()), ssize_t(lines.size()));

  // Only looks at the list the app already has. The test never reloads it, so the film can appear
  // only through the screen's refresh.
  auto listed = [&] {
    for (const ProjectEntry& entry : app.films())
      if (entry.name == "Night Shoot") return true;
    return false;
  };
  ASSERT_TRUE(spinUntil(listed, 60'000));
  // The same refresh reads the new film's card.
  EXPECT_TRUE(spinUntil([&] { return FilmLibraryIndex::shared().card(made.string()) != nullptr; }, 60'000));
  EXPECT_EQ(names(screen.shown()), (std::vector<std::string>{"Night Shoot", "First"}));
  // The end of its input tells the server to finish, and it must do so by itself with status 0.
  server.closeInput();
  auto ended = server.waitFor(std::chrono::seconds(60));
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->status, 0);
}

// The preview summary carries the path of a real film, so an action that got through would change
// something the last checks can see.
TEST_F(FilmsViewModelTest, APreviewChangesNothing) {
  FilmMaker real(places.root / "Real.korvessan", "Real");
  real.registered().close();
  FilmSummary shown = film("Real");
  shown.id = shown.path = real.path();
  app.setPreviewFilms(std::vector<FilmSummary>{shown});
  // Attached after the preview films are set, so a signal from setting them isn't counted.
  QSignalSpy reloads(&app, &AppModel::filmsChanged);
  screen.start();
  screen.applicationBecameActive();
  EXPECT_EQ(reloads.count(), 0);
  EXPECT_TRUE(FilmLibraryIndex::shared().loading().empty());
  screen.click(shown);
  EXPECT_EQ(screen.selection, real.path());
  EXPECT_EQ(app.film(), nullptr);
  screen.startRename(shown);
  screen.renameText = "Renamed";
  screen.commitRename(shown);
  EXPECT_FALSE(screen.renaming);
  // Outside a preview this would make "Untitled film" in the library folder, which the last line
  // looks for.
  screen.newCard();
  screen.trashing = shown;
  screen.trash(shown);
  // The sheet still closes as usual; only the film must stay where it is.
  EXPECT_FALSE(screen.trashing);
  // Films handed to the app from outside are ignored too: the path is a real film and still
  // nothing opens.
  FilmsViewModel::received({real.path()}, app);
  EXPECT_EQ(app.film(), nullptr);
  EXPECT_EQ(ProjectStore(real.path()).read().name, "Real");
  EXPECT_TRUE(fs::exists(real.path()));
  EXPECT_FALSE(fs::exists(AppModel::libraryFolder() / "Untitled film.korvessan"));
}

}  // namespace
