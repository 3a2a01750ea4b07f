/*
 * Checks what the footage drop zone says and where dropped files go. The wording is tested first
 * on plain values; then an OnboardingDropModel is attached to a film made in a temporary folder
 * and given paths or a drag's URLs. bringPaths() sorts a drop into footage, script or rejected,
 * and footage waits in the OnboardingSession belonging to the same FilmModel, from which title and
 * message take their counts. A drag has an order to keep: it must be over the zone before its
 * files are counted, and leaving clears the count.
 */
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/rooms/onboarding/OnboardingFootageDrop.hpp"
#include "core/directing/FootageFolders.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>

#include <fstream>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// The drag goes before waiting files: with 3 pending, a drag not yet counted still reads "Drop to
// add footage". A count left over after the drag has gone is ignored, as the case with 12 shows.
// Only 1 takes the singular; 0 reads "0 files".
TEST(OnboardingFootageDropTexts, TitleFollowsTheDragThenWhatWaits) {
  struct Case {
    bool targeted;
    std::optional<int> count;
    size_t pending;
    std::string want;
  };
  const Case cases[] = {
      {true, std::nullopt, 3, "Drop to add footage"},
      {true, 12, 0, "Drop to add 12 files"},
      {true, 1, 0, "Drop to add 1 file"},
      {true, 0, 0, "Drop to add 0 files"},
      {false, 12, 0, "Footage"},
      {false, std::nullopt, 1, "Adding 1 file"},
      {false, std::nullopt, 3, "Adding 3 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(OnboardingFootageDrop::title(c.targeted, c.count, c.pending), c.want);
  }
}

// Scenes are counted once each: three files in scenes 1, 1 and 4 give 2. A rejected drop outranks
// waiting files, and with nothing waiting the places are not mentioned.
TEST(OnboardingFootageDropTexts, MessageCountsTheScenesTheFoldersGive) {
  auto place = [](int64_t scene) {
    FootagePlace p;
    p.scene = scene;
    return p;
  };
  const std::map<std::string, FootagePlace> three{{"/a", place(1)}, {"/b", place(1)}, {"/c", place(4)}};
  const std::map<std::string, FootagePlace> one{{"/a", place(2)}};
  EXPECT_EQ(OnboardingFootageDrop::message(true, 3, three), "Those aren't video, sound or script files.");
  EXPECT_EQ(OnboardingFootageDrop::message(false, 0, three),
            "Drop a folder, a camera card or loose files. The editor logs every take, transcribes the dialogue and "
            "sorts it into scenes, or keeps the scene folders you made. Your files stay where they are.");
  EXPECT_EQ(OnboardingFootageDrop::message(false, 3, three),
            "Logging starts in a moment. Your folders give 2 scenes. Drop more to add them too.");
  EXPECT_EQ(OnboardingFootageDrop::message(false, 1, one),
            "Logging starts in a moment. Your folders give 1 scene. Drop more to add them too.");
  EXPECT_EQ(OnboardingFootageDrop::message(false, 2, {}), "Logging starts in a moment. Drop more to add them too.");
  // Only the exact value "copy" promises copies; a capital letter or no value gets the other note.
  for (const auto& [value, want] : std::vector<std::pair<std::optional<std::string>, std::string>>{
           {"copy", "Copies go in the film. Your originals stay where they are."},
           {"link", "Nothing is moved or copied."},
           {std::nullopt, "Nothing is moved or copied."},
           {"Copy", "Nothing is moved or copied."}}) {
    SCOPED_TRACE(value.value_or("none"));
    EXPECT_EQ(OnboardingFootageDrop::importNote(value), want);
  }
}

// A new film whose saved brief isn't complete, so footage waits in the session.
class OnboardingFootageDropTest : public ::testing::Test {
protected:
  AppPlaces places;
  TestFolder temp;
  // Every file holds the same single byte, so its kind can only be told from its name.
  fs::path touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
    return file;
  }
  fs::path film() {
    fs::path folder = temp / "Untitled film.korvessan";
    ProjectStore::create(folder, "Untitled film");
    return folder;
  }
};

TEST_F(OnboardingFootageDropTest, FootageGoesToTheSessionScriptsAloneAskAndTheRestIsRejected) {
  FilmModel model(film());
  OnboardingDropModel drop;
  drop.setFilm(&model);
  QSignalSpy shakes(&drop, &OnboardingDropModel::shake);
  // Held by reference, so the checks below see what the drop adds to this model's session.
  OnboardingSession& session = OnboardingSession::of(model);

  fs::path other = temp / "Other.korvessan";
  ProjectStore::create(other, "Other");
  // Another film's package is no footage here, so together with an unknown kind it makes the whole
  // drop rejected, with one shake.
  EXPECT_EQ(drop.bringPaths({other, touch(temp / "notes.zip")}, false), OnboardingFootageDrop::Brought::rejected);
  EXPECT_TRUE(drop.rejected());
  EXPECT_EQ(drop.message(), "Those aren't video, sound or script files.");
  EXPECT_EQ(shakes.count(), 1);

  fs::path shoot = temp / "Shoot";
  touch(shoot / "Scene 3 Dock" / "B" / "take1.mov");
  touch(shoot / "Scene 4" / "take2.MOV");
  touch(shoot / "Scene 4" / "sound.wav");
  fs::path script = touch(temp / "Pages.fountain");
  // A good drop clears the earlier rejection and doesn't shake. Three files wait, and the folders
  // Scene 3 Dock and Scene 4 give the 2 scenes of the message.
  EXPECT_EQ(drop.bringPaths({shoot, script}, true), OnboardingFootageDrop::Brought::footage);
  EXPECT_FALSE(drop.rejected());
  EXPECT_EQ(session.pending().size(), 3u) << "the script in the same drop is left";
  EXPECT_TRUE(session.waiting());
  EXPECT_EQ(drop.title(), "Adding 3 files");
  EXPECT_EQ(drop.message(), "Logging starts in a moment. Your folders give 2 scenes. Drop more to add them too.");
  EXPECT_EQ(shakes.count(), 1);

  // Scripts alone: the first goes to the script import (no desktop here to
  // ask its kind, so nothing comes in), never counted as rejected.
  EXPECT_EQ(drop.bringPaths({script, touch(temp / "b.md"), touch(temp / "c.txt")}, false),
            OnboardingFootageDrop::Brought::script);
  EXPECT_FALSE(drop.rejected());
  EXPECT_EQ(session.pending().size(), 3u);
}

TEST_F(OnboardingFootageDropTest, ADragCountsItsFootageOnlyWhileStillOverTheZone) {
  FilmModel model(film());
  OnboardingDropModel drop;
  drop.setFilm(&model);
  fs::path twelve = temp / "Twelve";
  // Twelve clips and a script: the count must look inside the folder and leave the PDF out.
  for (int i = 1; i <= 12; ++i) touch(twelve / ("clip" + std::to_string(i) + ".mp4"));
  touch(twelve / "script.pdf");
  struct Case {
    std::string name;
    QList<QUrl> urls;
    std::string title;
  };
  const Case cases[] = {
      {"a folder of twelve", {QUrl::fromLocalFile(QString::fromStdString(twelve.string()))}, "Drop to add 12 files"},
      {"one clip",
       {QUrl::fromLocalFile(QString::fromStdString((twelve / "clip1.mp4").string()))},
       "Drop to add 1 file"},
      {"scripts only",
       {QUrl::fromLocalFile(QString::fromStdString((twelve / "script.pdf").string()))},
       "Drop to add 0 files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Targeting comes first, since count() is ignored while no drag is over the zone. The title
    // stays general until the files are counted, and the release at the end resets it for the next
    // case.
    drop.setTargeted(true);
    EXPECT_EQ(drop.title(), "Drop to add footage");
    drop.count(c.urls);
    EXPECT_EQ(drop.title().toStdString(), c.title);
    drop.setTargeted(false);
    EXPECT_EQ(drop.title(), "Footage");
  }
  drop.setTargeted(true);
  drop.setTargeted(false);
  drop.count(cases[0].urls);
  EXPECT_EQ(drop.dragCount(), std::nullopt) << "a drag that left before its files came counts nothing";
}

TEST(FootageFilesUrls, TakesTheLocalFilesOfADropInOrder) {
  // The web address is skipped, the rest keeps its order, and a space in a name survives. None of
  // these paths need exist. A path given as plain text is not a file drop and yields nothing.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile("/Shoot/b.mov"), QUrl("https://vimeo.com/1"), QUrl::fromLocalFile("/Shoot/a b.wav"),
                QUrl::fromLocalFile("/Shoot/Scene 3")});
  EXPECT_EQ(FootageFiles::urls(data), (std::vector<fs::path>{"/Shoot/b.mov", "/Shoot/a b.wav", "/Shoot/Scene 3"}));
  QMimeData text;
  text.setText("/Shoot/b.mov");
  EXPECT_TRUE(FootageFiles::urls(text).empty());
}

TEST_F(OnboardingFootageDropTest, TheFooterQuotesTheFirstTwoSentencesOfTheFeeling) {
  FilmModel model(film());
  OnboardingDropModel drop;
  drop.setFilm(&model);
  // No feeling has been set yet, so the quotation marks stand empty.
  EXPECT_EQ(drop.footer(), "Brief saved. \u201C\u201D");
  Brief brief;
  // Both the full stop and the exclamation mark end a sentence, the comma doesn't, and the third
  // sentence is cut. The brief changes after setFilm(), so the footer must follow the film's
  // present state.
  brief.feeling = "Tired, then proud. Quiet, not triumphant! Is it?";
  model.state().setBrief(brief);
  EXPECT_EQ(drop.footer(), "Brief saved. \u201CTired, then proud. Quiet, not triumphant!\u201D");
}

}  // namespace
}  // namespace korvessan
