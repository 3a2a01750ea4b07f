// The library model over temporary shelves: the search's order and filters,
// the samples, the cards of what is on disk, and the shelf operations with
// files ffmpeg makes, the freedesktop trash and the measuring run.
#include "app/models/LibraryModel.hpp"

#include "app/AppTestSupport.hpp"
#include "app/fixtures/SharedFixtures.hpp"
#include "core/support/ChildProcesses.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/techniques/TechniqueTools.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::testing;

namespace {

using Names = std::vector<std::string>;

// Keeps the list's order and its duplicates, so comparing the result checks the order of the cards
// as well as which ones are there.
Names names(const std::vector<LibraryEntry>& v) {
  Names out;
  for (const auto& e : v) out.push_back(e.name);
  return out;
}

Names ids(const std::vector<LibraryEntry>& v) {
  Names out;
  for (const auto& e : v) out.push_back(e.id);
  return out;
}

// Puts fixed options before the caller's and fails the test with ffmpeg's error output when its
// exit status isn't 0. The assertion returns from this helper alone: the calling test goes on with
// its file missing, but is already marked as failed.
void ffmpeg(std::vector<std::string> arguments) {
  ChildLaunch how;
  how.program = "ffmpeg";
  // With -y an existing file is overwritten without a question that nobody would answer. With -v
  // error the output holds errors alone, which keeps the failure message short.
  how.arguments = {"-v", "error", "-y"};
  how.arguments.insert(how.arguments.end(), arguments.begin(), arguments.end());
  const ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

// Makes a sine tone, in the format ffmpeg picks from the file's extension. Missing folders are
// created first, since ffmpeg doesn't make them. A different frequency gives a file with different
// content, for tests that put several sounds on one shelf.
void tone(const fs::path& file, double seconds = 1, int frequency = 440) {
  fs::create_directories(file.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(frequency) + ":duration=" + std::to_string(seconds),
          file.string()});
}

// Writes the first frame of a plain red source, 32 by 16. The tests compare image sizes with these
// two numbers, so they have to change together.
void picture(const fs::path& file) {
  fs::create_directories(file.parent_path());
  ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x16:d=1", "-frames:v", "1", file.string()});
}

// Replaces what the file held. Empty text still creates the file, which is how tests make a
// preview movie that exists but holds nothing. The stream is a temporary, so the file is closed
// before the function returns.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Temporary shelves, techniques, caches and trash; a model of its own.
class Shelves : public ::testing::Test {
protected:
  // The order of these members matters. Members are built from top to bottom and destroyed in
  // reverse, so the folder exists before the variables that point into it, and the variables are
  // set before the model is built. At the end the model goes first, then the old environment
  // returns, then the folder goes.
  TestFolder root;
  AppPlaces places;
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (root / "Sounds").string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (root / "Images").string()};
  ScopedEnv techniques{"KORVESSAN_TECHNIQUES_PATH", (root / "Techniques").string()};
  ScopedEnv data{"XDG_DATA_HOME", (root / "data").string()};
  LibraryModel model;

  // Work the model started ends before its folders go.
  void TearDown() override {
    // Runs before any member is destroyed. A measuring or preview run still going would otherwise
    // work on folders and variables that are being taken down. Running out of time fails the test.
    EXPECT_TRUE(spinUntil([&] { return !model.measuring() && !model.making(); }, 240'000));
  }

  // Looks a card up by its full id, such as "sound:Rain.wav", and gives null when there is none.
  // The pointer leads into the list from model.entries(), so take it again after a call that can
  // change the entries.
  const LibraryEntry* card(const std::string& id) const {
    for (const LibraryEntry& e : model.entries())
      if (e.id == id) return &e;
    return nullptr;
  }
  // Asks the shelves, not the model, so it tells what is stored even when the model's cards are
  // behind. Sounds are searched before images, by file name with its extension. The result is a
  // copy and stays usable after the shelf changes.
  ShelfItem item(const std::string& file) const {
    for (const ShelfItem& i : MediaLibrary::sounds().items())
      if (i.file == file) return i;
    for (const ShelfItem& i : MediaLibrary::images().items())
      if (i.file == file) return i;
    // Marks the test as failed without leaving it, as the function has to return something. The
    // caller goes on with a default item.
    ADD_FAILURE() << file << " isn't on a shelf";
    return {};
  }
  // Finds a song on the sound shelf by its exact name, again as a copy. A missing song fails the
  // test and gives a default one, so this also serves as a check that a rename took effect.
  Song song(const std::string& name) const {
    for (const Song& s : MediaLibrary::sounds().songs())
      if (s.name == name) return s;
    ADD_FAILURE() << "no song " << name;
    return {};
  }
  // Gives the shelf's index as raw text. An index that can't be opened gives an empty string, so a
  // check that a name is absent means something only beside one that another name is present.
  std::string indexText(const std::string& shelf) const {
    std::ifstream in(root / shelf / ".library.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Two loose sounds joined as the parts of one song.
  void nightDrive() {
    // The files start outside the shelves and are added before they are joined, because item()
    // finds nothing until they are on a shelf. The mix is joined first and the drums second. A
    // failed assertion here ends this helper, not the test that called it.
    tone(root / "in" / "Drive Mix.wav");
    tone(root / "in" / "Drive Drums.wav", 1, 660);
    model.add({root / "in"});
    ASSERT_TRUE(model.join(item("Drive Mix.wav"), "Night Drive", "Full mix"));
    ASSERT_TRUE(model.join(item("Drive Drums.wav"), "Night Drive", "Drums"));
  }
};

// --- Search -------------------------------------------------------------------

LibraryEntry card(std::string id, std::string name, std::string kind, std::string summary = "") {
  // Sets four fields and leaves the rest at their defaults, so such a card has no shelf item, no
  // technique and no parts. In the tests built on Shelves, the fixture's own card(id) hides this
  // function.
  LibraryEntry e;
  e.id = std::move(id);
  e.name = std::move(name);
  e.kind = std::move(kind);
  e.summary = std::move(summary);
  return e;
}

// Builds a card that has a shelf item, which the "sounds" and "images" filters need. For example,
// the name "Poster" with the image kind gives the id "image:Poster" and the file "Poster.wav". A
// value in partOf marks the card as one part of the song of that name.
LibraryEntry shelfCard(std::string name, ShelfItem::Kind kind, std::optional<std::string> partOf = std::nullopt) {
  LibraryEntry e = card((kind == ShelfItem::Kind::image ? "image:" : "sound:") + name, name,
                        kind == ShelfItem::Kind::image ? "image" : "music");
  e.item = ShelfItem(name + ".wav", kind, std::nullopt, std::nullopt, 0);
  e.partOf = std::move(partOf);
  return e;
}

TEST(LibrarySearch, OrdersAndFiltersAsTheListsShowThem) {
  // No shelves are needed here: setEntries hands the cards to the model directly, so their order
  // is exactly the one written below.
  LibraryModel model;
  LibraryEntry learned = card("grid-flash", "Grid flash", "transition", "Squares flip to the next shot");
  // An empty technique is enough to make this a learned card: it is the one card that the "yours"
  // filter keeps.
  learned.technique = Technique{};
  LibraryEntry song = shelfCard("Night Drive", ShelfItem::Kind::music);
  // The song keeps its shelf item and gets a song id and a part as well. The "sounds" filter
  // therefore shows it, along with the separate card of its drums.
  song.id = "song:Night Drive";
  song.parts = std::vector<ShelfItem>{*song.item};
  model.setEntries({card("builtin-dissolve", "Dissolve", "transition", "A soft dip through black into the next"),
                    card("builtin-dipToBlack", "Dip to black", "transition", "Fades out and in"),
                    card("builtin-slowPush", "Slow push", "move", "Eases in"), learned, song,
                    shelfCard("Night Drive Drums", ShelfItem::Kind::music, "Night Drive"),
                    shelfCard("Poster", ShelfItem::Kind::image)});
  FootageName scene;
  scene.id = "scene:1";
  scene.name = "Scene 1";
  // The word "dip" is in the summary and not in the name, so a query for it finds this scene
  // through its summary alone.
  scene.summary = "The dip in the road";
  FootageName take;
  take.id = "take:a";
  take.name = "1A Take 2";
  take.kind = FootageName::Kind::take;
  const std::vector<FootageName> film = {scene, take};

  // The expected names are in the order the search has to return them. A kind of nullopt means no
  // filter.
  struct Case {
    QString text;
    std::optional<std::string> kind;
    Names found;
  };
  // Some matches are easy to miss. "dip to" finds Dissolve because its summary holds "dip" and the
  // "to" inside "into", so a word may match within another. "transition" is in none of the names
  // or summaries, so those three are found by their kind. The kind filter applies to cards and
  // lets footage through: with "nothing" no card is left, yet "take" still finds 1A Take 2.
  const std::vector<Case> cases = {
      // Blank: the shown cards, then footage, unsorted.
      {"   ",
       std::nullopt,
       {"Dissolve", "Dip to black", "Slow push", "Grid flash", "Night Drive", "Night Drive Drums", "Poster", "Scene 1",
        "1A Take 2"}},
      // Names that begin with the query first, whatever the catalogue order.
      {QString::fromUtf8("\u00a0 dip\t"), std::nullopt, {"Dip to black", "Scene 1", "Dissolve"}},
      // Every word somewhere; the prefix test takes the query whole, so
      // "Dip to black" is no prefix match and the catalogue order stands.
      {"dip black", std::nullopt, {"Dissolve", "Dip to black"}},
      {"dip to", std::nullopt, {"Dip to black", "Dissolve"}},
      {"transition", std::nullopt, {"Dissolve", "Dip to black", "Grid flash"}},
      // A line break is no blank: it stays in the query and matches nothing.
      {"dip\n", std::nullopt, {}},
      // A tab inside the query belongs to its word.
      {"dip\tto", std::nullopt, {}},
      {"", std::string("sounds"), {"Night Drive", "Night Drive Drums", "Scene 1", "1A Take 2"}},
      {"", std::string("images"), {"Poster", "Scene 1", "1A Take 2"}},
      {"", std::string("yours"), {"Grid flash", "Scene 1", "1A Take 2"}},
      {"", std::string("move"), {"Slow push", "Scene 1", "1A Take 2"}},
      // Only cards without a shelf item pass a card kind: "music" is no filter.
      {"", std::string("music"), {"Scene 1", "1A Take 2"}},
      {"take", std::string("nothing"), {"1A Take 2"}},
      {"DISSOLVE", std::nullopt, {"Dissolve"}},
  };
  // One model serves all the cases, so a search must leave the entries as they were for the next
  // case.
  for (const Case& c : cases) EXPECT_EQ(names(model.search(c.text, c.kind, film)), c.found) << c.text.toStdString();

  // The take was given no summary, so the word "Take" here comes from the conversion to a card.
  const LibraryEntry fromTake = FootageEntry::entry(take);
  EXPECT_EQ(fromTake.kind, "take");
  EXPECT_EQ(fromTake.icon, "play.rectangle");
  EXPECT_EQ(fromTake.summary, "Take");
}

// --- Samples and observed fields -----------------------------------------------

TEST(LibrarySamples, AreTheBuiltInsAndTwoTechniques) {
  // The two samples exist in memory alone. Their paths lead into a folder that the last check of
  // this group expects to be absent, so code that handles samples can't count on reading their
  // files.
  const std::vector<Technique> techniques = TechniqueSamples::techniques();
  ASSERT_EQ(techniques.size(), 2u);
  EXPECT_EQ(techniques[0].variants().size(), 5u);
  EXPECT_EQ(techniques[1].variants().size(), 3u);
  EXPECT_EQ(techniques[0].url, fs::path("/tmp/korvessan-sample-techniques/grid-flash"));
  EXPECT_EQ(techniques[1].tokens["source"]["title"], "Pixel Grid Effect Tutorial");
  EXPECT_FALSE(fs::exists(TechniqueSamples::folder));

  const std::vector<LibraryEntry> entries = LibrarySamples::entries();
  // The number of built-ins is read from the catalogue, so adding one doesn't break this test. The
  // two techniques follow at index builtIns and builtIns + 1.
  const size_t builtIns = LibraryCatalog::builtIns().size();
  ASSERT_EQ(entries.size(), builtIns + 2);
  EXPECT_EQ(entries[0].name, "Dissolve");
  EXPECT_EQ(entries[builtIns].id, "grid-flash");
  EXPECT_EQ(entries[builtIns].icon, "square.grid.3x3.fill");
  EXPECT_EQ(entries[builtIns + 1].icon, "squareshape.split.3x3");
  for (const LibraryEntry& e : entries) EXPECT_FALSE(e.item) << e.id;
}

TEST_F(Shelves, SampleModeLoadsSamplesAndStartsNothing) {
  // Each setter is called twice with the same value and may signal once, so an unchanged value
  // must not reach the listeners.
  QSignalSpy previewSpy(&model, &LibraryModel::previewChanged);
  QSignalSpy problemSpy(&model, &LibraryModel::problemChanged);
  model.setPreview(true);
  model.setPreview(true);
  model.setProblem("x");
  model.setProblem("x");
  EXPECT_EQ(previewSpy.count(), 1);
  EXPECT_EQ(problemSpy.count(), 1);

  // A real sound on the shelf shows that load() in sample mode doesn't read the disk: the ids
  // still equal those of the samples.
  tone(root / "Sounds" / "Rain.wav");
  model.load();
  EXPECT_EQ(ids(model.entries()), ids(LibrarySamples::entries()));
  EXPECT_TRUE(model.ready().empty());
  // In sample mode both calls must return without starting a run. The flags are read right after
  // them, before any started run could have ended.
  model.makePreviews();
  model.measure();
  EXPECT_FALSE(model.making());
  EXPECT_FALSE(model.measuring());
}

// The mention list scene over the machine's own library: the first five
// results of the search for "gr", however many match.
TEST_F(Shelves, TheMentionListSceneShowsTheFirstFiveMatches) {
  // Seven matching files guarantee more results than the five the list shows. Other cards may
  // match "gr" too, so the count below is checked as a minimum.
  for (int i = 1; i <= 7; ++i) tone(root / "Sounds" / ("Grit " + std::to_string(i) + ".wav"));
  LibraryModel& shared = LibraryModel::shared();
  // The shared model goes back to the samples for the tests after this one.
  struct Samples {
    LibraryModel& model;
    // The destructor also runs when an assertion leaves the test early, and it runs while the
    // fixture's folders and variables are still there. Sample mode is set before load(), so the
    // reload brings back the samples and not these shelves.
    ~Samples() {
      model.setPreview(true);
      model.load();
    }
  } restore{shared};
  // The guard above is already in place. Leaving sample mode comes before the load, so that it
  // reads the temporary shelves.
  shared.setPreview(false);
  shared.load();
  const size_t found = shared.search("gr", std::nullopt, {}).size();
  ASSERT_GT(found, 6u);
  const SnapshotScene scene = LibraryFixtures::mentionList();
  const QVariantList items = scene.properties.value("items").toList();
  // An assertion that ends the test, because the loop below reads five items by index.
  ASSERT_EQ(items.size(), 5);
  const auto first = shared.search("gr", std::nullopt, {});
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(items[i].toMap().value("id").toString().toStdString(), first[size_t(i)].id) << i;
}

TEST_F(Shelves, ReadyCardsAreThoseWithAPreviewMovie) {
  model.load();
  ASSERT_FALSE(model.entries().empty());
  // A copy, because the loads below can rebuild the list that front() refers to.
  const LibraryEntry dissolve = model.entries().front();
  EXPECT_FALSE(model.ready().contains(dissolve.id));
  fs::path movie = TechniqueTools::previewURL(dissolve);
  // The poster stands beside the movie under the same name, with jpg as its extension. Making the
  // picture also creates the folder they share.
  fs::path still = movie;
  still.replace_extension("jpg");
  picture(still);
  // A poster alone is no preview.
  model.load();
  EXPECT_TRUE(model.poster(dissolve).isNull());
  // An empty movie is enough: readiness goes by the file being there and not by what it holds.
  // With it in place, the same poster that was ignored before is shown.
  write(movie, "");
  model.load();
  EXPECT_TRUE(model.ready().contains(dissolve.id));
  EXPECT_EQ(model.poster(dissolve).size(), QSize(32, 16));
}

TEST_F(Shelves, APreviewPassRendersOneMissingCardAndSkipsShelfItems) {
  // Names the executable that renders, so it has to be set before makePreviews starts a pass.
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  tone(root / "Sounds" / "Rain.wav");
  model.load();
  // Every card but the first is ready: the pass has one render to make.
  std::vector<LibraryEntry> entries = model.entries();
  // Counts from 1, which leaves the first card without a movie. Shelf items are passed over
  // because they get no preview at all.
  for (size_t i = 1; i < entries.size(); ++i)
    if (!entries[i].item) write(TechniqueTools::previewURL(entries[i]), "");
  // Loads again so that the model counts the movies just written as ready before the pass picks
  // its work.
  model.load();
  // Listens before the pass starts, so no signal can be missed.
  QSignalSpy made(&model, &LibraryModel::previewsMade);
  model.makePreviews();
  model.makePreviews();  // one pass at a time
  EXPECT_TRUE(model.making());
  ASSERT_TRUE(spinUntil([&] { return made.count() > 0; }, 240'000));
  // Two calls, one pass and one signal. By the time the signal has arrived, making() is false
  // again and the new card is ready.
  EXPECT_EQ(made.count(), 1);
  EXPECT_FALSE(model.making());
  EXPECT_TRUE(model.ready().contains(entries[0].id));
  // A size above zero tells the rendered movie from the empty files written above.
  EXPECT_TRUE(fs::file_size(TechniqueTools::previewURL(entries[0])) > 0);
  EXPECT_FALSE(model.ready().contains("sound:Rain.wav"));
}

// --- Adding ---------------------------------------------------------------------

TEST_F(Shelves, AFolderIsAddedInFileBrowserOrderAndOtherFilesAreNamed) {
  const fs::path in = root / "in";
  tone(in / "Song 10.wav");
  tone(in / "Song 2.wav", 1, 550);
  tone(in / ".hidden.wav");
  write(in / "notes.txt", "not a sound");
  write(root / "readme.txt", "not a sound either");
  // A text file found inside the folder is skipped in silence, while one given by name is
  // reported. The id returned is that of the first file added: Song 2 comes before Song 10, since
  // the numbers are compared as numbers.
  const std::optional<std::string> id = model.add({in, root / "readme.txt"});
  EXPECT_EQ(id, "sound:Song 2.wav");
  EXPECT_EQ(model.problem(), "readme.txt isn’t a sound or an image.");
  const std::string index = indexText("Sounds");
  // The quotes are part of the search, so a whole file name has to be in the index and not just a
  // piece of a longer one.
  const size_t two = index.find("\"Song 2.wav\""), ten = index.find("\"Song 10.wav\"");
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(ten, std::string::npos);
  EXPECT_EQ(index.find(".hidden"), std::string::npos);
  EXPECT_EQ(index.find("notes"), std::string::npos);
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "Sounds")) files.push_back(e.path().filename());
  // A directory is listed in no fixed order, so the names are sorted as plain text. That puts
  // "Song 10" before "Song 2", the reverse of the order in which they were added.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (Names{".library.json", "Song 10.wav", "Song 2.wav"}));
  EXPECT_TRUE(card("sound:Song 2.wav"));
  // The files were handed to a measuring run.
  EXPECT_TRUE(model.measuring());
  // Waits for the run that add() started, so that it is seen to end by itself.
  ASSERT_TRUE(spinUntil([&] { return !model.measuring(); }, 240'000));
}

TEST_F(Shelves, InsideWalksTheWholeTreeButNotHiddenFoldersOrLinks) {
  const fs::path in = root / "in";
  tone(in / "b" / "track 10.wav");
  tone(in / "b" / "Track 9.wav");
  tone(in / "a.wav");
  // The file's own name isn't hidden, so it is left out because of the folder it is in.
  tone(in / ".cache" / "inner.wav");
  picture(in / "b" / "still.png");
  fs::create_directories(root / "elsewhere");
  tone(root / "elsewhere" / "far.wav");
  // The only way from the added folder to far.wav is this link, so finding that file would mean
  // the walk followed it.
  fs::create_directory_symlink(root / "elsewhere", in / "linked");
  std::vector<std::string> found;
  for (const fs::path& p : LibraryModel::inside(in)) found.push_back(fs::relative(p, in).string());
  // Names are compared without regard to case and numbers by value: still, Track 9, track 10.
  // Plain text order would put "Track 9" before "still", because capitals sort first.
  EXPECT_EQ(found, (Names{"a.wav", "b/still.png", "b/Track 9.wav", "b/track 10.wav"}));
  // A file given directly comes back alone, whatever it is.
  EXPECT_EQ(LibraryModel::inside(root / "x.txt"), (std::vector<fs::path>{root / "x.txt"}));
}

TEST_F(Shelves, AFailedCopyKeepsItsTextBesideTheSkippedNames) {
  // The Images shelf is a file: no picture can be copied onto it.
  write(root / "Images", "not a folder");
  picture(root / "in" / "Still.png");
  tone(root / "in" / "Open.wav", 1, 880);
  write(root / "a.txt", "");
  write(root / "b.txt", "");
  const std::optional<std::string> id =
      model.add({root / "in" / "Still.png", root / "in" / "Open.wav", root / "a.txt", root / "b.txt"});
  // The first file fails and the one after it is still added, so one bad copy doesn't end the
  // whole call. The id is that of the first file that arrived.
  EXPECT_EQ(id, "sound:Open.wav");
  ASSERT_TRUE(model.problem());
  // The words after the file name come from the failed copy and may vary, so only the start and
  // the end of the text are compared. Two skipped names take "aren’t", one takes "isn’t".
  EXPECT_TRUE(model.problem()->starts_with("Still.png: ")) << *model.problem();
  EXPECT_TRUE(model.problem()->ends_with(" a.txt, b.txt aren’t a sound or an image.")) << *model.problem();
  EXPECT_FALSE(card("image:Still.png"));
}

TEST_F(Shelves, TheKindChoiceTurnsASoundIntoAnEffectAndBackButLeavesImages) {
  tone(root / "Sounds" / "Door.wav");
  picture(root / "Images" / "Logo.png");
  model.load();
  struct Case {
    std::string card, choice;
    ShelfItem::Kind stored;
    std::string shown;
  };
  // The cases run in order on the same two files. The second depends on the first: asking for
  // "image" on a sound leaves it the effect it has just become. The third turns it back into
  // music.
  for (const Case& c : {Case{"sound:Door.wav", "effect", ShelfItem::Kind::effect, "effect"},
                        Case{"sound:Door.wav", "image", ShelfItem::Kind::effect, "effect"},
                        Case{"sound:Door.wav", "music", ShelfItem::Kind::music, "music"},
                        Case{"image:Logo.png", "effect", ShelfItem::Kind::image, "image"}}) {
    SCOPED_TRACE(c.card + " " + c.choice);
    model.setCardKind(QString::fromStdString(c.card), QString::fromStdString(c.choice));
    // The card's id is the kind, a colon and the file name, so "sound:Door.wav" gives "Door.wav"
    // for the shelf.
    const std::string file = c.card.substr(c.card.find(':') + 1);
    EXPECT_EQ(item(file).kind, c.stored);
    EXPECT_EQ(model.detail(QString::fromStdString(c.card)).value("itemKind").toString().toStdString(), c.shown);
  }
  // A choice that doesn't fit the item is ignored without a message.
  EXPECT_FALSE(model.problem());
}

TEST_F(Shelves, AddingNothingStillReloads) {
  tone(root / "Sounds" / "Rain.wav");
  // The model hasn't been loaded in this test, so the card for Rain can come from the reload
  // inside add() alone.
  EXPECT_EQ(model.add(std::vector<fs::path>{}), std::nullopt);
  EXPECT_TRUE(card("sound:Rain.wav"));
  EXPECT_FALSE(model.problem());
}

// --- Changing, renaming, removing --------------------------------------------------

TEST_F(Shelves, RenamingAnItem) {
  tone(root / "in" / "Rain.wav");
  tone(root / "in" / "Wind.wav", 1, 300);
  model.add({root / "in"});
  // The spy starts after the adding, so it counts only what renaming does. Keeping the same name
  // is no change: no id comes back and no signal is sent.
  QSignalSpy entries(&model, &LibraryModel::entriesChanged);
  EXPECT_EQ(model.rename(item("Rain.wav"), "Rain"), std::nullopt);
  EXPECT_EQ(entries.count(), 0);
  // The new name is given without an extension. The file keeps its own, so "Storm" becomes
  // Storm.wav and the card's id changes with it.
  EXPECT_EQ(model.rename(item("Rain.wav"), "Storm"), "sound:Storm.wav");
  EXPECT_TRUE(card("sound:Storm.wav"));
  EXPECT_FALSE(card("sound:Rain.wav"));
  struct Case {
    std::string name;
    std::string problem;
  };
  // A name of blanks gets the same answer as one with a slash. "wind" collides with Wind.wav
  // because case is ignored.
  const std::vector<Case> cases = {{"a/b", "Give it a name without a slash or a colon."},
                                   {"  ", "Give it a name without a slash or a colon."},
                                   {"wind", "Something in the library is already called wind."}};
  for (const Case& c : cases) {
    // The item is fetched anew for each case, which also fails the test if a refused rename has
    // moved the file.
    EXPECT_EQ(model.rename(item("Storm.wav"), c.name), std::nullopt) << c.name;
    EXPECT_EQ(model.problem(), c.problem);
  }
}

TEST_F(Shelves, RemovingAnItemPutsItsFileInTheTrash) {
  picture(root / "in" / "Poster.png");
  model.add({root / "in"});
  // Taken before the removal, since item() would fail the test once the file is off the shelf. The
  // image is read first so that the model can hold it in its cache; the last check then shows that
  // removal drops it.
  const ShelfItem poster = item("Poster.png");
  ASSERT_TRUE(model.image(poster));
  model.remove(poster);
  EXPECT_FALSE(fs::exists(root / "Images" / "Poster.png"));
  // The freedesktop trash lies under XDG_DATA_HOME, which the fixture points into its own folder.
  // The file ends up there and not in the user's trash.
  EXPECT_TRUE(fs::exists(root / "data" / "Trash" / "files" / "Poster.png"));
  EXPECT_FALSE(card("image:Poster.png"));
  EXPECT_FALSE(model.problem());
  EXPECT_FALSE(model.image(poster));  // neither cached nor on disk
}

TEST_F(Shelves, SongsAreJoinedFoundWholeAndTakenApart) {
  nightDrive();
  const LibraryEntry* songCard = card("song:Night Drive");
  ASSERT_TRUE(songCard);
  const LibraryEntry* drums = card("sound:Drive Drums.wav");
  ASSERT_TRUE(drums);
  EXPECT_EQ(model.whole(*drums).id, "song:Night Drive");
  // A copy, changed to name a song that has no card. whole() then gives the card itself back. With
  // the real song it gives the song's card.
  LibraryEntry orphan = *drums;
  orphan.partOf = "Gone";
  EXPECT_EQ(model.whole(orphan).id, orphan.id);

  EXPECT_EQ(model.join(item("Drive Drums.wav"), "Night Drive", ""), std::nullopt);
  EXPECT_EQ(model.problem(), "Say which part of Night Drive it is: Drums, Bass, Full mix…");
  // Blanks at both ends are dropped from the new name, so the next line has to look for "night
  // ride".
  EXPECT_EQ(model.rename(song("Night Drive"), " night ride "), "song:night ride");
  // Taking the song apart removes its card and returns the card of the first part, the mix that
  // was joined first.
  EXPECT_EQ(model.takeApart(song("night ride")), "sound:Drive Mix.wav");
  EXPECT_FALSE(card("song:night ride"));
  EXPECT_TRUE(card("sound:Drive Mix.wav"));
}

TEST_F(Shelves, ASongChangedOnlyInPartIsShownAsItIsOnDisk) {
  nightDrive();
  Song half = song("Night Drive");
  ShelfItem ghost = half.parts.front();
  ghost.file = "Ghost.wav";
  // The part without a file goes last, so the real parts are changed before the update fails. The
  // note must be on the card even though a problem is reported.
  half.parts.push_back(ghost);
  model.update(half, [](ShelfItem& i) { i.note = "Kept"; });
  EXPECT_EQ(model.problem(), "Ghost.wav isn’t in the library.");
  const LibraryEntry* drums = card("sound:Drive Drums.wav");
  ASSERT_TRUE(drums);
  EXPECT_EQ(drums->item->note, "Kept");
}

TEST_F(Shelves, ASongRemovedOnlyInPartLeavesNoCardOfWhatWentToTheTrash) {
  nightDrive();
  const Song whole = song("Night Drive");
  ASSERT_EQ(whole.parts.size(), 2u);
  const std::string second = whole.parts[1].file;
  // Replaces the step that moves a file to the trash. It fails for the second part and really
  // moves the first, so the song is left half removed.
  model.setTrash([&](const fs::path& file) {
    if (file.filename() == second) throw KorvessanError("file_error", "Couldn't move " + second + " to the trash.");
    MediaLibrary::moveToTrash(file);
  });
  model.remove(whole);
  EXPECT_EQ(model.problem(), "Couldn't move " + second + " to the trash.");
  // The cards have to follow the disk after the failure: none for the part that went, one for the
  // part that stayed.
  EXPECT_FALSE(card("sound:" + whole.parts[0].file));
  EXPECT_TRUE(card("sound:" + second));
}

TEST_F(Shelves, AnItemUpdateRefreshesItsCardInPlace) {
  tone(root / "in" / "Rain.wav");
  model.add({root / "in"});
  model.update(item("Rain.wav"), [](ShelfItem& i) { i.note = "Light rain"; });
  EXPECT_EQ(card("sound:Rain.wav")->item->note, "Light rain");
  // A copy of a real item under a file name that isn't on the shelf, so the update has nothing to
  // change and must report it.
  ShelfItem gone = item("Rain.wav");
  gone.file = "Gone.wav";
  model.update(gone, [](ShelfItem& i) { i.note = "x"; });
  EXPECT_EQ(model.problem(), "Gone.wav isn’t in the library.");
}

// --- Measuring, pictures, playback ---------------------------------------------------

TEST_F(Shelves, AMeasuringRunGoesThroughEveryItemEvenWhenOneFails) {
  tone(root / "Sounds" / "Rain.wav", 2);
  // The extension makes this an item of the shelf, but the content is no sound, so measuring it
  // fails.
  write(root / "Sounds" / "Broken.wav", "RIFF nonsense");
  model.load();
  QSignalSpy measured(&model, &LibraryModel::measured);
  model.measure();
  // The second call comes while the first run is going and starts nothing, which the single signal
  // below confirms.
  model.measure();
  ASSERT_TRUE(model.measuring());
  ASSERT_TRUE(spinUntil([&] { return measured.count() > 0; }, 240'000));
  EXPECT_EQ(measured.count(), 1);
  EXPECT_FALSE(model.measuring());
  EXPECT_FALSE(MediaLibrary::sounds().needsMeasuring(item("Rain.wav")));
  EXPECT_TRUE(card("sound:Rain.wav")->item->measured);
  // A failed item is still marked as needing measurement, so a later run would try it again.
  EXPECT_TRUE(MediaLibrary::sounds().needsMeasuring(item("Broken.wav")));
  // Nothing left but the broken file: a run starts for it alone.
  fs::remove(root / "Sounds" / "Broken.wav");
  // Rain is measured and the broken file is off the shelf, so no item needs measuring and no run
  // starts.
  model.measure();
  EXPECT_FALSE(model.measuring());
}

TEST_F(Shelves, PicturesAreReadOncePerVersion) {
  picture(root / "Images" / "Poster.png");
  write(root / "Images" / "Bad.png", "not a picture");
  model.load();
  const std::optional<QImage> poster = model.image(item("Poster.png"));
  ASSERT_TRUE(poster);
  EXPECT_EQ(poster->size(), QSize(32, 16));
  // Asked twice, so that the answer after a failed read is checked as well as the first one.
  EXPECT_FALSE(model.image(item("Bad.png")));
  EXPECT_FALSE(model.image(item("Bad.png")));
}

TEST_F(Shelves, ASoundPlaysToItsEndAndClearsItself) {
  tone(root / "Sounds" / "Blip.wav", 0.5);
  model.load();
  const ShelfItem blip = item("Blip.wav");
  EXPECT_FALSE(model.progress(blip));
  model.play(blip);
  // The file name is set as soon as play() returns. Nothing here stops the sound: the wait below
  // ends when the model clears it at the end of the half second.
  EXPECT_EQ(model.playing(), "Blip.wav");
  ASSERT_TRUE(spinUntil([&] { return !model.playing(); }, 30'000));
  EXPECT_FALSE(model.progress(blip));
  ShelfItem missing = blip;
  // The sound can't start, so nothing may be left as playing. The message names the item without
  // its extension, "Missing" for Missing.wav.
  missing.file = "Missing.wav";
  model.play(missing);
  EXPECT_FALSE(model.playing());
  ASSERT_TRUE(model.problem());
  EXPECT_TRUE(model.problem()->starts_with("Missing can’t be played: ")) << *model.problem();
}

}  // namespace
