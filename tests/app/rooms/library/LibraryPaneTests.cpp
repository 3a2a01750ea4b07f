// The Library pane's texts: the summary of what the shelves hold, the
// techniques' one-line accounts, and the sample pane as Settings shows it.
#include "app/rooms/library/LibraryPane.hpp"

#include "app/AppTestSupport.hpp"
#include "app/models/LibraryModel.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

using namespace korvessan;
using namespace korvessan::testing;

namespace {

TEST(LibraryPane, SummaryCountsWhatTheShelvesHold) {
  // The ending is the same whatever the shelves hold, so the cases differ only in the counts
  // before it.
  const std::string rest = ", and every transition, move and effect, with a preview of each.";
  struct Case {
    LibraryPane::Counts counts;
    std::string text;
  };
  // A count of zero is left out together with its separator, so {2, 0, 1} gives "2 songs · 1
  // image". One takes the singular, and the order is songs, sounds, images. Three zeros give a
  // sentence of their own.
  const std::vector<Case> cases = {
      {{0, 0, 0}, "No sounds or images yet" + rest},
      {{0, 1, 0}, "1 sound" + rest},
      {{1, 0, 0}, "1 song" + rest},
      {{2, 0, 1}, "2 songs · 1 image" + rest},
      {{2, 9, 3}, "2 songs · 9 sounds · 3 images" + rest},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryPane::summary(c.counts), c.text);
}

// Sets the id and the tokens alone, so what line() prints in these cases comes from the tokens.
Technique technique(JSONValue tokens) {
  Technique t;
  t.id = "t";
  t.tokens = std::move(tokens);
  return t;
}

TEST(LibraryPane, ATechniquesLineNamesItsKindVariantsAndSource) {
  struct Case {
    JSONValue tokens;
    std::string line;
  };
  // Each piece is left out when its token is missing: no author drops "by", no variants drops the
  // count. Without a kind the line reads "Recipe".
  const std::vector<Case> cases = {
      {{{"kind", "transition"},
        {"variants", JSONValue::array({{{"name", "A"}}, {{"name", "B"}}})},
        {"source", {{"title", "Grid Tips"}, {"author", "Ana"}}}},
       "Transition · 2 variants · from “Grid Tips” by Ana"},
      {JSONValue::object(), "Recipe"},
      {{{"kind", "effect"}, {"variants", JSONValue::array({{{"name", "A"}}})}}, "Effect · 1 variant"},
      {{{"kind", "effect"}, {"source", {{"title", "Only a title"}}}}, "Effect · from “Only a title”"},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryPane::line(technique(c.tokens)), c.line) << c.tokens.dump();
  const std::vector<Technique> samples = TechniqueSamples::techniques();
  EXPECT_EQ(LibraryPane::line(samples[0]), "Transition · 5 variants · from “Grid Transition Plugin” by Pellandry");
  EXPECT_EQ(LibraryPane::line(samples[1]), "Effect · 3 variants · from “Pixel Grid Effect Tutorial” by Pellandry");
}

TEST(LibraryPane, TheSamplePaneAndTheCountsOfRealShelves) {
  TestFolder root;
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (root / "Sounds").string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (root / "Images").string()};
  LibraryPane pane;
  // Sample mode has to be set before load(). The summary then gives the samples' counts although
  // the shelves are empty.
  pane.setProperty("preview", true);
  pane.load();
  EXPECT_EQ(pane.property("summary").toString().toStdString(),
            "2 songs · 9 sounds · 3 images, and every transition, move and effect, with a preview of each.");
  const QVariantList folders = pane.property("folders").toList();
  ASSERT_EQ(folders.size(), 3);
  // These are the samples' fixed paths, not the temporary folders set above.
  EXPECT_EQ(folders[0].toMap()["path"], "~/Videos/Korvessan/Sounds");
  EXPECT_EQ(folders[1].toMap()["path"], "~/Videos/Korvessan/Images");
  EXPECT_EQ(folders[2].toMap()["path"], "~/Videos/Korvessan/Techniques");
  const QVariantList rows = pane.property("techniques").toList();
  ASSERT_EQ(rows.size(), 2);
  // The detail is the technique's summary, a line break, and then the text that line() gives.
  EXPECT_EQ(rows[0].toMap()["detail"].toString().toStdString(),
            "The frame splits into squares and each one flips to the next shot under a flash of light.\n"
            "Transition · 5 variants · from “Grid Transition Plugin” by Pellandry");
  // Four parts of one song count as one song and no sounds.
  fs::create_directories(root / "Sounds");
  for (const char* part : {"Drums", "Bass", "Keys", "Full mix"}) {
    // Four bytes are enough, as counting goes by the index and the files and doesn't need a
    // playable sound.
    std::ofstream(root / "Sounds" / (std::string("Tide ") + part + ".wav")) << "RIFF";
    MediaLibrary::sounds().setSong(std::string("Tide ") + part + ".wav", "Tide", part);
  }
  // Counts the real shelves even though the pane above is in sample mode.
  const LibraryPane::Counts counts = LibraryPane::count();
  EXPECT_EQ(counts.songs, 1);
  EXPECT_EQ(counts.sounds, 0);
  EXPECT_EQ(counts.images, 0);
}

}  // namespace
