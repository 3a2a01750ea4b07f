// The desktop layer's pieces that work without a display: the alert and
// panel queues, the recent-files list (read back with xmllint), keeping
// awake against a stand-in screen saver on a private bus, and how the
// layer follows the open film.
#include "app/AppTestSupport.hpp"
#include "app/kit/DesktopBus.hpp"
#include "app/kit/DesktopKeepAwake.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"
#include "app/shell/DesktopAlerts.hpp"
#include "app/shell/DesktopPanels.hpp"
#include "app/shell/DesktopPlatform.hpp"
#include "app/shell/DesktopRecentDocuments.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "support/SessionBus.hpp"

#include <gtest/gtest.h>

#include <set>

#include <QDBusConnection>
#include <QUrl>

#include <fstream>
#include <functional>
#include <sstream>

using namespace korvessan;
using namespace korvessan::testing;
namespace fs = std::filesystem;

namespace {

// A file that can't be opened reads as an empty string, since the iterator over a failed stream is
// at its end from the start. Tests that poll a log can therefore begin before its writer has made
// it.
std::string readPlatformFile(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `step` once the loop turns, from inside whatever loop waits then.
void soon(std::function<void()> step) {
  // Alerts and blocking panels don't return until they are answered, so the step that answers has
  // to be queued before the call that waits. Steps capture the test's locals by reference, which
  // holds because the blocking call keeps those locals alive while the step runs.
  QTimer::singleShot(0, QCoreApplication::instance(), std::move(step));
}

// Leaves the destructive button, the field and the accessory unset, so a test sets just the one it
// is about. The informative text is fixed, and the first test looks for it as the alert's message.
AlertRequest alertQuestion(std::string title, std::vector<std::string> buttons) {
  AlertRequest r;
  r.message = std::move(title);
  r.informative = "Why it asks.";
  r.buttons = std::move(buttons);
  return r;
}

// --- Alerts ---------------------------------------------------------------------------

TEST(DesktopAlerts, OneShowsAtATimeAndALaterOneWaitsItsTurn) {
  DesktopAlerts alerts;
  alerts.setViewAttached(true);
  std::vector<std::string> titlesShown;
  // The signal can come more than once for one alert, so a title is kept only when it differs from
  // the last one kept. Two alerts in a row with the same title would count as one here, which is
  // why the questions are named apart.
  QObject::connect(&alerts, &DesktopAlerts::changed, [&] {
    if (alerts.shown() && (titlesShown.empty() || titlesShown.back() != alerts.title().toStdString()))
      titlesShown.push_back(alerts.title().toStdString());
  });
  std::vector<std::string> returned;
  AlertAnswer second;
  // This step runs inside the first alert's loop. It queues the inner step before it asks the
  // second question, because that ask blocks in a nested loop, and the inner step can only run
  // from there.
  soon([&] {
    // The first is up; the second, asked now, waits behind it.
    soon([&] {
      EXPECT_EQ(alerts.title().toStdString(), "First?");
      EXPECT_EQ(alerts.waiting(), 1);
      // Answers the first alert while the second caller's loop is the innermost. The next alert
      // has to be up by the time confirm() comes back, as the lines after it look without turning
      // the loop.
      alerts.confirm();  // Return, on the first
      ASSERT_TRUE(alerts.shown());
      EXPECT_EQ(alerts.title().toStdString(), "Second?");
      EXPECT_EQ(alerts.message().toStdString(), "Why it asks.");
      EXPECT_EQ(alerts.waiting(), 0);
      // Escape takes the last button whatever it says: with Keep, Drop and Cancel that is index 2,
      // the value expected of the second answer below.
      alerts.cancel();  // Escape, on the second
    });
    second = alerts.ask(alertQuestion("Second?", {"Keep", "Drop", "Cancel"}));
    returned.push_back("second");
  });
  AlertAnswer first = alerts.ask(alertQuestion("First?", {"Unlock Picture", "Cancel"}));
  returned.push_back("first");

  EXPECT_EQ(first.button, 0);
  EXPECT_EQ(second.button, 2);
  EXPECT_EQ(titlesShown, (std::vector<std::string>{"First?", "Second?"}));
  // The later caller's loop sits inside the earlier one's, so it returns first.
  EXPECT_EQ(returned, (std::vector<std::string>{"second", "first"}));
  EXPECT_FALSE(alerts.shown());
}

TEST(DesktopAlerts, AnswersByReturnEscapeClickAndField) {
  // One way of answering an alert and what ask() should then give back. The act runs inside the
  // alert's own loop, so it must end by answering, or the ask() under test would go on waiting.
  struct Case {
    const char* name;
    AlertRequest request;
    std::function<void(DesktopAlerts&)> act;
    int button;
    std::string text;
  };
  AlertRequest field = alertQuestion("Rename the cut?", {"Rename", "Cancel"});
  field.field = "Cut 3";
  field.fieldPlaceholder = "Name";
  AlertRequest destructive = alertQuestion("Stop the editor?", {"Stop", "Cancel"});
  // The destructive mark is a button's index, here 0 for Stop. It doesn't change which button
  // Return takes: the first case still gets 0 from confirm().
  destructive.destructive = 0;
  const std::vector<Case> cases = {
      {"Return chooses the first", destructive, [](DesktopAlerts& a) { a.confirm(); }, 0, ""},
      {"Escape chooses the last", destructive, [](DesktopAlerts& a) { a.cancel(); }, 1, ""},
      {"a click chooses its button", alertQuestion("Which?", {"A", "B", "C"}), [](DesktopAlerts& a) { a.choose(1); }, 1,
       ""},
      {"a choice that isn't a button waits for one", alertQuestion("Which?", {"A", "B"}),
       [](DesktopAlerts& a) {
         // With two buttons the indexes are 0 and 1, so 2 and -1 lie just past either end. Both
         // must leave the alert up and unanswered; the valid 1 then ends it.
         a.choose(2);
         a.choose(-1);
         EXPECT_TRUE(a.shown());
         a.choose(1);
       },
       1, ""},
      {"no buttons gives OK", alertQuestion("Done.", {}),
       [](DesktopAlerts& a) {
         // An empty list must still leave something to press, or the alert could not be answered.
         // The OK put in its place counts as button 0.
         EXPECT_EQ(a.buttons(), QStringList{"OK"});
         a.confirm();
       },
       0, ""},
      {"the field's text comes back", field,
       [](DesktopAlerts& a) {
         EXPECT_TRUE(a.hasField());
         EXPECT_EQ(a.fieldText().toStdString(), "Cut 3");
         EXPECT_EQ(a.fieldPlaceholder().toStdString(), "Name");
         a.setFieldText("Cut 3, tighter");
         a.confirm();
       },
       0, "Cut 3, tighter"},
      {"Escape keeps the text as it was left", field,
       [](DesktopAlerts& a) {
         // The typed text comes back even on Escape, so a caller has to look at the button before
         // using the text: here button 1 arrives together with "half".
         a.setFieldText("half");
         a.cancel();
       },
       1, "half"},
  };
  // One object serves all the cases in turn, so anything left over from an earlier alert would
  // show up. The third case, for instance, expects -1 for the destructive button right after two
  // cases that had 0.
  DesktopAlerts alerts;
  alerts.setViewAttached(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    soon([&] {
      ASSERT_TRUE(alerts.shown());
      EXPECT_EQ(alerts.destructive(), c.request.destructive.value_or(-1));
      EXPECT_FALSE(alerts.hasAccessory());
      c.act(alerts);
    });
    AlertAnswer answer = alerts.ask(c.request);
    EXPECT_EQ(answer.button, c.button);
    EXPECT_EQ(answer.text, c.text);
    EXPECT_FALSE(alerts.shown());
  }
}

TEST(DesktopAlerts, WithoutAViewTheLastButtonAnswersAndAViewGoingAwayAnswersWhatIsUp) {
  AppPlaces places;
  DesktopPlatform platform;
  AlertRequest r = alertQuestion("Korvessan closed unexpectedly.", {"Send Report", "Not Now"});
  r.accessory = "KorvessanApp crashed at 12:04.";
  // With no view attached nothing could answer, so the call returns at once with the last button,
  // here 1 for Not Now, and the log keeps the question that was never shown.
  EXPECT_EQ(platform.alert(r), 1);
  EXPECT_NE(readPlatformFile(KorvessanLog::file()).find("No window to ask in: Korvessan closed unexpectedly."),
            std::string::npos);

  platform.alerts().setViewAttached(true);
  soon([&] {
    EXPECT_TRUE(platform.alerts().hasAccessory());
    EXPECT_EQ(platform.alerts().accessory().toStdString(), "KorvessanApp crashed at 12:04.");
    // Taking the view away while the alert is up has to end its loop with the last button's
    // answer. Otherwise the alert() call below would wait on for a view that can no longer reply.
    platform.alerts().setViewAttached(false);
  });
  EXPECT_EQ(platform.alert(r), 1);
  EXPECT_FALSE(platform.alerts().shown());
}

// --- Panels ---------------------------------------------------------------------------

TEST(DesktopPanels, APanelAskedWhileOneIsUpWaitsAndEachGetsItsOwnAnswer) {
  AppPlaces places;
  DesktopPanels panels;
  panels.setViewAttached(true);
  std::vector<std::vector<fs::path>> called;
  PanelRequest footage(PanelRequest::Mode::openFiles, "Bring footage", "Bring");
  footage.nameFilters = {"Footage (*.mov *.MOV)", "All files (*)"};
  // open() returns straight away and hands the picks to the callback later, unlike run() further
  // down, which waits in a loop and returns them.
  panels.open(footage, [&](std::vector<fs::path> picked) { called.push_back(std::move(picked)); });
  ASSERT_TRUE(panels.shown());
  // Kept to compare with the serial after the next panel comes up. It goes up by one then, so a
  // change of panel can be told even if nothing else about the two differs.
  const int first = panels.serial();
  EXPECT_EQ(panels.mode().toStdString(), "openFiles");
  EXPECT_EQ(panels.title().toStdString(), "Bring footage");
  EXPECT_EQ(panels.acceptLabel().toStdString(), "Bring");
  EXPECT_EQ(panels.nameFilters(), (QStringList{"Footage (*.mov *.MOV)", "All files (*)"}));

  fs::path shoot = places.root / "Shoot";
  fs::create_directories(shoot / "Day 1");
  soon([&] {
    // The folder panel waits behind the files panel.
    EXPECT_EQ(panels.title().toStdString(), "Bring footage");
    // Finishing gives the picks to the first panel's callback and brings up the waiting panel
    // before it returns, so the checks below see the folder panel at once. Of the three URLs the
    // https one is left out, and two paths come back.
    panels.finish({QUrl::fromLocalFile(QString::fromStdString((shoot / "Day 1" / "a.mov").string())),
                   QUrl::fromLocalFile(QString::fromStdString((shoot / "Day 1" / "b.mov").string())),
                   QUrl("https://example.com/c.mov")});
    EXPECT_EQ(panels.serial(), first + 1);
    EXPECT_EQ(panels.title().toStdString(), "Start from a folder");
    EXPECT_EQ(panels.mode().toStdString(), "openFolder");
    EXPECT_EQ(panels.acceptLabel().toStdString(), "Start");
    panels.cancel();
  });
  auto folder = panels.run(PanelRequest(PanelRequest::Mode::openFolder, "Start from a folder", "Start"));
  EXPECT_TRUE(folder.empty());
  // Exactly one call: the cancel answered the folder panel through run()'s empty result and didn't
  // reach the footage callback a second time.
  ASSERT_EQ(called.size(), 1u);
  // Only files on this computer come back.
  EXPECT_EQ(called[0], (std::vector<fs::path>{shoot / "Day 1" / "a.mov", shoot / "Day 1" / "b.mov"}));
  EXPECT_FALSE(panels.shown());
  // The next footage panel without a folder of its own opens where the last
  // footage was picked; a panel of another kind where its own was, else the
  // Videos folder, else home.
  EXPECT_EQ(panels.startFolder("Bring footage"), shoot / "Day 1");
  // This panel was cancelled, so there is no pick of its own to return to. No Videos folder has
  // been made yet either, which leaves home.
  EXPECT_EQ(panels.startFolder("Start from a folder"), KorvessanPaths::home());
  PanelRequest script(PanelRequest::Mode::openFile, "Bring in a new draft");
  // A panel with a kind is remembered under that kind, one without under its title. That is why
  // the lookups below ask for "script" here but for "Bring footage" earlier.
  script.kind = "script";
  panels.open(script, {});
  EXPECT_EQ(panels.folder().toLocalFile().toStdString(), KorvessanPaths::home().string());
  // Neither the draft nor its folder exists yet. The folder is remembered all the same, and
  // whether it is there is checked at each lookup: the first gives home, and the second gives
  // Pages once it has been made, with no new pick between them.
  panels.finish({QUrl::fromLocalFile(QString::fromStdString((shoot / "Pages" / "draft.fountain").string()))});
  EXPECT_EQ(panels.startFolder("script"), KorvessanPaths::home()) << "a folder that isn't there is passed over";
  fs::create_directories(shoot / "Pages");
  EXPECT_EQ(panels.startFolder("script"), shoot / "Pages");
  EXPECT_EQ(panels.startFolder("Bring footage"), shoot / "Day 1");
  // Kept for the next launch: a new set of panels opens there too.
  DesktopPanels later;
  EXPECT_EQ(later.startFolder("Bring footage"), shoot / "Day 1");
}

TEST(DesktopPanels, APanelOpensInItsOwnFolderElseTheVideosFolderElseHome) {
  AppPlaces places;
  DesktopPanels panels;
  PanelRequest r("Open a film");
  r.folder = places.root / "Films";
  fs::create_directories(r.folder);
  panels.open(r, {});
  EXPECT_EQ(panels.folder(), QUrl::fromLocalFile(QString::fromStdString((places.root / "Films").string())));
  // Each panel is cancelled before the next is opened. A panel opened while another is up would
  // only wait behind it, and folder() would still tell of the earlier one.
  panels.cancel();
  // Its own folder not made yet (a looks folder never used): the nearest
  // folder above it that is, never the working folder.
  r.folder = places.root / "Films" / "Looks" / "Camera";
  // Two levels are missing here, so the search goes up from Camera past Looks and stops at Films,
  // the first folder that exists.
  panels.open(r, {});
  EXPECT_EQ(panels.folder().toLocalFile().toStdString(), (places.root / "Films").string());
  panels.cancel();
  // Nothing of it there at all: where a panel of its kind opens.
  r.folder = "/no such place here/Looks";
  panels.open(r, {});
  EXPECT_EQ(panels.folder().toLocalFile().toStdString(), KorvessanPaths::home().string());
  panels.cancel();
  // No Videos folder yet: home.
  panels.open(PanelRequest("Open a film"), {});
  EXPECT_EQ(panels.folder().toLocalFile().toStdString(), KorvessanPaths::home().string());
  panels.cancel();
  // The same request is opened before and after this folder is made and lands in different places,
  // so the Videos folder has to be looked for as each panel opens and not once at the start.
  fs::create_directories(places.root / "Videos");
  panels.open(PanelRequest("Open a film"), {});
  EXPECT_EQ(panels.folder().toLocalFile().toStdString(), (places.root / "Videos").string());
  panels.cancel();
}

// --- Recent files ---------------------------------------------------------------------

class RecentDocumentsTest : public ::testing::Test {
protected:
  AppPlaces places;
  // Only a path: nothing is made here. Tests either let add() create the list or first make the
  // folder and write a list of their own.
  fs::path list = places.root / "data" / "recently-used.xbel";

  // xmllint's answer to an XPath over the list, namespaces declared.
  std::string xpath(const std::string& expression) {
    ChildLaunch how;
    how.program = "xmllint";
    how.arguments = {"--xpath", expression, list.string()};
    ChildRun run = ChildProcesses::run(how);
    // The expressions in these tests ask for count() or string(), which give a value even when
    // nothing matches. A non-zero status thus points to a list that is missing or can't be parsed.
    // A bare path that matched nothing would fail here as well.
    EXPECT_EQ(run.termination.status, 0) << run.errors;
    std::string out = run.output;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
};

TEST_F(RecentDocumentsTest, AnOpenedFilmIsListedOnceWithTheCommandThatOpensIt) {
  // Must be set before the calls that take no list argument, as they find the list through this
  // variable.
  ScopedEnv data("XDG_DATA_HOME", (places.root / "data").string());
  EXPECT_EQ(DesktopRecentDocuments::defaultList(), list);
  const fs::path film = places.root / "Films" / "Night Ferry é.korvessan";
  fs::create_directories(film);
  DesktopRecentDocuments::add(film);
  DesktopRecentDocuments::add(film / "");  // the same film again, with a trailing slash
  // The name is percent-encoded byte by byte as UTF-8: the space becomes %20 and é, two bytes,
  // becomes %C3%A9. The temporary folder's own path is put in as it stands, so it must hold
  // nothing that needs encoding.
  const std::string uri = "file://" + (places.root / "Films").string() + "/Night%20Ferry%20%C3%A9.korvessan";
  const std::string bookmark = "//*[local-name()='bookmark'][@href='" + uri + "']";
  // Counts all the bookmarks, not just those with the expected address. If the trailing slash had
  // made a second entry under another address, this would be 2 while the next check still passed.
  EXPECT_EQ(xpath("count(//*[local-name()='bookmark'])"), "1");
  EXPECT_EQ(xpath("count(" + bookmark + ")"), "1");
  EXPECT_EQ(xpath("string(" + bookmark + "//*[local-name()='application']/@name)"), "Korvessan");
  EXPECT_EQ(xpath("string(" + bookmark + "//*[local-name()='application']/@exec)"), "'korvessan-app --project %f'");
  // Adding a film again raises the count in its one entry, so two adds give 2.
  EXPECT_EQ(xpath("string(" + bookmark + "//*[local-name()='application']/@count)"), "2");
  EXPECT_EQ(xpath("string(" + bookmark + "//*[local-name()='mime-type']/@type)"), "inode/directory");
}

TEST_F(RecentDocumentsTest, OpenRecentListsLiveFilmsAndClearingLeavesOtherProgramsEntries) {
  const fs::path live = places.root / "Harbour.korvessan";
  const fs::path gone = places.root / "Gone.korvessan";
  const fs::path shared = places.root / "Shared.korvessan";
  for (const auto& f : {live, gone, shared}) fs::create_directories(f);
  // The manifest is what makes a folder count as a film. The folder named gone exists too but gets
  // none, so it is listed by add() and still left out by films().
  for (const auto& f : {live, shared}) std::ofstream(f / "manifest.json") << "{}";
  fs::create_directories(list.parent_path());
  {
    // A letter of another program, and a film folder a file manager uses too.
    std::ofstream out(list);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/someone/letter.txt" added="2025-01-01T00:00:00Z" modified="2025-01-01T00:00:00Z" visited="2025-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="Text Editor" exec="'text-editor %u'" modified="2025-01-01T00:00:00Z" count="1"/></bookmark:applications>
    </metadata></info>
  </bookmark>
  <bookmark href="file://)"
        << shared.string()
        << R"(" added="2025-01-01T00:00:00Z" modified="2025-01-01T00:00:00Z" visited="2025-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="inode/directory"/>
      <bookmark:applications>
        <bookmark:application name="Files" exec="'nautilus %u'" modified="2025-01-01T00:00:00Z" count="1"/>
        <bookmark:application name="Korvessan" exec="'korvessan-app --project %f'" modified="2025-01-01T00:00:00Z" count="1"/>
      </bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)";
  }
  // These two get the time of this run, while the entry for the shared film is dated at the start
  // of 2025, so the live film comes before the shared one.
  DesktopRecentDocuments::add(gone, list);
  DesktopRecentDocuments::add(live, list);
  // Only folders that still hold a film, the most recently used first.
  EXPECT_EQ(DesktopRecentDocuments::films(list), (std::vector<fs::path>{live, shared}));

  // Clearing takes out the Korvessan application, and a bookmark goes only if no other program is
  // left in it. Four become two: the live and gone films go, the letter is untouched, and the
  // shared film stays with Files alone.
  DesktopRecentDocuments::clear(list);
  EXPECT_TRUE(DesktopRecentDocuments::films(list).empty());
  EXPECT_EQ(xpath("count(//*[local-name()='bookmark'])"), "2");
  EXPECT_EQ(xpath("count(//*[local-name()='application'][@name='Korvessan'])"), "0");
  EXPECT_EQ(xpath("string(//*[local-name()='bookmark'][@href='file:///home/someone/letter.txt']//*[local-name()="
                  "'application']/@name)"),
            "Text Editor");
  EXPECT_EQ(xpath("count(//*[local-name()='application'][@name='Files'])"), "1");
}

TEST_F(RecentDocumentsTest, OtherProgramsEntriesStayAndAListThatCantBeReadOrWrittenIsLoggedAndKept) {
  fs::create_directories(list.parent_path());
  {
    std::ofstream out(list);
    out << R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/someone/letter.txt" added="2025-01-01T00:00:00Z" modified="2025-01-01T00:00:00Z" visited="2025-01-01T00:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="text/plain"/>
      <bookmark:applications><bookmark:application name="Text Editor" exec="'text-editor %u'" modified="2025-01-01T00:00:00Z" count="1"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)";
  }
  const fs::path film = places.root / "Harbour.korvessan";
  fs::create_directories(film);
  DesktopRecentDocuments::add(film, list);
  EXPECT_EQ(xpath("count(//*[local-name()='bookmark'])"), "2");
  EXPECT_EQ(xpath("string(//*[local-name()='bookmark'][@href='file:///home/someone/letter.txt']//*[local-name()="
                  "'application']/@name)"),
            "Text Editor");

  struct Case {
    const char* name;
    std::function<fs::path()> make;
    // True where there is a file whose bytes can be compared before and after. The other two cases
    // name a folder and a path that can't exist, so the log line is all they check.
    bool keptAsItWas;
  };
  const std::vector<Case> cases = {
      {"a list that isn't a bookmark file",
       [&] {
         fs::path bad = places.root / "bad.xbel";
         // Cut off inside an attribute, so it can't be parsed. The unnamed stream closes at the
         // end of the statement, which puts the text on disk before add() reads it.
         std::ofstream(bad) << "<xbel><bookmark href=";
         return bad;
       },
       true},
      {"a list where a folder stands",
       [&] {
         fs::path folder = places.root / "folder.xbel";
         fs::create_directories(folder);
         return folder;
       },
       false},
      {"a list under a file",
       [&] {
         fs::path file = places.root / "plain";
         std::ofstream(file) << "x";
         // The parent is a plain file, so no folder can be made there to hold the list. Asking
         // whether this path is a regular file simply gives false and doesn't throw.
         return file / "recently-used.xbel";
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path where = c.make();
    std::string before = fs::is_regular_file(where) ? readPlatformFile(where) : "";
    DesktopRecentDocuments::add(film, where);
    // The message carries the path, and each case has its own, so a line logged for an earlier
    // case can't satisfy a later one.
    EXPECT_NE(readPlatformFile(KorvessanLog::file())
                  .find("The list of recent files at " + where.string() + " wasn’t updated"),
              std::string::npos);
    if (c.keptAsItWas) {
      EXPECT_EQ(readPlatformFile(where), before);
    }
  }
}

// --- Keeping awake --------------------------------------------------------------------

class KeepAwakeTest : public ::testing::Test {
protected:
  // The order of the members matters: the log's path needs the places, and the connection further
  // down needs the bus's address. They are destroyed in reverse, so the connection goes before the
  // bus it talks to.
  AppPlaces places;
  SessionBus bus;
  fs::path log = places.root / "screen-saver.log";
  std::optional<ChildProcess> saver;

  ~KeepAwakeTest() override {
    if (saver) ChildProcesses::stop(saver->pid(), ChildProcesses::firmly);
  }
  void startScreenSaver() {
    ChildLaunch how;
    how.program = SCREEN_SAVER_STAND_IN;
    how.arguments = {log.string()};
    // Points the child at the private bus, so it takes the screen saver's name there and not on
    // the session of whoever runs the tests.
    how.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}};
    how.output = how.errors = ChildStream::null;
    saver = ChildProcesses::launch(how);
    ASSERT_TRUE(spinUntil([&] { return readPlatformFile(log).find("ready\t") != std::string::npos; }, 30'000));
  }
  // The application's own connection to the test's bus.
  DesktopBus desktop{QString::fromStdString(bus.address())};
  std::vector<std::string> calls() {
    std::vector<std::string> out;
    std::istringstream in(readPlatformFile(log));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("ready\t", 0) != 0) out.push_back(line);
    return out;
  }
};

TEST_F(KeepAwakeTest, OneHoldWhilePlayingGivenBackOnStopAndWhenItGoes) {
  startScreenSaver();
  {
    DesktopKeepAwake awake(desktop);
    // Asked twice before the answer and once more after it, the hold must still go out as a single
    // Inhibit.
    awake.set(true);
    awake.set(true);
    ASSERT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::screenSaver; }, 30'000));
    awake.set(true);
    EXPECT_EQ(calls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41"}));
    awake.set(false);
    awake.set(false);
    EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::none);
    ASSERT_TRUE(spinUntil([&] { return calls().size() == 2; }, 30'000));
    EXPECT_EQ(calls().back(), "UnInhibit\t41");
    // Played again, then the player goes while playing: the release goes out
    // without waiting, and a process about to end waits for it to be heard.
    awake.set(true);
    ASSERT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::screenSaver; }, 30'000));
  }
  // Waits up to thirty seconds for calls still on their way. The release sent as the player went
  // has been answered by then, so the log can be read below without polling.
  desktop.finish(std::chrono::seconds(30));
  EXPECT_EQ(desktop.callsUnderWay(), 0);
  EXPECT_EQ(calls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41", "UnInhibit\t41",
                                               "Inhibit\tKorvessan\tPlaying a cut\t42", "UnInhibit\t42"}));
}

TEST_F(KeepAwakeTest, StoppedBeforeTheScreenSaverAnsweredItIsGivenBackOnTheAnswer) {
  startScreenSaver();
  DesktopKeepAwake awake(desktop);
  awake.set(true);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::asking);
  // No number has come back yet, so there is nothing to release with. The stop has to be
  // remembered until the answer arrives, and only then can UnInhibit go out with 41.
  awake.set(false);
  ASSERT_TRUE(spinUntil([&] { return calls().size() == 2; }, 30'000));
  EXPECT_EQ(calls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41", "UnInhibit\t41"}));
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::none);
}

// The player goes (the application quits) right after asking: the hold is
// given back before it has gone, though its answer came to no one.
TEST_F(KeepAwakeTest, GoingBeforeTheScreenSaverAnsweredGivesTheHoldBack) {
  startScreenSaver();
  {
    // The connection belongs to the fixture and outlives this object. Whatever gives the hold back
    // must hang on the connection's side and not touch the object that asked.
    DesktopKeepAwake awake(desktop);
    awake.set(true);
    EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::asking);
  }
  // Waits for two or more, so that a release sent twice still gets past the wait and is shown in
  // full by the comparison below.
  ASSERT_TRUE(spinUntil([&] { return calls().size() >= 2; }, 30'000)) << "the hold was never given back";
  EXPECT_EQ(calls(), (std::vector<std::string>{"Inhibit\tKorvessan\tPlaying a cut\t41", "UnInhibit\t41"}));
}

TEST_F(KeepAwakeTest, WithNoScreenSaverOnTheBusLogindHoldsInstead) {
  // No stand-in: the bus answers that no one has the name.
  DesktopKeepAwake awake(desktop);
  awake.set(true);
  ASSERT_TRUE(spinUntil([&] { return awake.holder() == DesktopKeepAwake::Holder::idleInhibitor; }, 30'000));
  EXPECT_NE(readPlatformFile(KorvessanLog::file()).find("No screen saver answered"), std::string::npos);
  awake.set(true);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::idleInhibitor);
  awake.set(false);
  EXPECT_EQ(awake.holder(), DesktopKeepAwake::Holder::none);
  // Without any bus the same.
  DesktopBus none(QStringLiteral("unix:path=/nonexistent"));
  DesktopKeepAwake alone(none);
  alone.set(true);
  EXPECT_EQ(alone.holder(), DesktopKeepAwake::Holder::idleInhibitor);
}

// --- Following the open film ----------------------------------------------------------

class DesktopFollowTest : public ::testing::Test {
protected:
  AppPlaces places;
  DesktopPlatform platform;
  fs::path film = places.root / "Harbour.korvessan";

  void SetUp() override {
    ProjectStore::create(film, "Harbour");
    // Without an attached view an alert answers itself with its last button, so the stop question
    // would be cancelled before a test could read it.
    platform.alerts().setViewAttached(true);
    platform.panels().setViewAttached(true);
  }
};

TEST_F(DesktopFollowTest, AddFilesOpensTheFootagePanelAndOnlyAPickImports) {
  AppModel app(platform, {"korvessan-app"});
  platform.follow(app);
  app.open(film);
  ASSERT_NE(app.film(), nullptr);
  FilmModel& f = *app.film();

  f.imports().chooseFootage(false);
  ASSERT_TRUE(platform.panels().shown());
  EXPECT_EQ(platform.panels().title().toStdString(), "Bring footage");
  EXPECT_EQ(platform.panels().mode().toStdString(), "openFiles");
  EXPECT_EQ(platform.panels().acceptLabel().toStdString(), "Bring");
  QStringList filters = platform.panels().nameFilters();
  ASSERT_EQ(filters.size(), 2);
  for (const char* glob : {"*.mov", "*.MOV", "*.wav", "*.png"}) EXPECT_TRUE(filters[0].contains(glob)) << glob;
  EXPECT_EQ(filters[1].toStdString(), "All files (*)");
  // A cancelled panel must start nothing, so the count of imports under way is still zero straight
  // after it.
  platform.panels().cancel();
  EXPECT_EQ(f.imports().importingFootage(), 0);

  f.imports().chooseFootage(true);
  EXPECT_EQ(platform.panels().mode().toStdString(), "openFolder");
  fs::path shoot = places.root / "Shoot";
  fs::create_directories(shoot);
  // Text under a movie's name: the import takes the file up and then has to fail on it, which
  // gives the test a known end without real footage.
  std::ofstream(shoot / "take.mov") << "not a movie";
  platform.panels().finish({QUrl::fromLocalFile(QString::fromStdString(shoot.string()))});
  // The folder's clip went to the import, which tells what it made of it.
  EXPECT_TRUE(f.imports().importingFootage() == 1 || f.error());
  // Both halves are needed: a count of zero alone would also be true before the import began, and
  // the error is what shows that it ran.
  ASSERT_TRUE(spinUntil([&] { return f.imports().importingFootage() == 0 && f.error(); }));
  EXPECT_EQ(f.error()->rfind("take.mov: ", 0), 0u) << *f.error();
}

TEST_F(DesktopFollowTest, TheEditorStopsOnlyWhenTheDirectorSaysStop) {
  AppModel app(platform, {"korvessan-app"});
  platform.follow(app);
  app.open(film);
  ASSERT_NE(app.film(), nullptr);
  FilmModel& f = *app.film();
  struct Case {
    const char* name;
    std::function<void()> answer;
    bool stops;
  };
  const std::vector<Case> cases = {{"Escape", [&] { platform.alerts().cancel(); }, false},
                                   {"Return", [&] { platform.alerts().confirm(); }, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool stopped = false;
    AlertRequest seen;
    // Stands for not read yet. It can't be a real value, since a button's index starts at 0 and an
    // alert with no destructive button gives -1.
    int destructive = -2;
    // The alert waits in a loop of its own: it is read and answered from there.
    auto link = QObject::connect(&platform.alerts(), &DesktopAlerts::changed, [&] {
      // The signal comes again when the alert is answered and goes. Reading only the first time
      // keeps what was seen and queues one answer, not several.
      if (!platform.alerts().shown() || destructive != -2) return;
      seen.message = platform.alerts().title().toStdString();
      seen.informative = platform.alerts().message().toStdString();
      for (const QString& b : platform.alerts().buttons()) seen.buttons.push_back(b.toStdString());
      destructive = platform.alerts().destructive();
      // Queued and not called directly, so the alert is answered after this signal's handlers have
      // returned.
      soon(c.answer);
    });
    f.runsLink().askToStop("Logging isn’t finished. Your footage stays, and you can start again.",
                           [&] { stopped = true; });
    // Waits first for the alert to have been seen, then for the question to be cleared. Without
    // the first part the wait could end before the alert had come up.
    ASSERT_TRUE(spinUntil([&] { return destructive != -2 && !f.runsLink().stopQuestion(); }, 10'000));
    // The handler refers to variables of this turn of the loop, so it has to be gone before they
    // are, and before the next case connects its own.
    QObject::disconnect(link);
    EXPECT_EQ(seen.message, "Stop the editor?");
    EXPECT_EQ(seen.informative, "Logging isn’t finished. Your footage stays, and you can start again.");
    EXPECT_EQ(seen.buttons, (std::vector<std::string>{"Stop", "Cancel"}));
    EXPECT_EQ(destructive, 0);
    EXPECT_EQ(stopped, c.stops);
    EXPECT_FALSE(platform.alerts().shown());
  }
}

}  // namespace
