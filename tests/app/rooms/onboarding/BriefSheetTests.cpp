/*
 * Drives the brief sheet's form model over a real film folder and checks what reaches the film,
 * the database and the undo list. The form copies the film's title and brief once, when it is
 * given the film, and edits change that copy alone. save() then refuses, leaving the sheet open
 * with its edits, or stores what changed, adds an undo step for it and closes the sheet. The tests
 * therefore open the film first, set the sheet mode, hand over the film and only then edit.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/UndoManager.hpp"
#include "app/rooms/onboarding/BriefFormModel.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreTestSupport.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/studies/VideoDownloader.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;
using Field = OnboardingSession::Field;

// A film with a 16:9 take cut whole into a kept cut "Assembly", a saved
// brief, and the brief sheet open over it.
class BriefSheetTest : public FilmFixture {
protected:
  AppPlaces places;
  // The films made by openSheet() hold a pointer to this, so it belongs to the fixture and
  // outlives the film in a test's body. Rounds within one test share it, which is why they end by
  // checking that no step is left.
  UndoManager undo;

  void SetUp() override {
    FilmFixture::SetUp();
    fs::path take = temp / "wide.mov";
    ChildLaunch how;
    how.program = "ffmpeg";
    // One second of test pattern at 128x72 and 25 frames a second: small and quick to encode, and
    // exactly 16:9, since 128 / 72 = 16 / 9.
    how.arguments = {"-v",   "error",   "-y",      "-f",        "lavfi",    "-i",      "testsrc=s=128x72:r=25:d=1",
                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", take.string()};
    ChildRun made = ChildProcesses::run(how);
    // A failed assertion here also keeps the test body from running, so a missing or failing
    // ffmpeg shows up as its own error text and not as a puzzling failure later.
    ASSERT_EQ(made.termination.status, 0) << made.errors;
    MediaAsset asset = MediaInspector::inspect(take, std::nullopt);
    // The take has to be inspected before this, because the clip points to the asset by its id.
    // The sequence takes the clip's size and frame rate, so the cut starts out as 16:9.
    store->update(store->revision(), "sheet-test", "{}", "Cut the take", [&](Project& p) {
      p.name = "Harbour";
      p.assets.push_back(asset);
      Sequence& cut = p.sequences.at(0);
      cut.width = 128;
      cut.height = 72;
      cut.frameRate = FrameRate(25, 1);
      cut.clips = {Clip("clip", asset.id, "Take", ClipKind::video, 0, MediaTime::zero,
                        MediaRange(MediaTime::zero, MediaTime::fromSeconds(1)), 1)};
    });
    // The cut is kept after the clip is in place and before the brief is saved, so the sheet has a
    // cut to name as made with the earlier brief.
    store->cuts().createCut("Assembly", std::nullopt, std::nullopt);
    Brief brief;
    brief.logline = "A keeper lights the lamp.";
    brief.feeling = "Quiet";
    // This save writes the one "brief.updated" event that later counts start from. Shape and
    // length are left unset, so an undone change must bring back no value at all.
    store->brief().saveBrief(brief, fs::path(temp / "styles"));
  }

  // Each call reads the folder into a new model, so a round sees what earlier rounds stored but
  // none of their unsaved edits. The brief sheet is marked open so that a test can see whether
  // save() closed it.
  std::unique_ptr<FilmModel> openSheet() {
    auto film = std::make_unique<FilmModel>(fs::path(folder()));
    film->setUndoManager(&undo);
    film->state().setSheet(ActiveSheet::brief);
    return film;
  }
  // Asks the database itself through the sqlite3 shell, so a check doesn't rest on what a model
  // has in memory.
  std::string cli(const std::string& sql) { return sqliteShell(databasePath(), sql); }
};

TEST_F(BriefSheetTest, SeedsItsCopiesOnceAndSaysWhichCutKeepsTheOldBrief) {
  auto film = openSheet();
  BriefFormModel sheet;
  sheet.setSheet(true);
  sheet.setFilm(film.get());
  EXPECT_EQ(sheet.title(), "Harbour");
  EXPECT_EQ(sheet.logline(), "A keeper lights the lamp.");
  EXPECT_EQ(sheet.subtitle(), "Changes apply from the next cut. Assembly was made with the earlier brief.");
  sheet.setFeeling("Loud");
  EXPECT_EQ(film->brief().feeling, "Quiet") << "the sheet edits a copy";
  // The film's brief is changed behind the open form, to show that the form doesn't follow it
  // after the first read.
  Brief changed = film->brief();
  changed.logline = "Changed elsewhere";
  film->state().setBrief(changed);
  EXPECT_EQ(sheet.logline(), "A keeper lights the lamp.") << "read once";

  struct Case {
    std::string name;
    std::string title;
  };
  // The default name, alone or with a number after it, seeds an empty title, so the user is asked
  // for a real one. Any other ending makes it a chosen name: "Untitled film x" and "Untitled
  // films" are kept.
  for (const Case& c : {Case{"Untitled film", ""}, Case{"Untitled film 12", ""},
                        Case{"Untitled film x", "Untitled film x"}, Case{"Untitled films", "Untitled films"}}) {
    SCOPED_TRACE(c.name);
    store->update(store->revision(), "rename-" + c.name, "{}", "Named", [&](Project& p) { p.name = c.name; });
    // The rename went straight to the store, so a new model is opened to read the name from there.
    FilmModel again{fs::path(folder())};
    EXPECT_EQ(BriefSheet::seedTitle(again), c.title);
  }
  // A model without a folder has no project name and no kept cut, so the title and the subtitle
  // fall back to fixed texts.
  FilmModel preview;
  EXPECT_EQ(BriefSheet::seedTitle(preview), "Film");
  EXPECT_EQ(BriefSheet::subtitle(preview), "The editor reads this first and checks against it last.");
}

// Empty answers keep the sheet open and store nothing; only an empty text is
// flagged, a text of spaces is refused without a flag.
TEST_F(BriefSheetTest, EmptyAnswersAreRefusedAndFlaggedOnlyWhenTrulyEmpty) {
  // Missing and flagged are two different answers. A field is missing when nothing is left of it
  // after trimming, and flagged when it is missing and its text has no characters at all.
  struct Case {
    std::string name;
    QString title, logline, feeling;
    std::set<Field> missing;
    bool titleFlag, loglineFlag, feelingFlag;
  };
  const Case cases[] = {
      {"empty title", "", "L", "F", {Field::title}, true, false, false},
      {"spaces for a title", "   ", "L", "F", {Field::title}, false, false, false},
      {"all empty", "", "", "", {Field::title, Field::logline, Field::feeling}, true, true, true},
      {"feeling of newlines", "T", "L", "\n\n", {Field::feeling}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new film and form for each row keep the flags of one refused save out of the next.
    auto film = openSheet();
    BriefFormModel sheet;
    sheet.setSheet(true);
    sheet.setFilm(film.get());
    sheet.setTitle(c.title);
    sheet.setLogline(c.logline);
    sheet.setFeeling(c.feeling);
    EXPECT_FALSE(sheet.save());
    EXPECT_EQ(sheet.missing(), c.missing);
    EXPECT_EQ(sheet.titleFlagged(), c.titleFlag);
    EXPECT_EQ(sheet.loglineFlagged(), c.loglineFlag);
    EXPECT_EQ(sheet.feelingFlagged(), c.feelingFlag);
    EXPECT_EQ(film->state().sheet(), std::optional(ActiveSheet::brief));
    EXPECT_FALSE(undo.canUndo());
    // Typing one character removes the flag at once, before any save.
    sheet.setTitle(c.title + " ");
    // The flag depends on the text being empty, not on its being acceptable: an empty title plus
    // one space loses the flag, though a title of spaces is still refused by save().
    EXPECT_FALSE(sheet.titleFlagged());
  }
  // The one event is from SetUp; the refused saves added none.
  EXPECT_EQ(cli("SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';"), "1\n");
}

TEST_F(BriefSheetTest, SavesWhatChangedWithItsOwnUndoSteps) {
  {
    SCOPED_TRACE("nothing changed");
    auto film = openSheet();
    BriefFormModel sheet;
    sheet.setSheet(true);
    sheet.setFilm(film.get());
    // Saving an unchanged form succeeds and closes the sheet, but writes no event and leaves no
    // undo step, so opening and saving the sheet doesn't fill the history.
    EXPECT_TRUE(sheet.save());
    EXPECT_EQ(film->state().sheet(), std::nullopt);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(cli("SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';"), "1\n");
  }
  {
    SCOPED_TRACE("only the title");
    auto film = openSheet();
    BriefFormModel sheet;
    sheet.setSheet(true);
    sheet.setFilm(film.get());
    // The outer spaces are there to be trimmed: the stored name, and the summary that quotes it,
    // read "Night Harbour".
    sheet.setTitle(" Night Harbour ");
    EXPECT_TRUE(sheet.save());
    // A new title is its own step, apart from the brief. The event count below stays at 1 because
    // the brief itself was not stored again.
    EXPECT_EQ(undo.undoName(), "Rename Film");
    EXPECT_EQ(cli("SELECT summary FROM revisions WHERE summary LIKE 'Named the film%';"),
              "Named the film Night Harbour\n");
    EXPECT_EQ(cli("SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';"), "1\n");
    // One undo brings the old name back and empties the list, which shows that the save left a
    // single step.
    undo.undo();
    EXPECT_EQ(film->project()->name, "Harbour");
    EXPECT_FALSE(undo.canUndo());
  }
}

TEST_F(BriefSheetTest, AShapeChangeIsUndoneWithItsFillNote) {
  struct Case {
    std::string name;
    bool fill;
    bool noted;
    std::string barsLine;
  };
  // Without fill, the kept cut takes black bars on saving and no note is made. With fill, the bars
  // stay until the editor crops the shots, and the save leaves one note asking for that.
  const Case cases[] = {
      {"black bars", false, false,
       "Every shot stays whole, with black above and below. Assembly changes when you save."},
      {"fill the frame", true, true,
       "Black bars until the editor crops each shot to fill the frame, in your next turnover."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both rows work on the same stored film, so the second starts from what the first one's undo
    // put back.
    auto film = openSheet();
    BriefFormModel sheet;
    sheet.setSheet(true);
    sheet.setFilm(film.get());
    sheet.setShape("9:16");
    sheet.setFill(c.fill);
    // "1:30" is read as 60 + 30, so the brief's lengthMin becomes 90 seconds.
    sheet.setLength(false, "1:30");
    // This is read before save(), while the cut is still 16:9, because it tells the user what the
    // save is about to do.
    const QVariantMap change = sheet.shapeChange();
    EXPECT_EQ(change.value("cutLine").toString(), "Assembly is 16:9.");
    EXPECT_EQ(change.value("barsLine").toString().toStdString(), c.barsLine);
    // An undone note counts as dropped and can still be in the list, so notes are counted by state
    // and not by the list's size. The lambda reads the film anew at each call, before the save,
    // after it and after the undo.
    auto standing = [&] {
      return std::count_if(film->notes().begin(), film->notes().end(),
                           [](const ReviewComment& n) { return n.noteState != NoteState::dropped; });
    };
    const auto notesBefore = standing();
    EXPECT_TRUE(sheet.save());
    EXPECT_EQ(film->state().sheet(), std::nullopt);
    EXPECT_EQ(film->brief().shape, std::optional<FilmShape>(FilmShape::tall));
    EXPECT_EQ(film->brief().lengthMin, std::optional<double>(90));
    EXPECT_EQ(standing(), notesBefore + (c.noted ? 1 : 0));
    // Brief, cut shape and fill note go into one step, so the single undo below must take back all
    // three and leave nothing more to undo.
    EXPECT_EQ(undo.undoName(), "Edit Brief");

    undo.undo();
    EXPECT_EQ(film->brief().shape, std::nullopt);
    EXPECT_EQ(film->brief().lengthMin, std::nullopt);
    // The sequence is checked as well as the brief, since the save changed the cut's own size and
    // undoing the brief alone would leave it tall.
    EXPECT_EQ(FilmShape::label(film->project()->sequences[0].width, film->project()->sequences[0].height), "16:9");
    EXPECT_EQ(standing(), notesBefore) << "the fill note is dropped with the brief";
    EXPECT_EQ(film->error(), std::nullopt);
    EXPECT_FALSE(undo.canUndo());
  }
}

// A brief the store won't take keeps the sheet and everything typed in it,
// and the film's error line says why.
TEST_F(BriefSheetTest, ARefusedSaveKeepsTheSheetAndItsEdits) {
  auto film = openSheet();
  BriefFormModel sheet;
  sheet.setSheet(true);
  sheet.setFilm(film.get());
  // The form hands out its whole brief and takes it back whole, which lets the test set a style by
  // name, one the store doesn't know.
  Brief typed = sheet.brief();
  typed.feeling = "Tired, then proud.";
  typed.style = "No such style";
  sheet.setBrief(typed);
  EXPECT_FALSE(sheet.save());
  EXPECT_EQ(film->state().sheet(), std::optional(ActiveSheet::brief));
  EXPECT_EQ(sheet.feeling(), "Tired, then proud.");
  EXPECT_EQ(sheet.brief().style, std::optional<std::string>("No such style"));
  // The next line reads the text inside the error, so the test must stop here if there is none.
  ASSERT_TRUE(film->error());
  EXPECT_TRUE(film->error()->starts_with("There's no style")) << *film->error();
  EXPECT_EQ(film->brief().feeling, "Quiet") << "the film keeps what the store holds";
  EXPECT_FALSE(undo.canUndo());
  EXPECT_EQ(cli("SELECT COUNT(*) FROM events WHERE kind = 'brief.updated';"), "1\n");

  // The same form is saved again without being reopened. With the unknown style cleared the save
  // goes through, and the feeling typed before the refusal is what gets stored.
  typed.style.reset();
  sheet.setBrief(typed);
  EXPECT_TRUE(sheet.save());
  EXPECT_EQ(film->state().sheet(), std::nullopt);
  // Read from the fixture's store, not from the film, to show that the brief was really written.
  EXPECT_EQ(store->brief().brief().feeling, "Tired, then proud.");
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

// A reference video's card asks for its study once and shows why it failed
// (a stand-in yt-dlp that fails, as the program's own copy); a reference
// already studied asks nothing.
TEST_F(BriefSheetTest, AReferenceVideoSaysWhyItIsNotStudied) {
  // The downloader looks for its program under the temporary folder, so it runs the script written
  // below. The release address points at this machine, so the test doesn't depend on the network.
  ScopedEnv tools{"KORVESSAN_TOOLS_DIR", temp / "tools"};
  ScopedEnv release{"KORVESSAN_YTDLP_RELEASE", "https://127.0.0.1:1/"};
  fs::create_directories(VideoDownloader::tool().parent_path());
  // The stream is a temporary and closes at the end of the statement, so the script is completely
  // written before it is made executable and run. Its parent folder has to exist first, because
  // opening a stream creates no folders.
  std::ofstream(VideoDownloader::tool()) << "#!/bin/sh\necho 'ERROR: Video unavailable' >&2\nexit 1\n";
  fs::permissions(VideoDownloader::tool(), fs::perms::owner_all);
  VideoDownloader::touch();
  auto film = openSheet();
  BriefFormModel sheet;
  sheet.setSheet(true);
  sheet.setFilm(film.get());
  ASSERT_TRUE(sheet.addReferences({QUrl("https://vimeo.com/123"), QUrl("https://example.com/clip"),
                                   QUrl::fromLocalFile(QString::fromStdString(std::string(temp / "wide.mov"))),
                                   QUrl::fromLocalFile("/refs/still.png")}));
  struct Case {
    int index;
    bool video;
  };
  // Both links and files are sorted: the video site's link and the .mov count as videos, the plain
  // web page and the still don't.
  for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(sheet.card(c.index).value("video").toBool(), c.video);
  }
  // The id is made when the reference is added, so the finished study can be put in its folder
  // only after that. An empty study is enough, since what matters is that the file is there.
  const std::string studied = sheet.brief().references[2].id;
  fs::create_directories(fs::path(folder()) / "Editor" / "References" / studied);
  std::ofstream(fs::path(folder()) / "Editor" / "References" / studied / "study.json") << VideoStudy{}.encoded();
  sheet.study(0);
  sheet.study(2);
  // The request returns while the work is still going on, so the card shows it as under way at
  // once. The failure comes in later, which is why the test waits before it reads the problem.
  EXPECT_TRUE(sheet.card(0).value("studying").toBool());
  EXPECT_FALSE(sheet.card(2).value("studying").toBool()) << "already studied";
  ASSERT_TRUE(spinUntil([&] { return film->layers().studyingReferences().empty(); }));
  // Only the start is compared, up to the opening bracket; the reason that follows is left open.
  EXPECT_TRUE(sheet.card(0).value("problem").toString().startsWith("The video didn’t download ("))
      << sheet.card(0).value("problem").toString().toStdString();
  EXPECT_EQ(sheet.card(2).value("problem").toString(), "");
  // One problem in all: the video that was already studied was not tried again.
  EXPECT_EQ(film->layers().referenceProblems().size(), 1u);
  // A film without a folder has nowhere to keep a study, so asking for one leaves no problem
  // behind.
  FilmModel preview;
  preview.styles().studyReference(sheet.brief().references[0]);
  EXPECT_TRUE(preview.layers().referenceProblems().empty());
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

// Must-keeps typed one by one, dropped as text or as takes; references moved
// within the list only.
TEST_F(BriefSheetTest, MustKeepsAndReferencesChangeOnlyTheSheetsCopy) {
  auto film = openSheet();
  // The dailies let a dropped asset id be turned into words: "asset-7" becomes setup, take and
  // caption, "2A T3, Wide, window light".
  Dailies dailies;
  TakeInfo take;
  take.assetID = "asset-7";
  take.setupCode = "2A";
  take.code = "T3";
  take.caption = "Wide, window light";
  dailies.takes[take.assetID] = take;
  film->state().setDailies(dailies);
  BriefFormModel sheet;
  sheet.setSheet(true);
  sheet.setFilm(film.get());

  // The result says whether the field stays open for another line, not whether a tag was added.
  // That is why the repeat gives true although the list still holds one entry.
  EXPECT_TRUE(sheet.addTag("  Final shot of the empty office \n"));
  EXPECT_TRUE(sheet.addTag("Final shot of the empty office")) << "a repeat keeps the field open";
  EXPECT_FALSE(sheet.addTag(" \t")) << "an empty line closes it";
  EXPECT_EQ(sheet.mustKeep(), QStringList{"Final shot of the empty office"});
  struct Drop {
    QString text;
    bool taken;
    QStringList added;
  };
  // Each line is trimmed and blank ones are skipped, Unicode spaces included. In the second drop
  // the same take comes twice and is added once. A drop with no usable line is refused and changes
  // nothing.
  const Drop drops[] = {
      {"\n \n\t\n", false, {}},
      {"  The walk out \nasset-7\n asset-7 \n", true, {"The walk out", "2A T3, Wide, window light"}},
      {"\u00A0The door\u00A0\n\u3000\n", true, {"The door"}},
  };
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.text.toStdString());
    // The drops add to one list on the same form, so each is compared with the list as it was just
    // before.
    const QStringList before = sheet.mustKeep();
    EXPECT_EQ(sheet.dropText(d.text), d.taken);
    EXPECT_EQ(sheet.mustKeep(), before + d.added);
  }
  sheet.removeTag(0);
  EXPECT_EQ(sheet.mustKeep().front(), "The walk out");

  ASSERT_TRUE(sheet.addReferences({QUrl("https://a.example/1"), QUrl("https://b.example/2")}));
  EXPECT_FALSE(sheet.addReferences({}));
  auto titles = [&] {
    QStringList out;
    for (const auto& r : sheet.brief().references) out << QString::fromStdString(r.title);
    return out;
  };
  // A move past either end leaves the order alone, so the form needs no check before it asks.
  sheet.act(0, "up");
  EXPECT_EQ(titles(), (QStringList{"a.example/1", "b.example/2"})) << "the first can't move up";
  sheet.act(1, "down");
  EXPECT_EQ(titles(), (QStringList{"a.example/1", "b.example/2"}));
  sheet.act(1, "up");
  EXPECT_EQ(titles(), (QStringList{"b.example/2", "a.example/1"}));
  // Positions count from the order after the move, so 0 is now "b.example/2". Removing 1 then
  // takes away the other reference, and the text must still be on the one that stays.
  sheet.setReferenceText(0, "Pace", "Patient, then it moves.");
  sheet.act(1, "remove");
  ASSERT_EQ(sheet.brief().references.size(), 1u);
  EXPECT_EQ(sheet.brief().references[0].why, "Patient, then it moves.");
  EXPECT_TRUE(film->brief().mustKeep.empty() && film->brief().references.empty()) << "nothing stored before a save";

  // A dropped list's lines give the links as written, comments aside; a
  // list that doesn't match the links leaves Qt's forms.
  struct Listed {
    QString written;
    QStringList titles;
  };
  // QUrl lowers the host's case and decodes "%7E" to "~", so a title shows whether it came from
  // the dropped text or from the URL.
  const QList<QUrl> links{QUrl("https://Vimeo.com/Watch"), QUrl("https://example.com/a%7Eb")};
  // The first list has two links once its "#" line is left out, which matches the two URLs. The
  // second has one line for two URLs, so neither title is taken from it, not even the one whose
  // link is there.
  for (const Listed& d : {Listed{"# from the browser\r\nhttps://Vimeo.com/Watch\r\nhttps://example.com/a%7Eb\r\n",
                                 {"Vimeo.com/Watch", "example.com/a%7Eb"}},
                          Listed{"https://Vimeo.com/Watch\n", {"vimeo.com/Watch", "example.com/a~b"}}}) {
    SCOPED_TRACE(d.written.toStdString());
    // The references are cleared before each drop, so the titles compared are those of this drop
    // alone.
    Brief emptied = sheet.brief();
    emptied.references.clear();
    sheet.setBrief(emptied);
    ASSERT_TRUE(sheet.addReferences(links, d.written));
    EXPECT_EQ(titles(), d.titles);
  }
}

}  // namespace
}  // namespace korvessan
