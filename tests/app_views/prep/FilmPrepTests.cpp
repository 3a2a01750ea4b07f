// The film model's prep actions on real films in temp folders: scripts from
// Fountain, Final Draft and PDF files made here, rows moved, footage made by
// ffmpeg attached to a planned shot, the shoot list printed into a PDF. The
// store is read back with the sqlite3 shell. PDFs need fonts, so these run
// under the views' QGuiApplication.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/rooms/script/ScriptCellEdit.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <fstream>
#include <numeric>
#include <sstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// A failing program only records a test failure here; the caller still goes on with whatever was
// printed. Callers that need the output, such as summaries, must cope with an empty string.
std::string run(const std::string& program, std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = program;
  how.arguments = std::move(arguments);
  ChildRun done = ChildProcesses::run(how);
  EXPECT_EQ(done.termination.status, 0) << done.errors;
  return done.output;
}

// Binary mode keeps the bytes exactly as given, which the Latin-1 case needs for its lone 0xE9.
// The stream is a temporary, so the file is flushed and closed before this returns and can be read
// at once.
void write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// One page per text; an empty text draws only a box, with no text at all.
void pdf(const fs::path& file, const std::vector<std::string>& pages) {
  fs::create_directories(file.parent_path());
  QPdfWriter writer(QString::fromStdString(file.string()));
  // At 72 dots an inch one painter unit is one point, so the boxes below are measured on the same
  // scale as the 12 point font.
  writer.setResolution(72);
  QPainter painter(&writer);
  QFont font("DejaVu Sans");
  font.setPointSize(12);
  painter.setFont(font);
  for (size_t i = 0; i < pages.size(); ++i) {
    // The writer starts with its first page open, so a new page is asked for only between texts:
    // three texts make three pages, not four.
    if (i) writer.newPage();
    if (pages[i].empty())
      painter.drawRect(40, 40, 200, 100);
    else
      painter.drawText(QRectF(40, 40, 500, 700), Qt::TextWordWrap, QString::fromStdString(pages[i]));
  }
}

// The tests lean on this text's shape: its first spoken line is looked for among the rows' sounds,
// and the row-moving test needs the number of rows it makes. Check both before changing it.
const char* const kFountain =
    "INT. LIGHTHOUSE - NIGHT\n\nThe keeper climbs.\n\nKEEPER\nThe lamp is out again.\n\n"
    "KEEPER\nI'll light it myself.\n";

// The same scene as a Final Draft file, with the same first spoken line, so one expected sound
// serves both formats.
const char* const kFdx = R"(<?xml version="1.0" encoding="UTF-8"?>
<FinalDraft DocumentType="Script" Version="5">
<Content>
<Paragraph Type="Scene Heading"><Text>INT. LIGHTHOUSE - NIGHT</Text></Paragraph>
<Paragraph Type="Action"><Text>The keeper climbs.</Text></Paragraph>
<Paragraph Type="Character"><Text>KEEPER</Text></Paragraph>
<Paragraph Type="Dialogue"><Text>The lamp is out again.</Text></Paragraph>
</Content>
</FinalDraft>
)";

// Each test gets its own temp folder with a new film on disk and a model over it. The model holds
// a plain pointer to the fake platform, so the film must go before the platform does; TearDown
// lets go of it while all the members still stand.
class FilmPrepTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  FakePlatform platform;
  std::unique_ptr<FilmModel> film;
  fs::path folder;

  void SetUp() override {
    folder = temp / "Film.korvessan";
    auto store = ProjectStore::create(folder, "Lamp");
    Brief brief;
    brief.logline = "A keeper lights the lamp.";
    brief.feeling = "Quiet";
    store->brief().saveBrief(brief, LibraryFolders::stylesFolder());
    // The store that made the film is let go before the model opens the same folder, so the two
    // don't hold the project at once.
    store.reset();
    film = std::make_unique<FilmModel>(folder);
    film->platform = &platform;
  }
  void TearDown() override { film.reset(); }

  // Writes made through this go to the store behind the model's back. Call film->refresh(true)
  // afterwards, or checks on film->script() may read what was there before.
  PrepStore prep() { return film->runtime()->store().prep(); }
  // A file is brought in off the main thread; its end comes back through the event loop.
  void settle() {
    // Each round sleeps up to 50 ms for an event, and the whole wait ends after 30 seconds, so a
    // file that never finishes fails the check below instead of hanging the run. That check leaves
    // only this helper; the test calling it carries on.
    QDeadlineTimer deadline(30'000);
    while (film->prep().bringing() > 0 && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(film->prep().bringing(), 0);
  }
  std::string error() { return film->error().value_or(""); }
  // An empty string stands for no toast, so comparing with "" checks that none is shown.
  std::string toast() { return film->layers().toast() ? film->layers().toast()->title : ""; }
  // The kind is an SQL LIKE pattern pasted into the query, so it must hold no quote mark.
  // "script.updated" asks for one kind, "script.%" for all that start with "script.". Events come
  // oldest first, so back() is the newest. One line counts as one event, so a summary with a line
  // break would count twice.
  std::vector<std::string> summaries(const std::string& kindLike) {
    const std::string out =
        run("sqlite3", {(folder / "project.sqlite").string(),
                        "SELECT summary FROM events WHERE kind LIKE '" + kindLike + "' ORDER BY id;"});
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Without a script this is empty, the same as for a script with no rows.
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    if (film->script())
      for (const AVRow& row : film->script()->rows) out.push_back(row.sound.text);
    return out;
  }
};

TEST_F(FilmPrepTest, ScriptFilesOfEveryKindComeInWithTheirToasts) {
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    std::optional<ScriptKind> kind;
    std::string toast;
    std::string heard;
  };
  // The cases run in order on one film, and the toasts depend on it. The first file is a script
  // brought in, the second a new draft of it, the PDF turns the film into a story, and the text
  // file, given no kind, is a new draft of that story. That is why the kind is still story at the
  // end.
  const std::vector<Case> cases{
      {"Lamp.fountain", [](const fs::path& f) { write(f, kFountain); }, std::nullopt, "Script brought in",
       "The lamp is out again."},
      {"LAMP.FDX", [](const fs::path& f) { write(f, kFdx); }, ScriptKind::script, "New draft brought in",
       "The lamp is out again."},
      {"Lamp.pdf",
       [](const fs::path& f) {
         pdf(f, {"The keeper climbs the stairs.", "", "The lamp is lit."});
       },
       ScriptKind::story, "Story brought in", ""},
      {"Latin.TXT", [](const fs::path& f) { write(f, "The caf\xe9 is closed.\n\nThe lamp is lit.\n"); }, std::nullopt,
       "New draft brought in", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp / "in" / c.name;
    c.make(file);
    // The last case's toast is cleared first, so a file that brings none can't pass on the one
    // before it.
    film->layers().setToast(std::nullopt);
    film->prep().bringScript(file, c.kind);
    settle();
    EXPECT_EQ(error(), "");
    EXPECT_EQ(toast(), c.toast);
    ASSERT_TRUE(film->script());
    EXPECT_EQ(film->script()->source->fileName, c.name);
    EXPECT_EQ(film->room(), Room::script);
    if (!c.heard.empty()) {
      const auto heard = sounds();
      EXPECT_NE(std::find(heard.begin(), heard.end(), c.heard), heard.end());
    }
  }
  // The PDF's blank page adds no blank line of its own; the Latin-1 file reads.
  const auto pdfText = PdfText::string(temp / "in" / "Lamp.pdf");
  ASSERT_TRUE(pdfText);
  EXPECT_EQ(pdfText->find("\n\n\n\n"), std::string::npos) << *pdfText;
  // The single byte 0xE9 in the file has to come out as the two UTF-8 bytes of é for this search
  // to find it.
  EXPECT_NE(ScriptFile::text(temp / "in" / "Latin.TXT").find("café"), std::string::npos);
  EXPECT_EQ(film->prep().scriptKind(), ScriptKind::story);
  EXPECT_EQ(summaries("script.updated").size(), 4u);
}

TEST_F(FilmPrepTest, APdfWithoutTextFailsAndKeepsTheFilmAsItWas) {
  const fs::path file = temp / "in" / "Boxes.pdf";
  // Two empty texts make two pages with a box on each, so the PDF is well formed and opens, yet
  // has no text to give.
  pdf(file, {"", ""});
  film->prep().bringScript(file, std::nullopt);
  settle();
  EXPECT_EQ(error(), "Boxes.pdf has no text Korvessan can read.");
  EXPECT_FALSE(film->script());
  EXPECT_EQ(toast(), "");
  EXPECT_TRUE(summaries("script.%").empty());
  // The reader is also called directly, because the model shows only the message and the error's
  // code can be checked only here.
  try {
    ScriptFile::text(file);
    ADD_FAILURE() << "no error";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "script_unreadable");
  }
}

// A Final Draft file that can't be read says why in the reader's own words,
// not as a script Korvessan can't make out.
TEST_F(FilmPrepTest, AFinalDraftReadFailurePassesThroughUnchanged) {
  // A folder with a script's name exists but can't be read as a file, while Gone.fdx is never
  // made. The two give different system errors, and each must reach the director.
  fs::create_directories(temp / "in" / "Folder.fdx");
  struct Case {
    const char* name;
    const char* message;
  };
  for (const Case& c : {Case{"Folder.fdx", "Couldn’t read Folder.fdx: Is a directory."},
                        Case{"Gone.fdx", "Couldn’t read Gone.fdx: No such file or directory."}}) {
    SCOPED_TRACE(c.name);
    const fs::path file = temp / "in" / c.name;
    film->prep().bringScript(file, ScriptKind::script);
    settle();
    EXPECT_EQ(error(), c.message);
    EXPECT_FALSE(film->script());
    try {
      ScriptFile::text(file);
      ADD_FAILURE() << "no error";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "file_error");
      EXPECT_EQ(e.message(), c.message);
    }
  }
  EXPECT_TRUE(summaries("script.%").empty());
}

TEST_F(FilmPrepTest, AFileIsReadOffTheMainThreadAndOneTooLargeIsRefused) {
  // A long script: the call comes back before it is read, and the window
  // learns of it through its event loop.
  std::string longer;
  while (longer.size() < (256u << 10)) longer += kFountain + std::string("\n");
  // With its extra line break one copy is 106 bytes, so the loop stops at 2474 copies, 262,244
  // bytes, just past the 256 KB asked for.
  write(temp / "in" / "Long.fountain", longer);
  film->prep().bringScript(temp / "in" / "Long.fountain", ScriptKind::script);
  // These two checks must come before settle. The end of the reading is delivered by the event
  // loop, which hasn't run yet, so they hold however fast the file is read.
  EXPECT_EQ(film->prep().bringing(), 1);
  EXPECT_FALSE(film->script());
  settle();
  ASSERT_TRUE(film->script());
  EXPECT_EQ(toast(), "Script brought in");
  const auto rows = film->script()->rows.size();
  EXPECT_GT(rows, 100u);

  const fs::path huge = temp / "in" / "Huge.fdx";
  write(huge, "<FinalDraft>");
  // Growing the file sets its size without writing 180 MB of script. The size is 180 times 1024
  // times 1024 bytes, which the message below gives as 180 MB.
  fs::resize_file(huge, uintmax_t(180) << 20);
  film->prep().bringScript(huge, ScriptKind::script);
  settle();
  EXPECT_EQ(error(), "Huge.fdx is 180 MB; Korvessan brings in script files of up to 32 MB.");
  // A refused file leaves the earlier script whole: same source, same rows, and still the single
  // event from the first file.
  EXPECT_EQ(film->script()->source->fileName, "Long.fountain");
  EXPECT_EQ(film->script()->rows.size(), rows);
  EXPECT_EQ(summaries("script.%").size(), 1u);
}

TEST_F(FilmPrepTest, MovingRowsOffEitherEndDoesNothingAndTheSecondToLastGoesLast) {
  write(temp / "in" / "Lamp.fountain", kFountain);
  film->prep().bringScript(temp / "in" / "Lamp.fountain", ScriptKind::script);
  settle();
  ASSERT_TRUE(film->script());
  // This is a copy in the order before any move, so its indexes go on naming the same rows below
  // while the film's own rows change places.
  const auto rows = film->script()->rows;
  ASSERT_GE(rows.size(), 3u);
  const auto before = summaries("script.updated").size();
  // The first row up, the last row down and an id no row has: each must leave the script alone and
  // write no event.
  film->prep().moveRow(rows.front().id, -1);
  film->prep().moveRow(rows.back().id, +1);
  film->prep().moveRow("row-none", +1);
  EXPECT_EQ(summaries("script.updated").size(), before);
  film->prep().moveRow(rows[rows.size() - 2].id, +1);
  EXPECT_EQ(summaries("script.updated").back(), "Moved a row");
  EXPECT_EQ(film->script()->rows.back().id, rows[rows.size() - 2].id);
  // Now r0, r2, r1: r2 goes up to the top.
  film->prep().moveRow(rows[2].id, -1);
  // The trace needs exactly three rows. Moving r1 down gives r0, r2, r1, and moving r2 up gives
  // r2, r0, r1. With a fourth row r2 would start lower and not reach the top.
  EXPECT_EQ(film->script()->rows.front().id, rows[2].id);
}

TEST_F(FilmPrepTest, ReadingAgainAsTheOtherKindAsksAboutThePicturesWritten) {
  write(temp / "in" / "Lamp.fountain", kFountain);
  film->prep().bringScript(temp / "in" / "Lamp.fountain", ScriptKind::script);
  settle();
  ASSERT_TRUE(film->script());
  // The same kind, and no pictures yet: nothing asked.
  film->prep().readAgain(ScriptKind::script);
  settle();
  EXPECT_TRUE(platform.alerts.empty());
  const auto rows = film->script()->rows;
  // The pictures add up over the passes: the first writes row 0's, the second row 1's as well, so
  // the question speaks of "picture" and then of "2 pictures". Cancelling in the first pass is
  // what keeps the first picture there for the second.
  for (size_t pictures : {1u, 2u}) {
    SCOPED_TRACE(pictures);
    prep().editRow(rows[pictures - 1].id, std::string("The keeper at the lamp."), Change<ShotSize>::leave(),
                   Change<ShotMove>::leave(), std::nullopt, std::nullopt, Change<std::string>::leave(), std::nullopt);
    film->refresh(true);
    platform.alerts.clear();
    // The answer is the index of a button in the order the alert lists them: here 0 reads as a
    // story and 1 cancels.
    platform.alertAnswer = 1;  // Cancel
    film->prep().readAgain(ScriptKind::story);
    settle();
    ASSERT_EQ(platform.alerts.size(), 1u);
    EXPECT_EQ(platform.alerts[0].message, "Read “Lamp.fountain” as a story?");
    EXPECT_EQ(platform.alerts[0].informative,
              std::string("Its rows start again as the story’s beats, and the editor lays out what we see and hear. "
                          "The ") +
                  (pictures == 1 ? "picture" : "2 pictures") + " written so far and the notes on them go.");
    EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Read as a Story", "Cancel"}));
    EXPECT_EQ(film->prep().scriptKind(), ScriptKind::script);
  }
  platform.alertAnswer = 0;
  film->prep().readAgain(ScriptKind::story);
  settle();
  EXPECT_EQ(film->prep().scriptKind(), ScriptKind::story);
  EXPECT_EQ(toast(), "Story brought in");
  // A moved source file opens the panel for a new draft under the kind asked.
  fs::remove(temp / "in" / "Lamp.fountain");
  write(temp / "in" / "Other.fountain", kFountain);
  platform.chosen = temp / "in" / "Other.fountain";
  film->prep().readAgain(ScriptKind::script);
  settle();
  ASSERT_FALSE(platform.panels.empty());
  EXPECT_EQ(platform.panels.back().title, "Bring in a new draft");
  EXPECT_EQ(film->script()->source->fileName, "Other.fountain");
  EXPECT_EQ(film->prep().scriptKind(), ScriptKind::script);
}

TEST_F(FilmPrepTest, ChoosingAScriptNamesThePanelAfterTheFilmAndAsksTheKindOfADrop) {
  write(temp / "in" / "Notes.md", "The keeper climbs.\n");
  platform.chosen = temp / "in" / "Notes.md";
  film->prep().chooseScript(ScriptKind::story);
  settle();
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Bring in a story");
  EXPECT_EQ(platform.panels[0].mode, PanelRequest::Mode::openFile);
  EXPECT_EQ(platform.panels[0].nameFilters, FilmPrep::scriptTypes());
  // Each letter is matched in both cases, so a file named LAMP.PDF is offered as well as Lamp.pdf.
  EXPECT_NE(FilmPrep::scriptTypes().front().find("*.[pP][dD][fF]"), std::string::npos);
  EXPECT_EQ(film->prep().scriptKind(), ScriptKind::story);
  // A drop on a film with a script is a new draft of its kind, asked nothing.
  FootageDrop drop;
  drop.scripts = {temp / "in" / "Notes.md"};
  film->imports().bring(drop);
  settle();
  EXPECT_TRUE(platform.alerts.empty());
  EXPECT_EQ(toast(), "New draft brought in");
  EXPECT_EQ(film->layers().toast()->detail, "Beats whose part of the story didn’t change keep their picture.");
}

TEST_F(FilmPrepTest, ADropOnAFilmWithoutAScriptAsksScriptOrStory) {
  write(temp / "in" / "Notes.md", "The keeper climbs.\n");
  FootageDrop drop;
  drop.scripts = {temp / "in" / "Notes.md"};
  // This alert has three buttons, so Cancel is 2 here, and the 1 given further down means Story.
  platform.alertAnswer = 2;  // Cancel
  film->imports().bring(drop);
  settle();
  ASSERT_EQ(platform.alerts.size(), 1u);
  EXPECT_EQ(platform.alerts[0].message, "Is “Notes.md” a script or a story?");
  EXPECT_EQ(platform.alerts[0].buttons, (std::vector<std::string>{"Script", "Story", "Cancel"}));
  EXPECT_FALSE(film->script());
  platform.alertAnswer = 1;
  film->imports().bring(drop);
  settle();
  EXPECT_EQ(film->prep().scriptKind(), ScriptKind::story);
  EXPECT_EQ(toast(), "Story brought in");
  EXPECT_TRUE(film->layers().toast()->editor);
}

TEST_F(FilmPrepTest, ACellCommitIsOneEventAndTheEditorsPictureSurvivesAClick) {
  write(temp / "in" / "Lamp.fountain", kFountain);
  film->prep().bringScript(temp / "in" / "Lamp.fountain", ScriptKind::script);
  settle();
  // A row the import left without a picture, for the editor to write.
  std::string rowID;
  // The loop doesn't stop at a match, so the last row without a picture is taken.
  for (const AVRow& row : film->script()->rows)
    if (row.picture.isEmpty()) rowID = row.id;
  ASSERT_FALSE(rowID.empty());
  prep().beginScriptPass();
  // This goes in as the editor's picture, not the director's, so the row isn't marked as yours.
  // That mark is what a mere click into the cell must not set.
  prep().updateScript({PictureInput{rowID, "Wide.\n", std::nullopt, std::nullopt, std::nullopt}}, {}, {}, {});
  film->refresh(true);
  const std::string stored = film->script()->row(rowID)->picture.text;
  // Stored as the editor wrote it, line break and all.
  ASSERT_EQ(stored, "Wide.\n");
  ASSERT_FALSE(film->script()->row(rowID)->picture.yours.value_or(false));
  const auto before = summaries("script.updated").size();

  // The callback does what the view does on a commit: store the text, refresh the film, and hand
  // the cell what is now stored. It refers to the cell being built on this very line, so it must
  // not be called before the constructor has ended.
  ScriptCellEdit cell([&](const std::string& text) {
    tryStore(*film, [&] {
      prep().editRow(rowID, text, Change<ShotSize>::leave(), Change<ShotMove>::leave(), std::nullopt, std::nullopt,
                     Change<std::string>::leave(), std::nullopt);
    });
    film->refresh(true);
    cell.storedChanged(film->script()->row(rowID)->picture.text);
  });
  // The cell is entered and left twice without typing, once by losing focus and once by Escape.
  // The stored text ends in a line break, which typed text loses on its way to the store, so a
  // cell that compared trimmed text with the stored one would see a change here.
  cell.appear(stored);
  cell.focusIn();
  cell.focusOut();
  cell.focusIn();
  cell.escape();
  EXPECT_EQ(summaries("script.updated").size(), before);
  EXPECT_FALSE(film->script()->row(rowID)->picture.yours.value_or(false));

  cell.focusIn();
  cell.type(" Close on the lamp.\n");
  cell.submit();
  // Typing and submitting make one event together, not one for each step, and the text is stored
  // without the space and line break round it.
  const auto after = summaries("script.updated");
  EXPECT_EQ(after.size(), before + 1);
  EXPECT_EQ(film->script()->row(rowID)->picture.text, "Close on the lamp.");
  EXPECT_TRUE(film->script()->row(rowID)->picture.yours.value_or(false));
}

class FilmPrepFootageTest : public FilmPrepTest {
protected:
  // One OK'd setup with shots 2A (to shoot, 75 s), 2B (to make) and 2C.
  void plan() {
    // The script comes first because every shot below names one of its rows.
    write(temp / "in" / "Lamp.fountain", kFountain);
    film->prep().bringScript(temp / "in" / "Lamp.fountain", ScriptKind::script);
    settle();
    const auto rowID = film->script()->rows.front().id;
    // Setups go in as 10, 2, 1 and shots as 2C, 2A, 2B, 3A, 1A, so the order of a shoot list can't
    // come from the order stored. Setup 1 has only a shot to make, which leaves it nothing to
    // shoot.
    prep().changeBreakdown("Planned", [&](Breakdown& b) {
      b.setups.push_back({"setup-b", 10, "Stairs", std::nullopt, std::nullopt});
      b.setups.push_back({"setup-a", 2, "Lamp room", std::string("Ladder"), std::nullopt});
      b.setups.push_back({"setup-c", 1, "Made only", std::nullopt, std::nullopt});
      auto shot = [&](std::string id, std::string code, std::string setup, ShotSource source) {
        BreakdownShot s;
        s.id = std::move(id);
        s.code = std::move(code);
        s.setupID = std::move(setup);
        s.rowIDs = {rowID};
        s.what = "The keeper";
        s.seconds = 75;
        s.source = source;
        return s;
      };
      auto a = shot("shot-a", "2A", "setup-a", ShotSource::shoot);
      a.size = ShotSize::wide;
      a.move = ShotMove::push;
      a.how = "From the door";
      auto c = shot("shot-c", "2C", "setup-a", ShotSource::shoot);
      c.move = ShotMove::handheld;
      // 3725 seconds are 3600, 120 and 5, so this shot reads 1:02:05, while the 75 seconds of the
      // others read 1:15.
      c.seconds = 3725;
      auto d = shot("shot-d", "3A", "setup-b", ShotSource::sound);
      b.shots = {c, a, shot("shot-b", "2B", "setup-a", ShotSource::make), d,
                 shot("shot-e", "1A", "setup-c", ShotSource::make)};
      b.okAt = 1.0;
    });
    film->refresh(true);
  }
};

TEST_F(FilmPrepFootageTest, AClipAttachedToAShotIsFiledUnderItsSlate) {
  plan();
  const fs::path clip = temp / "shoot" / "keeper.mov";
  fs::create_directories(clip.parent_path());
  // One second of a 64 by 48 test picture at 25 frames a second: a real clip that is quick to
  // make. Its name holds no slate, so the code it is filed under must come from the shot it is
  // attached to.
  run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=64x48:r=25:d=1", "-c:v", "libx264", "-preset",
                 "ultrafast", "-pix_fmt", "yuv420p", clip.string()});
  film->prep().attachFootage("shot-c", clip);
  // An error ends the wait too, so a failed attach shows its message in the next check instead of
  // running out the time.
  ASSERT_TRUE(spinUntil([&] { return film->prep().shotCoverage()["shot-c"].isIn() || !error().empty(); }));
  EXPECT_EQ(error(), "");
  EXPECT_EQ(summaries("breakdown.updated").back(), "Added footage you have");
  const auto dailies = summaries("dailies.updated");
  EXPECT_NE(std::find(dailies.begin(), dailies.end(), "Filed 2C by its slate"), dailies.end());
  // Footage had is off the shoot list; 2A is still to shoot.
  EXPECT_EQ(film->prep().shootList().find(" 2C "), std::string::npos) << film->prep().shootList();
  EXPECT_NE(film->prep().shootList().find("  ☐ 2A"), std::string::npos) << film->prep().shootList();
}

TEST_F(FilmPrepFootageTest, TheShootListListsWhatIsShotBySetupAndPrintsAsItReads) {
  EXPECT_EQ(film->prep().shootList(), "");
  plan();
  const std::string expected =
      "Lamp · Shoot list\n"
      "\n"
      "2  LAMP ROOM  —  Ladder\n"
      "  ☐ 2A  The keeper  (Wide · Moves in)  1:15\n"
      "       From the door\n"
      "  ☐ 2C  The keeper  (Handheld)  1:02:05\n"
      "\n"
      "10  STAIRS\n"
      "  ☐ 3A  The keeper  1:15\n"
      "\n"
      "Say the shot and take at the head of each take: “2C, take one.”";
  // Setup 2 stands before 10, so numbers are sorted as numbers, not as text. 2B and the whole of
  // setup 1 are left out as shots to make, while 3A is listed although its source is sound.
  EXPECT_EQ(film->prep().shootList(), expected);

  const fs::path printed = temp / "out" / "shoot.pdf";
  fs::create_directories(printed.parent_path());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(printed.string()));
  film->prep().printShootList(printer);
  const auto read = PdfText::string(printed);
  ASSERT_TRUE(read);
  // The printed lines in order, white space aside.
  auto words = [](const std::string& text) {
    std::string out;
    // Bytes of characters such as ☐ and — can be negative as plain char, which isspace doesn't
    // allow, hence the cast.
    for (char c : text)
      if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
  };
  // White space is dropped on both sides because a PDF's text comes back with its own spacing and
  // line breaks; the order of the characters is still checked.
  EXPECT_EQ(words(*read), words(expected));
}

// A long shoot list on paper shorter than its sheet at the page's width
// (Letter with an inch above and below) keeps every line: each page holds what its
// own height takes, where fixed slices ran lines off the foot of the paper.
TEST(ShootListPrinting, EveryLineOfALongListIsOnThePaper) {
  TestFolder folder;
  std::string text;
  for (int i = 1; i <= 150; ++i) text += (i > 1 ? "\n" : "") + std::string("  Shot ") + std::to_string(i) + " end";
  const fs::path printed = folder.path() / "long.pdf";
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(printed.string()));
  // The margins are in points. Letter is 612 by 792, so 592 by 648 is left to print on.
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 72, 10, 72)));
  FilmPrep::printText(text, printer);
  const auto read = PdfText::string(printed);
  ASSERT_TRUE(read);
  std::vector<int> shots;
  std::istringstream words(*read);
  // The word before is kept in last, so a number is taken only where it follows "Shot". Comparing
  // with 1 to 150 in order then catches lines that are lost, repeated or out of place.
  for (std::string word, last; words >> word; last = word)
    if (last == "Shot") shots.push_back(std::stoi(word));
  std::vector<int> all(150);
  std::iota(all.begin(), all.end(), 1);
  EXPECT_EQ(shots, all) << *read;
}

TEST_F(FilmPrepFootageTest, FootageIsChosenInItsOwnPanelAndTheBreakdownNeedsAnEditor) {
  plan();
  // No chosen file is set on the platform, so the panel comes back cancelled. The single event
  // counted below is the one plan() wrote.
  film->prep().chooseFootage("shot-a");
  ASSERT_EQ(platform.panels.size(), 1u);
  EXPECT_EQ(platform.panels[0].title, "Choose the footage");
  EXPECT_NE(platform.panels[0].nameFilters.front().find("*.[mM][oO][vV]"), std::string::npos);
  EXPECT_EQ(summaries("breakdown.updated").size(), 1u);  // cancelled: nothing attached
  film->prep().updateBreakdownFromScript();
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(toast(), "The editor isn’t set up");
  EXPECT_EQ(film->layers().toast()->detail, "Choose who edits in Settings › Engines, then try again.");
}

TEST(StyleNamesTest, AnIdNoStyleHasReadsWithSpacesAndCapitals) {
  AppPlaces places;
  EXPECT_EQ(StyleNames::name("night-drive"), "Night Drive");
  // The rest of each word is made small, so LOUD reads Loud, and a number stays as it is.
  EXPECT_EQ(StyleNames::name("LOUD-noise-2"), "Loud Noise 2");
}

}  // namespace
}  // namespace korvessan
