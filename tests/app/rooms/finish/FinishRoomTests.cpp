// The finish room's rules: the checklist's rows over the sample finishing list
// and the defaults, the titlebar's main button, the delivery strip, the
// delivered panel's lines and the reveal, on preview models; and the
// finishing operations on a real film, read back with sqlite3.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/FinishFixtures.hpp"
#include "app/rooms/finish/FinishRoom.hpp"
#include "app/rooms/finish/FinishRoomView.hpp"
#include "app/fixtures/SampleFilm.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Puts films built from fixtures into chosen states and checks what the finish room shows or does.
// Two separate pieces of state drive most results: the DirectingState, which is copied, edited and
// set back whole, and the delivery's items, set directly on the film. The helpers shape both; the
// tests then ask the list, strip and panel functions, or a FinishRoomView bound to the film. Later
// steps in a test build on the state that earlier ones left, so their order matters. The last test
// uses a project folder on disk and reads it back through a child process.
FinishingItem itemWith(std::string id, std::string state, std::vector<std::string> by,
                       std::optional<double> progress = std::nullopt) {
  return {id, "Title " + id, "Detail.", std::move(state), std::move(by), progress};
}

// Swaps the finishing list and leaves the rest of the directing state as it was. The two kinds of
// "nothing" differ: nullopt makes the room fall back to the six default items, while an empty
// vector is a real list with no rows.
void setList(FilmModel& film, std::optional<std::vector<FinishingItem>> items) {
  DirectingState state = film.directing();
  state.finishing = std::move(items);
  film.state().setDirecting(std::move(state));
}

// The id must be one that DeliveryOutput::byID knows, such as master, web or captions, because the
// result is dereferenced unchecked. The path is just a label built from the output's name and
// extension; no file is written there.
Delivery::Item deliveryItem(const std::string& id, Delivery::Phase phase, const std::string& message = {}) {
  auto output = *DeliveryOutput::byID(id);
  return {id, output, fs::path("/tmp/Launch film – " + output.name + "." + output.ext), {phase, message}};
}

// Runs arguments[0] with the rest as its arguments, so the vector must not be empty. A failing
// child is reported with its error text, and the output is still returned: gtest's fatal ASSERT
// macros can't be used in a function that returns a value.
std::string sh(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = arguments.front();
  how.arguments.assign(arguments.begin() + 1, arguments.end());
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  // Trailing newlines go, so a one-line answer compares equal to a plain string. Newlines inside
  // the output stay, which the multi-line credits rely on.
  std::string out = done.output;
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(FinishingList, TheSampleListShowsEachItemsStateAndTheDirectorsStep) {
  auto film = FinishFixtures::finishing();
  const auto& items = FinishingList::items(*film);
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(FinishingList::header(*film), "Finishing Cut 4");
  EXPECT_EQ(FinishingList::count(items), "1 of 6 done");
  // One row's expected right-hand side. An empty string means that part is not shown, so a row
  // that grows an extra chip or button fails too.
  struct Case {
    std::string id, kind, chip, working, button, deliver, text;
    bool review, tryAgain;
  };
  const std::vector<Case> cases = {
      {"color", "done", "", "", "", "", "", true, false},
      {"sound", "working", "", "62%", "", "", "", false, false},
      {"captions", "needsYou", "Needs you", "", "Check names", "", "", false, false},
      {"titles", "other", "", "", "Write credits", "", "", false, false},
      {"licenses", "blocked", "Missing", "", "Add license…", "", "", false, false},
      {"deliver", "deliver", "", "", "", "count", "3 outputs", false, false},
  };
  // Rows are matched by index, so this also pins the order of the list. A wrong id ends the test
  // at once, since comparing the wrong row's parts would tell nothing.
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.id);
    ASSERT_EQ(items[i].id, c.id);
    const auto r = FinishingList::right(*film, items[i]);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.chip, c.chip);
    EXPECT_EQ(r.working, c.working);
    EXPECT_EQ(r.button, c.button);
    EXPECT_EQ(r.deliver, c.deliver);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.review, c.review);
    EXPECT_EQ(r.tryAgain, c.tryAgain);
  }
  // The spoken form joins title, who does it, state and detail. The state "needsYou" is read as
  // "needs you", and the two names in "by" become "editor and you".
  EXPECT_EQ(FinishingList::accessible(items[2]),
            std::string("Captions, editor and you, needs you: 41 English captions. Check the spelling of names: ") +
                SampleFilm::heroineFullName + ", Dana Whitfield.");
}

TEST(FinishingList, DefaultsAnEmptyListAndTheEdgeCasesOfARow) {
  auto film = SampleFilm::make(Room::finish);
  setList(*film, std::nullopt);
  const auto& defaults = FinishingList::items(*film);
  ASSERT_EQ(defaults.size(), 6u);
  EXPECT_EQ(FinishingList::count(defaults), "0 of 6 done");
  std::vector<std::string> buttons;
  for (const auto& item : defaults) buttons.push_back(FinishingList::right(*film, item).button);
  // In list order: color and sound wait on the editor and have no button, the next three have a
  // step for the director, and the deliver row shows its output count as text instead.
  EXPECT_EQ(buttons, (std::vector<std::string>{"", "", "Check names", "Write credits", "Add license…", ""}));
  EXPECT_EQ(FinishingList::right(*film, defaults.back()).text, "3 outputs");

  setList(*film, std::vector<FinishingItem>{});
  FinishRoomView view;
  view.setFilmObject(film.get());
  EXPECT_EQ(view.countLine(), "0 of 0 done");
  // With no items the fraction must come out as a plain 0. A bare 0.0 / 0 would be NaN, which is
  // equal to nothing, and this check would fail.
  EXPECT_EQ(view.doneFraction(), 0);
  EXPECT_TRUE(view.rows().isEmpty());

  // "Try again" depends on two switches: the runs must be able to start, and the picture must be
  // locked. Both are on for the table below and are turned off one at a time after it.
  film->runs().setPreviewStarts(true);
  DirectingState locked = film->directing();
  locked.pictureLocked = true;
  film->state().setDirecting(locked);
  struct Case {
    FinishingItem item;
    std::string chip, working, button;
    bool tryAgain, review;
  };
  const std::vector<Case> cases = {
      {itemWith("mix", "todo", {"editor"}), "", "", "", false, false},
      {itemWith("mix", "todo", {"editor", "you"}), "", "", "Sign off…", false, false},
      {itemWith("mix", "blocked", {"editor"}), "Problem", "", "", true, false},
      {itemWith("licenses", "blocked", {"editor"}), "Missing", "", "", true, false},
      {itemWith("licenses", "needsYou", {"editor"}), "Needs you", "", "Add license…", true, false},
      {itemWith("mix", "working", {"editor"}, 0.456), "", "46%", "", false, false},
      {itemWith("mix", "working", {"editor"}), "", "Working", "", false, false},
      {itemWith("mix", "done", {"editor"}), "", "", "", false, true},
      {itemWith("mix", "done", {"editor", "you"}), "", "", "", false, false},
      {itemWith("Titles", "todo", {"you"}), "", "", "Sign off…", false, false},
      {itemWith("mix", "someday", {"you"}), "", "", "Sign off…", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.id + " " + c.item.state + " " + std::to_string(c.item.by.size()));
    const auto r = FinishingList::right(*film, c.item);
    EXPECT_EQ(r.chip, c.chip);
    EXPECT_EQ(r.working, c.working);
    EXPECT_EQ(r.button, c.button);
    EXPECT_EQ(r.tryAgain, c.tryAgain);
    // While the picture is locked, a "Try again" that shows can also be pressed, so one expected
    // value serves for both.
    EXPECT_EQ(r.tryAgainOn, c.tryAgain);
    EXPECT_EQ(r.review, c.review);
  }
  // Unknown words fall back instead of failing: a state reads "to do", an id gets the checklist
  // icon, and an id without its own step gets "Mark Done".
  EXPECT_EQ(FinishingList::stateWord("someday"), "to do");
  EXPECT_EQ(FinishingList::icon("grading"), "checklist");
  EXPECT_EQ(FinishingList::primaryTitle("Titles"), "Mark Done");
  EXPECT_EQ(FinishingList::primaryTitle("licenses"), "Choose License…");

  // Picture open again: "Try again" stays but can't be pressed.
  locked.pictureLocked = false;
  film->state().setDirecting(locked);
  const auto open = FinishingList::right(*film, itemWith("mix", "blocked", {"editor"}));
  EXPECT_TRUE(open.tryAgain);
  EXPECT_FALSE(open.tryAgainOn);
  // The director runs an editor of their own: no "Try again" at all.
  film->runs().setPreviewStarts(false);
  EXPECT_FALSE(FinishingList::right(*film, itemWith("mix", "blocked", {"editor"})).tryAgain);
}

TEST(FinishRoom, TheMainButtonAndTheSideColumnFollowTheDelivery) {
  auto film = FinishFixtures::finishing();
  auto primary = FinishRoom::finishPrimary(*film);
  EXPECT_EQ(primary.title, "Deliver…");
  EXPECT_EQ(primary.icon, std::optional<std::string>("square.and.arrow.up"));
  EXPECT_TRUE(primary.enabled);
  EXPECT_FALSE(FinishRoom::showsDelivered(*film));
  // The button carries its action with it; running it opens the deliver sheet on the film.
  primary.action();
  EXPECT_EQ(film->sheet(), std::optional<ActiveSheet>(ActiveSheet::deliver));
  film->state().setSheet(std::nullopt);

  auto delivered = FinishFixtures::delivered();
  EXPECT_TRUE(FinishRoom::showsDelivered(*delivered));
  primary = FinishRoom::finishPrimary(*delivered);
  EXPECT_EQ(primary.title, "Show in Files");
  EXPECT_EQ(primary.icon, std::optional<std::string>("folder"));

  // Asking for the checklist wins over the finished delivery: the panel hides and the main button
  // goes back to "Deliver…", though the delivered files are still recorded.
  delivered->delivery().setShowChecklist(true);
  EXPECT_FALSE(FinishRoom::showsDelivered(*delivered));
  EXPECT_EQ(FinishRoom::finishPrimary(*delivered).title, "Deliver…");

  // A run under way: the checklist, a disabled button, and Ctrl+D does nothing.
  delivered->delivery().setShowChecklist(false);
  // The checklist flag is off again by now, so the unfinished items alone are what hides the
  // delivered panel.
  delivered->delivery().setItems({deliveryItem("master", Delivery::Phase::done),
                                  deliveryItem("web", Delivery::Phase::writing),
                                  deliveryItem("captions", Delivery::Phase::queued)});
  EXPECT_FALSE(FinishRoom::showsDelivered(*delivered));
  primary = FinishRoom::finishPrimary(*delivered);
  EXPECT_EQ(primary.title, "Delivering…");
  EXPECT_FALSE(primary.enabled);
  FinishRoom::openDeliver(*delivered);
  EXPECT_FALSE(delivered->sheet().has_value());
  // The deliver row counts as the strip does: one output is done and the next is being written, so
  // it reads "Delivering 2 of 3".
  for (const auto& item : FinishingList::items(*delivered))
    if (item.id == "deliver") EXPECT_EQ(FinishingList::right(*delivered, item).text, "Delivering 2 of 3");
}

TEST(DeliveryStrip, TheTitleRowsAndRetryFollowTheRun) {
  auto film = FinishFixtures::finishing();
  FinishRoomView view;
  view.setFilmObject(film.get());
  using P = Delivery::Phase;
  // One state of the run and what the strip makes of it. The retry list has one flag per row, in
  // the order of the items.
  struct Case {
    std::vector<Delivery::Item> items;
    std::string title;
    bool shown;
    std::vector<bool> retry;
  };
  // During a run the number is the outputs done plus one: one done gives 2, none gives 1, two give
  // 3. A failure does not count, so a failed master with web still writing reads "1 of 2". Once
  // nothing is queued or writing, the title gives the outputs done. Retry is offered then and not
  // before, which is why the failed master has none while the failed web does. The strip hides
  // when all outputs succeeded.
  const std::vector<Case> cases = {
      {{deliveryItem("master", P::done), deliveryItem("web", P::writing), deliveryItem("captions", P::queued)},
       "Delivering 2 of 3",
       true,
       {false, false, false}},
      {{deliveryItem("master", P::queued), deliveryItem("web", P::queued), deliveryItem("captions", P::queued)},
       "Delivering 1 of 3",
       true,
       {false, false, false}},
      {{deliveryItem("master", P::done), deliveryItem("web", P::done), deliveryItem("captions", P::writing)},
       "Delivering 3 of 3",
       true,
       {false, false, false}},
      {{deliveryItem("master", P::failed, "Disk full"), deliveryItem("web", P::writing)},
       "Delivering 1 of 2",
       true,
       {false, false}},
      {{deliveryItem("master", P::done), deliveryItem("web", P::failed, "Stopped"), deliveryItem("captions", P::done)},
       "2 of 3 delivered",
       true,
       {false, true, false}},
      {{deliveryItem("master", P::done), deliveryItem("web", P::done)}, "2 of 2 delivered", false, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // The view is bound once, before the loop, so it has to follow each new set of items without
    // being given the film again.
    film->delivery().setItems(c.items);
    EXPECT_EQ(view.stripTitle().toStdString(), c.title);
    EXPECT_EQ(view.showsStrip(), c.shown);
    std::vector<bool> retry;
    for (const auto& row : view.stripRows()) retry.push_back(row.toMap()["retry"].toBool());
    EXPECT_EQ(retry, c.retry);
  }
  EXPECT_EQ(DeliveryStrip::line({P::queued, {}}), "Waiting");
  EXPECT_EQ(DeliveryStrip::line({P::writing, {}}), "Writing…");
  EXPECT_EQ(DeliveryStrip::line({P::done, {}}), "Written");
  // A failed output shows its own message, not a fixed word.
  EXPECT_EQ(DeliveryStrip::line({P::failed, "Stopped"}), "Stopped");
  // Stop without a run under way changes nothing.
  view.stop();
  // The items of the last case are still in place, two of them done, so the title must be the same
  // as before the call.
  EXPECT_EQ(view.stripTitle(), "2 of 2 delivered");
}

TEST(DeliveredPanel, TheHeroFileRowsNoticeAndFooterOfTheDeliveredFilm) {
  AppPlaces places;
  auto film = FinishFixtures::delivered();
  EXPECT_EQ(DeliveredPanel::title(*film), "Launch film is delivered");
  const std::string meta = DeliveredPanel::meta(*film);
  // rfind with position 0 matches at the start or not at all, so this is a "starts with" test.
  // What stands between the cut and the file count is left open.
  EXPECT_EQ(meta.rfind("Cut 4 · ", 0), 0u) << meta;
  EXPECT_NE(meta.find(" · 4 files · Oct 28 at 16:40"), std::string::npos) << meta;
  EXPECT_EQ(DeliveredPanel::announcement(*film), "Launch film is delivered, 4 files");
  // The notice leaves out color, which is done, and the deliver row itself. Titles are put in
  // lower case to read inside the sentence.
  EXPECT_EQ(DeliveredPanel::openNotice(*film), "Still open: sound mix, captions, titles and credits, music licenses.");
  EXPECT_EQ(DeliveredPanel::footer(*film), "Delivered files live in Videos › Launch film › Delivery.");
  FinishRoomView view;
  view.setFilmObject(film.get());
  std::vector<std::string> subs;
  for (const auto& row : view.fileRows()) subs.push_back(row.toMap()["sub"].toString().toStdString());
  ASSERT_EQ(subs.size(), 4u);
  EXPECT_EQ(subs[0], "ProRes 422 · 3.7 GB");
  EXPECT_EQ(subs[1], "H.264 · 176.0 MB");
  // The last two rows pin just the size at the end; the text in front of it is not checked.
  EXPECT_TRUE(QString::fromStdString(subs[2]).endsWith(" · 8.2 kB")) << subs[2];
  EXPECT_TRUE(QString::fromStdString(subs[3]).endsWith(" · 412.0 MB")) << subs[3];

  // Two written and one failed; a file gone from disk; a file no output made.
  const fs::path folder = places.root / "out";
  fs::create_directories(folder);
  // The temporary stream closes at the end of the statement, so all 12 bytes are on disk before
  // the size is read below. The web file named next is never written, which makes it the missing
  // one.
  std::ofstream(folder / "notes.txt") << "twelve bytes";
  DirectingState state = film->directing();
  state.deliveredPaths =
      std::vector<std::string>{(folder / "Night Shift – Web.mp4").string(), (folder / "notes.txt").string()};
  state.finishing =
      std::vector<FinishingItem>{itemWith("color", "todo", {"editor"}), itemWith("captions", "working", {"editor"}),
                                 itemWith("deliver", "todo", {"you"})};
  // itemWith would call these "Title color" and "Title captions"; plain titles keep the expected
  // notice readable. The deliver item keeps its made-up title because the notice doesn't name it.
  state.finishing->at(0).title = "Color";
  state.finishing->at(1).title = "Captions";
  film->state().setDirecting(state);
  film->delivery().setItems(
      {deliveryItem("web", Delivery::Phase::done), deliveryItem("captions", Delivery::Phase::failed, "No words.")});
  // The total is the delivered paths plus the failed outputs: 2 paths and 1 failure make 3. The
  // delivery has just two items, so their number can't be the source.
  EXPECT_EQ(DeliveredPanel::title(*film), "2 of 3 delivered");
  EXPECT_EQ(DeliveredPanel::openNotice(*film), "Still open: color, captions.");
  // Gone from disk, and not one of the scenes' sizes.
  EXPECT_EQ(DeliveredPanel::subLine(*film, folder / "Night Shift – Web.mp4"), "H.264 · missing");
  // With no matching output the label is the file's extension in capitals. Twelve bytes are 0.012
  // kB, which one decimal place shows as 0.0.
  EXPECT_EQ(DeliveredPanel::subLine(*film, folder / "notes.txt"), "TXT · 0.0 kB");
  // The picture goes by the row's index and repeats after four, so index 4 gets the same one as
  // index 0.
  EXPECT_EQ(DeliveredPanel::art(folder / "a", 0), FootageArt::day);
  EXPECT_EQ(DeliveredPanel::art(folder / "a", 1), FootageArt::room);
  EXPECT_EQ(DeliveredPanel::art(folder / "a", 2), FootageArt::dusk);
  EXPECT_EQ(DeliveredPanel::art(folder / "a", 3), FootageArt::night);
  EXPECT_EQ(DeliveredPanel::art(folder / "a", 4), FootageArt::day);
  ASSERT_EQ(view.failedRows().size(), 1);
  EXPECT_EQ(view.failedRows()[0].toMap()["message"].toString(), "No words.");
  EXPECT_EQ(DeliveredPanel::files(1), "1 file");
  // Zero takes the plural; the singular is for exactly one.
  EXPECT_EQ(DeliveredPanel::files(0), "0 files");

  // Every item done: no notice; no project: "Film".
  for (auto& item : *state.finishing) item.state = "done";
  state.deliveredPaths = std::vector<std::string>{(folder / "notes.txt").string()};
  film->state().setDirecting(state);
  // The failed captions output would otherwise still count against the delivery and stay in the
  // title.
  film->delivery().setItems({});
  EXPECT_EQ(DeliveredPanel::openNotice(*film), "");
  film->state().setProject(std::nullopt);
  EXPECT_EQ(DeliveredPanel::announcement(*film), "Film is delivered, 1 file");
}

TEST(FinishRoom, RevealSelectsTheFilesStillThereElseOpensTheFolder) {
  TestFolder temp;
  auto film = FinishFixtures::finishing();
  // Records the calls it gets, so the test can read back which files were selected, opened or
  // copied.
  FakePlatform platform;
  film->platform = &platform;
  std::vector<std::string> paths;
  for (const char* name : {"a.mov", "b.mp4", "c.srt"}) {
    paths.push_back((temp / "one" / name).string());
    fs::create_directories(temp / "one");
  }
  // Of the three recorded paths just b.mp4 exists, so the reveal has two missing files to drop.
  std::ofstream(paths[1]) << "x";
  DirectingState state = film->directing();
  state.deliveredPaths = paths;
  film->state().setDirecting(state);
  FinishRoom::revealDelivered(*film);
  ASSERT_EQ(platform.shown.size(), 1u);
  // One request holding one file: the missing paths are filtered out before the file manager is
  // asked.
  EXPECT_EQ(platform.shown[0], (std::vector<fs::path>{paths[1]}));
  EXPECT_TRUE(platform.opened.empty());

  fs::remove(paths[1]);
  FinishRoom::revealDelivered(*film);
  // Still the one request from before, so with no file left nothing is selected and the folder of
  // the recorded paths is opened instead.
  EXPECT_EQ(platform.shown.size(), 1u);
  EXPECT_EQ(platform.opened, (std::vector<fs::path>{temp / "one"}));

  // No file manager on the bus: the folder of the first file there.
  std::ofstream(paths[2]) << "x";
  platform.fileManager = false;
  // Emptied first, or the folder opened in the step before would still be in the list and the
  // comparison below would see two entries.
  platform.opened.clear();
  FinishRoom::revealDelivered(*film);
  EXPECT_EQ(platform.opened, (std::vector<fs::path>{temp / "one"}));

  // A row's own actions.
  FinishRoomView view;
  view.setFilmObject(film.get());
  view.copyPath(QString::fromStdString(paths[2]));
  view.open(QString::fromStdString(paths[2]));
  EXPECT_EQ(platform.clipboard.back(), paths[2]);
  // The earlier reveal also left an entry here, so the file opened from the row is the last one.
  EXPECT_EQ(platform.opened.back(), fs::path(paths[2]));
}

TEST(FinishingList, PreviewOperationsChangeTheListInMemory) {
  auto film = SampleFilm::make(Room::finish);
  setList(*film, std::nullopt);
  // No item has the id "grading", so the update adds no row. It still turns the missing list into
  // a stored one, equal to the defaults.
  FinishingList::updateFinishingItem(*film, itemWith("grading", "done", {"you"}));
  ASSERT_TRUE(film->directing().finishing.has_value());
  EXPECT_EQ(*film->directing().finishing, FinishingItem::defaults());

  // Space around the whole text is trimmed and the blank line between the two credits is kept. The
  // row's detail puts the lines on one line, joined with dots, and skips the blank one.
  FinishingList::saveCredits(*film, "  Director\nA. Name\n\nSound\nB. Name\n ");
  EXPECT_EQ(film->directing().credits, std::optional<std::string>("Director\nA. Name\n\nSound\nB. Name"));
  const auto& titles = FinishingList::items(*film)[3];
  EXPECT_EQ(titles.state, "done");
  EXPECT_EQ(titles.detail, "Credits written: Director · A. Name · Sound · B. Name");

  auto captions = FinishingList::items(*film)[2];
  FinishingList::namesAreRight(*film, captions);
  // The row is fetched again so that the second call gets the detail the first one wrote. The
  // sentence is added every time, with no check for an earlier one.
  FinishingList::namesAreRight(*film, FinishingList::items(*film)[2]);
  EXPECT_EQ(FinishingList::items(*film)[2].detail,
            "Captions from the transcript. Check names. Names checked. Names checked.");

  auto sound = FinishingList::items(*film)[1];
  sound.progress = 0.4;
  sound.state = "working";
  // The item passed in is a changed copy, while the film's own list was not touched. Finishing it
  // must drop the 0.4 progress and keep the detail.
  FinishingList::markDone(*film, sound);
  EXPECT_EQ(FinishingList::items(*film)[1].state, "done");
  EXPECT_FALSE(FinishingList::items(*film)[1].progress.has_value());
  EXPECT_EQ(FinishingList::items(*film)[1].detail, sound.detail);

  // The test never creates this source file. On a preview film the licence is just recorded under
  // Licenses/ with the file's own name, and the row becomes done.
  FinishingList::addLicense(*film, "/somewhere/score.pdf");
  ASSERT_TRUE(film->directing().licenses.has_value());
  EXPECT_EQ(film->directing().licenses->front().path, "Licenses/score.pdf");
  EXPECT_EQ(FinishingList::items(*film)[4].state, "done");
}

TEST(FinishingList, TheStoreKeepsCreditsLicencesAndSignOffs) {
  AppPlaces places;
  TestFolder temp;
  const fs::path folder = temp / "Night Shift.korvessan";
  // The project has to exist on disk before the model opens its folder.
  ProjectStore::create(folder, "Night Shift");
  FilmModel film(folder);
  FakePlatform platform;
  film.platform = &platform;
  // Evaluates one SQL expression against the saved directing state, whose payload is JSON. A query
  // over a JSON array must therefore come as a subselect in parentheses. Reading from another
  // process shows what really reached the database, not what the model holds in memory.
  auto sql = [&](const std::string& what) {
    return sh(
        {"sqlite3", (folder / "project.sqlite").string(), "SELECT " + what + " FROM directing WHERE key = 'state'"});
  };

  // White space alone trims to nothing and is refused like empty text; 2001 characters are one
  // over the limit. Both refusals set the film's error and save nothing.
  FinishingList::saveCredits(film, "   \n ");
  EXPECT_EQ(film.error(), std::optional<std::string>("Write the credits in 1 to 2,000 characters."));
  FinishingList::saveCredits(film, std::string(2001, 'x'));
  EXPECT_EQ(film.error(), std::optional<std::string>("Write the credits in 1 to 2,000 characters."));
  FinishingList::saveCredits(film, "Director\nA. Name\n\nSound\nB. Name\n");
  EXPECT_EQ(sql("json_extract(payload, '$.credits')"), "Director\nA. Name\n\nSound\nB. Name");
  EXPECT_EQ(sql("(SELECT json_extract(value, '$.detail') FROM json_each(payload, '$.finishing') WHERE "
                "json_extract(value, '$.id') = 'titles')"),
            "Credits written: Director · A. Name · Sound · B. Name");

  // The licence panel: cancelled changes nothing and keeps the popover; a
  // file chosen twice is filed under two names.
  FinishRoomView view;
  view.setFilmObject(&film);
  // No file is set as chosen yet, so the panel acts as cancelled and primary returns false.
  EXPECT_FALSE(view.primary("licenses", {}));
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Add a license");
  EXPECT_EQ(platform.panels[0].acceptLabel, "Add");
  EXPECT_EQ(platform.panels[0].mode, PanelRequest::Mode::openFile);
  std::ofstream(temp / "score.pdf") << "licence";
  platform.chosen = temp / "score.pdf";
  EXPECT_TRUE(view.primary("licenses", {}));
  // The name score.pdf is taken by the first copy, so the second becomes "score 2.pdf" and neither
  // replaces the other. The row's detail gains a sentence for each, with the name the file was
  // stored under.
  EXPECT_TRUE(view.primary("licenses", {}));
  EXPECT_TRUE(fs::exists(folder / "Licenses" / "score.pdf"));
  EXPECT_TRUE(fs::exists(folder / "Licenses" / "score 2.pdf"));
  EXPECT_EQ(sql("json_extract(payload, '$.licenses[1].path')"), "Licenses/score 2.pdf");
  EXPECT_EQ(sql("(SELECT json_extract(value, '$.detail') FROM json_each(payload, '$.finishing') WHERE "
                "json_extract(value, '$.id') = 'licenses')"),
            "Every track needs a license before you publish. License on file: score.pdf. License on file: score "
            "2.pdf.");

  // "Names Are Right" and "Mark Done" through the store, each with its event.
  EXPECT_TRUE(view.primary("captions", {}));
  EXPECT_TRUE(view.primary("color", {}));
  // States in list order: color, captions, titles and licenses are done by now; sound and deliver
  // were never touched.
  EXPECT_EQ(sql("(SELECT group_concat(json_extract(value, '$.state'), ',') FROM json_each(payload, "
                "'$.finishing'))"),
            "done,todo,done,done,done,todo");
  EXPECT_EQ(sql("(SELECT json_extract(value, '$.detail') FROM json_each(payload, '$.finishing') WHERE "
                "json_extract(value, '$.id') = 'captions')"),
            "Captions from the transcript. Check names. Names checked.");
  // One event per accepted change: the credits, two licences, the names and the color sign-off
  // make 5. The two refused credits and the cancelled panel add none.
  EXPECT_EQ(sh({"sqlite3", (folder / "project.sqlite").string(),
                "SELECT count(*) FROM events WHERE kind = 'directing.updated'"}),
            "5");
  // The open model must agree with the database without being loaded again.
  EXPECT_EQ(FinishingList::items(film)[0].state, "done");
}

}  // namespace
}  // namespace korvessan
