// The Deliver sheet's estimates, lines and remembered folders over preview
// films, with the preferences in a folder of the test's own.
#include "app/AppTestSupport.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/finish/DeliverSheet.hpp"

#include <gtest/gtest.h>

#include <QLocale>

#include <tuple>

namespace korvessan {
namespace {

using namespace korvessan::testing;
namespace fs = std::filesystem;

// Hands back a reference into the list that all() gives, so the result holds only as long as that
// list does.
const DeliveryOutput& output(const std::string& id) {
  for (const auto& o : DeliveryOutput::all())
    if (o.id == id) return o;
  // An id that matches nothing throws, so a misspelt id in a table ends the test instead of
  // comparing some other output.
  throw std::logic_error(id);
}

// A preview film "Night Shift" whose main edit is `seconds` of one picture
// clip, with sound clips on the given layers.
void film(FilmModel& model, int64_t width, int64_t height, FrameRate rate, double seconds,
          std::vector<int64_t> soundLayers = {}) {
  Project project;
  project.name = "Night Shift";
  // The picture clip sits on layer 0 from time zero. Its asset "a" is never added to the project,
  // so the sheet has no footage to measure and works from the sequence's own size.
  std::vector<Clip> clips{
      Clip("c", "a", "A", ClipKind::video, 0, MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, seconds), 1)};
  // Each clip id is built from its layer (layer 2 gives "s2"), so a layer listed twice would give
  // two clips with the same id.
  for (int64_t layer : soundLayers)
    clips.push_back(Clip("s" + std::to_string(layer), "a", "A", ClipKind::audio, layer, MediaTime::fromSeconds(0),
                         MediaRange::fromSeconds(0, seconds), 1));
  project.sequences = {Sequence("sequence-1", "Main edit", width, height, rate, clips)};
  model.state().setProject(project);
}

// Every case runs 60 seconds at 24 fps, so only size, sound layers and output change the result.
// Four times the pixels gives four times the master. 320 × 240 is about a 27th of 1920 × 1080, yet
// its estimate stops at a tenth: 93,750,000 of 937,500,000 bytes. A timeline without sound layers
// still counts 576,000 bytes a second.
TEST(DeliverSheetEstimates, ByRateSizeAndLayers) {
  // Declared before the model and the sheet, so it is destroyed after them and its folders stay in
  // place while they are in use.
  AppPlaces places;
  struct Case {
    const char* name;
    int64_t width, height;
    std::vector<int64_t> sound;
    std::string output;
    int64_t bytes;
  };
  for (const Case& c : std::vector<Case>{{"master at 1080p24", 1920, 1080, {}, "master", 937'500'000},
                                         {"master at 2160p24", 3840, 2160, {}, "master", 4 * 937'500'000LL},
                                         {"held at a tenth", 320, 240, {}, "master", 93'750'000},
                                         {"timeline, sound on 0 and 2", 1920, 1080, {0, 2}, "timeline", 864'000 * 60},
                                         {"timeline, no sound", 1920, 1080, {}, "timeline", 576'000 * 60},
                                         {"captions not read yet", 1920, 1080, {}, "captions", 0}}) {
    SCOPED_TRACE(c.name);
    FilmModel model;
    film(model, c.width, c.height, FrameRate(24, 1), 60, c.sound);
    DeliverSheet sheet(model);
    // Picks the cut's own size, so the width and height in the table are the ones the estimate
    // uses.
    sheet.sizeChoice = "cut";
    EXPECT_EQ(sheet.estimate(output(c.output)), c.bytes);
  }
}

TEST(DeliverSheetLines, TitlesFormatAndTheRoomLeft) {
  AppPlaces places;
  FilmModel model;
  film(model, 1920, 1080, FrameRate(24, 1), 60);
  DeliverSheet sheet(model);
  EXPECT_EQ(sheet.title(), "Deliver the cut");
  EXPECT_EQ(sheet.accessibilityLabel(), "Deliver ");  // no kept cut: nothing after it
  // A whole frame rate is written without decimals, and 60 seconds become 1:00.
  EXPECT_EQ(sheet.formatLine(), "1:00 · 1920 × 1080 · 24 fps");
  EXPECT_EQ(sheet.outputs().size(), 3u);  // master, web, captions
  EXPECT_EQ(sheet.confirmTitle(), "Deliver 3 files");
  // Sizes are decimal, so 990.0 MB means about 990 million bytes. The free space is a fixed
  // 312,000,000,000 bytes here, which is what lets the checks below land exactly on the limit.
  EXPECT_EQ(sheet.footLine(), "3 files · about 990.0 MB · 312.0 GB free");

  // Free space equal to the total fits; a byte more does not.
  sheet.chosen = {"captions"};
  // With captions as the only chosen output, the total is exactly the byte count given here.
  sheet.captions = DeliverSheet::Captions{41, "en", 312'000'000'000};
  EXPECT_FALSE(sheet.tooBig());
  EXPECT_EQ(sheet.confirmTitle(), "Deliver 1 file");
  sheet.captions->bytes += 1;
  EXPECT_TRUE(sheet.tooBig());
  // One byte more doesn't change the rounded 312.0 GB, so the replaced ending is the only sign
  // that the delivery no longer fits.
  EXPECT_EQ(sheet.footLine(), "1 file · about 312.0 GB · Not enough space on this disk");
  sheet.chosen.clear();
  // The oversized captions are still held by the sheet, but an output that isn't chosen adds
  // nothing to the total.
  EXPECT_EQ(sheet.footLine(), "0 files · about 0.0 kB · 312.0 GB free");
  EXPECT_EQ(sheet.confirmTitle(), "Deliver 0 files");

  FilmModel ntsc;
  film(ntsc, 1280, 720, FrameRate(30000, 1001), 5);
  // 30000/1001 isn't a whole number, so it shows three decimals, 29.970. Seconds are padded to two
  // digits.
  EXPECT_EQ(DeliverSheet(ntsc).formatLine(), "0:05 · 1280 × 720 · 29.970 fps");

  struct Bytes {
    int64_t n;
    const char* text;
  };
  // Units step by 1000 and kB is the smallest: 8,200 bytes read 8.2 kB, while 12 bytes are 0.012
  // kB and round to 0.0 kB.
  for (const Bytes& b : std::vector<Bytes>{
           {3'700'000'000, "3.7 GB"}, {176'000'000, "176.0 MB"}, {8'200, "8.2 kB"}, {12, "0.0 kB"}, {0, "0.0 kB"}}) {
    SCOPED_TRACE(b.n);
    EXPECT_EQ(DeliveryFormat::byteCount(b.n), b.text);
  }
}

TEST(DeliverSheetFolders, DeliveringRemembersTheFolderAndFiveRecentOnes) {
  AppPlaces places;
  FilmModel model;
  film(model, 1920, 1080, FrameRate(24, 1), 60);
  // Marks the sheet as open, so that the check after the loop can tell that delivering closed it.
  model.state().setSheet(ActiveSheet::deliver);
  {
    // With nothing remembered yet, the target falls back to the default folder. The preference key
    // carries the film's name, so each name has its own entry.
    DeliverSheet sheet(model);
    EXPECT_EQ(sheet.target(), DeliveryFormat::defaultFolder("Night Shift"));
    EXPECT_EQ(sheet.filmKey(), "deliveryFolder.Night Shift");
  }
  // Going back to /d/3 moves it to the front instead of listing it twice. After /d/5 the list is 5
  // 4 3 2 1, the second /d/3 makes it 3 5 4 2 1, and /d/6 pushes out /d/1 to keep five.
  for (const char* f : {"/d/1", "/d/2", "/d/3", "/d/4", "/d/5", "/d/3", "/d/6"}) {
    // A new sheet each time, so the list has to travel through the preferences and not through the
    // sheet's own state.
    DeliverSheet sheet(model);
    sheet.folder = fs::path(f);
    sheet.deliver();
  }
  EXPECT_EQ(AppPreferences::text("deliveryRecentFolders"), "/d/6\n/d/3\n/d/5\n/d/4\n/d/2");
  EXPECT_EQ(AppPreferences::text("deliveryFolder.Night Shift"), "/d/6");
  EXPECT_FALSE(model.sheet());
  // The next sheet starts at the folder last delivered to.
  EXPECT_EQ(DeliverSheet(model).target(), fs::path("/d/6"));
  // Nothing chosen delivers nothing and remembers nothing.
  model.state().setSheet(ActiveSheet::deliver);
  DeliverSheet empty(model);
  empty.chosen.clear();
  empty.folder = fs::path("/d/7");
  empty.deliver();
  // The sheet stays open, and /d/6 is still the remembered folder in spite of the /d/7 set above.
  EXPECT_TRUE(model.sheet());
  EXPECT_EQ(AppPreferences::text("deliveryFolder.Night Shift"), "/d/6");
}

}  // namespace
}  // namespace korvessan

namespace korvessan {
namespace {

TEST(DeliverSheetOutputs, SpecLinesFoldersAndOpenItems) {
  AppPlaces places;
  FilmModel model;
  film(model, 1920, 1080, FrameRate(24, 1), 60);
  DeliverSheet sheet(model);
  sheet.sizeChoice = "cut";
  struct Case {
    const char* name;
    std::optional<DeliverSheet::Captions> captions;
    std::string output;
    std::string want;
  };
  // Captions without a value have not been read yet, while a count of 0 means they were read and
  // held no words, which gets its own sentence. A language that can't be named is left out, and a
  // count of 1 takes the singular.
  for (const Case& c : std::vector<Case>{
           {"master", std::nullopt, "master", "ProRes 422 · 1920 × 1080 · with audio"},
           {"timeline", std::nullopt, "timeline", "For Final Cut Pro or DaVinci Resolve · sound by track"},
           {"captions not read", std::nullopt, "captions", "SRT and WebVTT"},
           {"one English line", DeliverSheet::Captions{1, "en-US", 40}, "captions",
            "SRT and WebVTT · English · 1 line"},
           {"no language", DeliverSheet::Captions{12, std::nullopt, 400}, "captions", "SRT and WebVTT · 12 lines"},
           {"a code nobody names", DeliverSheet::Captions{2, "qqz", 80}, "captions", "SRT and WebVTT · 2 lines"},
           {"no words", DeliverSheet::Captions{0, std::nullopt, 0}, "captions",
            "No words to caption: the takes have no transcript"}}) {
    SCOPED_TRACE(c.name);
    // Set for every case, without a value too, so no case sees the captions of the one before.
    sheet.captions = c.captions;
    EXPECT_EQ(sheet.spec(output(c.output)), c.want);
  }
  // The language is named in the reader's own locale, whatever its letters
  // (given to the sheet: the program's default is set once, before any thread).
  for (const auto& [reader, code, want] : std::vector<std::tuple<const char*, const char*, std::string>>{
           {"fi_FI", "en-US", "SRT and WebVTT · englanti · 1 line"},
           {"ja_JP", "ja", "SRT and WebVTT · 日本語 · 1 line"},
           {"de_DE", "fr-CA", "SRT and WebVTT · Französisch · 1 line"}}) {
    SCOPED_TRACE(reader);
    sheet.reader = reader;
    // Only the language is named, not the region: fr-CA gives "Französisch".
    sheet.captions = DeliverSheet::Captions{1, code, 40};
    EXPECT_EQ(sheet.spec(output("captions")), want);
  }
  // Drops the last reader, so the rest of the test doesn't run under de_DE.
  sheet.reader.clear();

  // The stored text repeats the default folder and has an empty line in it. The list must still
  // name the default once, at the front, and skip the empty line.
  AppPreferences::set("deliveryRecentFolders",
                      DeliveryFormat::defaultFolder("Night Shift").string() + "\n/media/x/Exports\n\n/srv/out");
  EXPECT_EQ(sheet.folderList(),
            (std::vector<fs::path>{DeliveryFormat::defaultFolder("Night Shift"), "/media/x/Exports", "/srv/out"}));

  DirectingState state;
  // Only "titles" counts as open: "color" is done, and "deliver" is left out although it is still
  // to do.
  state.finishing = std::vector<FinishingItem>{{"color", "Color", "", "done", {"editor"}, std::nullopt},
                                               {"titles", "Titles and credits", "", "needsYou", {"you"}, std::nullopt},
                                               {"deliver", "Deliver", "", "todo", {"you"}, std::nullopt}};
  model.state().setDirecting(state);
  const auto open = sheet.openItems();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].id, "titles");
}

}  // namespace
}  // namespace korvessan
