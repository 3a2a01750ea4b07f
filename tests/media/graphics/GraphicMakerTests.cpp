/*
 * Follows a graphic from its page folder to checked stills, a movie and a stored record, using a
 * real headless browser and temporary films. The table test needs neither and pins the arithmetic
 * and the limits. The others build a Film, write a page into its graphics folder and call
 * GraphicMaker::make, which stops at five stills when only checking and otherwise also leaves a
 * movie named by a content hash. Results are read back from outside with sqlite3, ffmpeg, ffprobe
 * and cmp, and the refusal tests confirm that a rejected folder stores nothing.
 */
#include "media/graphics/GraphicMaker.hpp"

#include "core/store/GraphicsStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "media/MediaFixtures.hpp"
#include "media/graphics/GraphicPage.hpp"
#include "media/graphics/GraphicResources.hpp"
#include "media/graphics/GraphicTestFiles.hpp"
#include "media/render/RenderWorker.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <openssl/evp.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using namespace korvessan;
using namespace korvessan::testing;

namespace {

// The whole file as raw bytes. A file that can't be opened gives an empty string, so callers that
// index into the result check its size first.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A 100 px opaque square at x = 100 + 400·t on a see-through page, and one word.
const std::string squarePage = R"(<!doctype html>
<html><head><style>html, body { margin: 0; background: transparent; }
#s { position: absolute; top: 50px; width: 100px; height: 100px; background: rgb(255, 0, 0); }
#t { position: absolute; left: 100px; top: 200px; font: 40px sans-serif; color: white; background: black; }</style></head>
<body><div id=s></div><div id=t data-word=title></div>
<script>
korvessan.graphic({ duration: 2, words: { title: { label: 'Title', text: 'Square' } },
  render(t, words) { document.getElementById('s').style.left = (100 + 400 * t) + 'px';
                     document.getElementById('t').textContent = words.title; } });
</script></body></html>
)";

// A temporary film with its own cache folder. folder is declared before store, so the store is
// destroyed first, while the files it works on still have their folder.
struct Film {
  TestFolder folder;
  std::unique_ptr<ProjectStore> store;
  explicit Film(int width = 640, int height = 360) {
    store = ProjectStore::create(folder / "Film.korvessan", "Film");
    // Size and rate are set explicitly because they go into the graphic's hash, as "640x360@30/1"
    // for the defaults.
    store->update(store->revision(), "k", "k", "Sized", [&](Project& film) {
      film.sequence().width = width;
      film.sequence().height = height;
      film.sequence().frameRate = FrameRate{30, 1};
    });
  }
  // An empty name gives the Graphics folder itself, which some tests use to create it or to put
  // things beside the graphics.
  fs::path graphic(const std::string& name) { return store->url() / "Editor" / "Graphics" / name; }
  fs::path cache() { return folder / "cache"; }
  // Asks the database through the sqlite3 program, not through the store, so it shows what was
  // really written. The output keeps its line end, which is why a count of none reads "0\n".
  std::string sqlite(const std::string& query) {
    return runProgram({"sqlite3", (store->url() / "project.sqlite").string(), query}).out;
  }
};

// The hash as the test reads it: the same inputs, fed by hand.
std::string expectedHash(const fs::path& folder, const std::string& words, const std::string& cut) {
  // The order matters: format name, resources version, cut, then each file, then the words. A zero
  // byte after each file's name and after its content keeps the borders apart; without it, a file
  // "a" holding "bc" and a file "ab" holding "c" would feed the same bytes.
  std::string input = "korvessan-graphic-1\n" + GraphicResources::version() + "\n" + cut + "\n";
  for (const auto& file : GraphicResources::files(folder))
    input += file + std::string(1, '\0') + bytesOf(folder / file) + std::string(1, '\0');
  input += words;
  unsigned char digest[32];
  unsigned length = 0;
  EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr);
  char hex[17];
  // The name uses the first 8 of the 32 digest bytes, 16 hex digits. Each step writes two digits
  // and a closing zero that the next step overwrites, so the last zero lands in hex[16] and the
  // buffer needs 17.
  for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
  return hex;
}

// Base for the tests that may draw a page. A missing browser fails them instead of skipping them,
// and since the assertion is fatal in SetUp, the test body is then not run. The program for render
// workers is set before each test.
class MakerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(GraphicPage::browser()) << "chromium-headless-shell is not installed (scripts/install-deps puts it in)";
    RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  }
};

}  // namespace

TEST(GraphicMakerTables, FramesStillsLimitsAndTimes) {
  // 0.01 s at 30 fps is 0.3 of a frame, but a graphic has at least one, and all five stills then
  // show frame 0.
  EXPECT_EQ(GraphicMaker::frameCount(0.01, {30, 1}), 1);
  EXPECT_EQ(GraphicMaker::stillIndices(1), (std::vector<int64_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(GraphicMaker::frameCount(2, {30, 1}), 60);
  // Stills sit at 0, 25, 50, 75 and 100% of the last index, 59, rounded: 14.75 gives 15, 29.5
  // gives 30 and 44.25 gives 44. The last still is the last frame, not one past it.
  EXPECT_EQ(GraphicMaker::stillIndices(60), (std::vector<int64_t>{0, 15, 30, 44, 59}));
  // 30000 / 1001 is 29.97 frames in a second, rounded to 30.
  EXPECT_EQ(GraphicMaker::frameCount(1, {30000, 1001}), 30);
  // Minutes, seconds and 24ths of a second, with the last part cut off and not rounded: 0.5 * 24 =
  // 12, and 0.99 * 24 = 23.76 gives 23. Negative times become zero, and minutes run past 59, as in
  // 62:05.
  EXPECT_EQ(GraphicTime::text(75.5), "01:15:12");
  EXPECT_EQ(GraphicTime::text(-3), "00:00:00");
  EXPECT_EQ(GraphicTime::text(3725.99), "62:05:23");
  // These are the values of 32-bit FNV-1a: the empty string gives its starting value, and "a"
  // gives one round of xor and multiply.
  EXPECT_EQ(GraphicMaker::seed(""), 2166136261u);
  EXPECT_EQ(GraphicMaker::seed("a"), 0xe40c292cu);
  EXPECT_EQ(GraphicMaker::wordsJSON({{"b", "a/b \"q\" \\ \n\t\x01 é"}, {"a", ""}}),
            "{\"a\":\"\",\"b\":\"a\\/b \\\"q\\\" \\\\ \\n\\t\\u0001 é\"}");

  auto declaration = [](double duration, size_t words) {
    GraphicDeclaration d;
    d.duration = duration;
    for (size_t i = 0; i < words; ++i) d.words.push_back({"w" + std::to_string(i), "L", "T", std::nullopt});
    return d;
  };
  // Joins code and message so one string holds the whole outcome, with "none" for a declaration
  // that is accepted.
  auto refusal = [](const GraphicDeclaration& d) -> std::string {
    try {
      GraphicMaker::check(d);
    } catch (const KorvessanError& e) {
      return e.code() + " " + e.message();
    }
    return "none";
  };
  // Begins with the space that follows the key in the message. With an empty key the space after
  // "Word" and this one meet, so that case expects two in a row.
  const std::string badWord = " needs a short key, a label of up to 60 characters and text of up to 4,000.";
  auto word = [&](GraphicWord w) {
    GraphicDeclaration d = declaration(5, 0);
    d.words.push_back(std::move(w));
    return d;
  };
  // Each limit is tried just past its edge, and the duration and the number of words also on it:
  // 120 s and 40 words are accepted, 120.5 s and 41 words are not. A duration of 0 is refused, as
  // is an infinite one.
  struct Case {
    std::string name;
    GraphicDeclaration d;
    std::string expected;
  } cases[] = {
      {"120 s", declaration(120, 0), "none"},
      {"120.5 s", declaration(120.5, 0), "invalid_graphic A graphic's duration is 0–120 seconds."},
      {"0 s", declaration(0, 0), "invalid_graphic A graphic's duration is 0–120 seconds."},
      {"endless", declaration(INFINITY, 0), "invalid_graphic A graphic's duration is 0–120 seconds."},
      {"40 words", declaration(5, 40), "none"},
      {"41 words", declaration(5, 41), "invalid_graphic A graphic can have up to 40 words fields."},
      {"empty key", word({"", "L", "T", std::nullopt}), "invalid_graphic Word " + badWord},
      {"41-character key", word({std::string(41, 'k'), "L", "T", std::nullopt}),
       "invalid_graphic Word " + std::string(41, 'k') + badWord},
      {"61-character label", word({"k", std::string(61, 'l'), "T", std::nullopt}), "invalid_graphic Word k" + badWord},
      {"4,001 characters", word({"k", "L", std::string(4001, 't'), std::nullopt}), "invalid_graphic Word k" + badWord},
      {"max 0", word({"k", "L", "T", 0}), "invalid_graphic Word k's max must be at least 1."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusal(c.d), c.expected);
  }
}

TEST_F(MakerTest, AMovingSquareIsCheckedDrawnCachedAndTheSameInEveryFilm) {
  Film film;
  writeGraphicFile(film.graphic("square") / "index.html", squarePage);

  // Checking only: five stills, no movie, nothing of the film changed.
  std::string before = film.sqlite("SELECT count(*) FROM graphics;") + film.sqlite("SELECT revision FROM revisions;");
  // The true asks for checking only. The record count and the revision were read before this call
  // and must be the same after it.
  auto checked = GraphicMaker::make(*film.store, "square", std::nullopt, true, film.cache());
  EXPECT_FALSE(checked.movie);
  EXPECT_FALSE(checked.editRevision);
  EXPECT_FALSE(checked.cached);
  ASSERT_EQ(checked.stills.size(), 5u);
  // One time for each frame drawn, so checking costs five frames where the movie below costs 60.
  EXPECT_EQ(checked.frameMilliseconds.size(), 5u);
  EXPECT_EQ(film.sqlite("SELECT count(*) FROM graphics;") + film.sqlite("SELECT revision FROM revisions;"), before);
  EXPECT_EQ(checked.picture,
            "Contrast against the picture wasn’t checked: the graphic isn’t placed and its note has no moment. Text on "
            "its own backing was checked.");
  for (const auto& s : checked.stills) EXPECT_TRUE(fs::exists(s.path)) << s.path;
  // 50% is frame 30 of 60, and 30 / 30 fps = 1.0 s.
  EXPECT_EQ(checked.stills[2].at, "50%");
  EXPECT_DOUBLE_EQ(checked.stills[2].time, 1.0);

  // The same page again, now with a movie. It is not cached, because the check before it left none
  // to reuse.
  auto made = GraphicMaker::make(*film.store, "square", std::nullopt, false, film.cache());
  ASSERT_TRUE(made.movie);
  EXPECT_FALSE(made.cached);
  EXPECT_EQ(made.frameMilliseconds.size(), 60u);
  EXPECT_TRUE(made.problems.empty()) << made.problems.front().message;
  fs::path movie = made.movie->path;
  std::string hash = made.movie->hash;
  EXPECT_EQ(movie.filename(), "square-" + hash + ".mov");
  // Compares the movie's hash with one worked out here from the page, the words and the cut, so a
  // change to what goes into the hash, or to its order, shows up.
  EXPECT_EQ(hash, expectedHash(film.graphic("square"), "{\"title\":\"Square\"}", "640x360@30/1"));
  EXPECT_EQ(made.movie->frames, 60);
  EXPECT_EQ(made.graphic.assetID, film.store->graphics().graphic("square")->assetID);

  JSONValue probe = ffprobe(movie);
  EXPECT_EQ(probe["streams"][0]["nb_frames"], "60");
  EXPECT_EQ(probe["streams"][0]["profile"], "4444");
  // Frame 30 (t = 1): the square's left edge at 500, the corner see-through.
  fs::path rgba = film.folder / "frame.rgba";
  // Takes one frame as bare RGBA bytes. Frames count from 0, and the backslash keeps ffmpeg from
  // reading the comma as the start of another filter.
  ffmpeg({"-y", "-v", "error", "-i", movie.string(), "-vf", "select=eq(n\\,30)", "-frames:v", "1", "-pix_fmt", "rgba",
          "-f", "rawvideo", rgba.string()});
  std::string frame = bytesOf(rgba);
  // Fatal, because the lookups below index straight into the buffer and would run past a short
  // one.
  ASSERT_EQ(frame.size(), 640u * 360 * 4);
  // Alpha is the fourth byte of each pixel. Row 100 crosses the square, which covers rows 50 to
  // 149, and stays clear of the word that starts at 200.
  auto alpha = [&](int x, int y) { return uint8_t(frame[(size_t(y) * 640 + x) * 4 + 3]); };
  int edge = -1;
  // Stops at the first pixel more than half opaque. If there is none, edge stays -1 and fails the
  // comparison with 500.
  for (int x = 0; x < 640 && edge < 0; ++x)
    if (alpha(x, 100) > 127) edge = x;
  EXPECT_NEAR(edge, 500, 1);
  EXPECT_EQ(alpha(10, 10), 0);

  auto again = GraphicMaker::make(*film.store, "square", std::nullopt, false, film.cache());
  // The movie is reused, but the five stills are drawn again for the checks, which is why there
  // are five times and not 60.
  EXPECT_TRUE(again.cached);
  EXPECT_EQ(again.movie->path, made.movie->path);
  EXPECT_EQ(again.frameMilliseconds.size(), 5u);

  // Another film with the same page and cut writes the same bytes.
  Film other;
  writeGraphicFile(other.graphic("square") / "index.html", squarePage);
  auto theirs = GraphicMaker::make(*other.store, "square", std::nullopt, false, other.cache());
  // cmp ends with 0 only when the files are equal byte for byte, so nothing of the film, its
  // folder or the time of making may get into the movie.
  EXPECT_EQ(runProgram({"cmp", movie.string(), theirs.movie->path}).status, 0);

  // One changed byte is new content.
  std::string page = squarePage;
  // Turns the word's default text into "Qquare". The page keeps its length, so only its content
  // can tell the two apart.
  page[page.find("Square")] = 'Q';
  writeGraphicFile(film.graphic("square") / "index.html", page);
  auto changed = GraphicMaker::make(*film.store, "square", std::nullopt, true, film.cache());
  EXPECT_NE(changed.stills[0].path, checked.stills[0].path);
  // Names that start with a dot belong to work in progress; none may be left once a make has
  // returned.
  EXPECT_FALSE(fs::exists(film.store->url() / "Renders" / "Graphics" / ".square"));
  for (const auto& entry : fs::directory_iterator(film.store->url() / "Renders" / "Graphics"))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary movie was left";
}

TEST_F(MakerTest, AShortGraphicHasOneFrameAndFiveStillsAndANoteGivesTheMoment) {
  Film film(320, 180);
  // An 80 s cut of plain grey, so a note at 75.5 s lies inside it.
  fs::path grey = film.folder / "grey.mp4";
  // Two frames a second at a tiny size keep an 80 s movie quick to make.
  ffmpeg({"-y", "-v", "error", "-f", "lavfi", "-i", "color=c=gray:s=160x90:r=2:d=80", "-pix_fmt", "yuv420p",
          grey.string()});
  MediaAsset asset = MediaInspector::inspect(grey, std::nullopt);
  film.store->update(film.store->revision(), "cut", "cut", "Cut", [&](Project& f) {
    f.assets.push_back(asset);
    f.sequences.front().clips.push_back(Clip("clip-1", asset.id, "grey", ClipKind::video, 0, MediaTime::zero,
                                             MediaRange(MediaTime::zero, asset.duration), 1));
  });
  writeGraphicFile(film.graphic("blink") / "index.html",
                   "<body><script>korvessan.graphic({ duration: 0.01, words: {}, render() {} });</script></body>");
  // The note carries the moment 75.5 s. The graphic isn't placed in the cut, so this is the only
  // thing that says which picture lies behind it.
  auto note = film.store->notes().addComment("Put a title here", "you", std::nullopt, film.store->revision(),
                                             std::nullopt, std::nullopt, MediaTime::fromSeconds(75.5), std::nullopt);
  auto result = GraphicMaker::make(*film.store, "blink", note.id, true, film.cache());
  ASSERT_EQ(result.stills.size(), 5u);
  // All five stills show frame 0, so it is drawn once and there is one time, while five files are
  // still written, each named by its percentage.
  EXPECT_EQ(result.frameMilliseconds.size(), 1u);
  const char* endings[] = {"-0.png", "-25.png", "-50.png", "-75.png", "-100.png"};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(result.stills[i].path.ends_with(endings[i])) << result.stills[i].path;
    EXPECT_TRUE(fs::exists(result.stills[i].path));
  }
  EXPECT_EQ(result.graphic.noteID, note.id);
  // The note's 75.5 s in the form of GraphicTime: 1 minute, 15 seconds and 12 of 24.
  EXPECT_EQ(result.picture, "Contrast checked against the cut from 01:15:12.");
}

TEST_F(MakerTest, NamesAndFoldersAreRefusedBeforeAnyPage) {
  Film film;
  auto refusal = [&](const std::string& name) -> std::string {
    try {
      GraphicMaker::make(*film.store, name, std::nullopt, true, film.cache());
    } catch (const KorvessanError& e) {
      return e.code();
    }
    return "none";
  };
  // A capital, a space, a leading hyphen and an empty name each break the rule for names.
  for (std::string bad : {"Title", "a b", "-x", ""}) EXPECT_EQ(refusal(bad), "invalid_name") << bad;
  // The name is valid here, so the refusal is about the missing folder. title_2 below shows that
  // an underscore and a digit are allowed too, and its message gives the full path to write to.
  EXPECT_EQ(refusal("lower-third"), "graphic_not_found");
  try {
    GraphicMaker::make(*film.store, "title_2", std::nullopt, true, film.cache());
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.message(), "Write the graphic to " + film.graphic("title_2").string() +
                               "/index.html first. korvessan_graphic_examples has a starting point.");
  }
}

TEST_F(MakerTest, AFolderLeadingOutOfTheFilmOrPastTheSizeLimitsIsRefusedBeforeAnyPage) {
  Film film;
  auto refusal = [&](const std::string& name) -> std::string {
    try {
      GraphicMaker::make(*film.store, name, std::nullopt, true, film.cache());
    } catch (const KorvessanError& e) {
      return e.code() + " " + e.message();
    }
    return "none";
  };
  // A folder that is a link out, and one whose files pass the limits.
  writeGraphicFile(film.folder / "outside" / "index.html", squarePage);
  writeGraphicFile(film.folder / "outside" / "secret.txt", "secret");
  // Nothing has been written under Graphics yet, and the link below needs its parent folder to
  // exist.
  fs::create_directories(film.graphic(""));
  fs::create_directory_symlink(film.folder / "outside", film.graphic("evil"));
  EXPECT_EQ(refusal("evil"), "graphic_outside The graphic's folder " + film.graphic("evil").string() +
                                 " leads out of the film; keep a graphic's files in the film itself.");
  const std::string limits = "a graphic's files can be up to 64 MB each and 256 MB together.";
  // Growing a one-byte file gives it the size without writing the content, so on file systems with
  // sparse files even 3 GB takes next to no disk space.
  auto sparse = [](const fs::path& file, uintmax_t size) {
    writeGraphicFile(file, "x");
    fs::resize_file(file, size);
  };
  writeGraphicFile(film.graphic("big") / "index.html", squarePage);
  // The cast comes first because 3 << 30 doesn't fit in a 32-bit int.
  sparse(film.graphic("big") / "clip.bin", uintmax_t(3) << 30);
  writeGraphicFile(film.graphic("many") / "index.html", squarePage);
  // Each part is 60 MB, under the 64 MB for one file, so only the sum of 5 * 60 = 300 MB can be
  // what is refused.
  for (int i = 0; i < 5; ++i) sparse(film.graphic("many") / ("part" + std::to_string(i) + ".bin"), 60u << 20);
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  // ru_maxrss is the highest memory use so far, in kilobytes on Linux, and never goes down. The
  // difference further on is therefore only what the refusals and the hash added to the peak.
  long before = use.ru_maxrss;
  EXPECT_EQ(refusal("big"), "graphic_too_large The graphic's file clip.bin is 3 GB; " + limits);
  EXPECT_EQ(refusal("many"), "graphic_too_large The graphic's files come to 300 MB; " + limits);
  // The hash reads a folder piece by piece, and stops at the limit.
  try {
    // Called directly, without make and its checks in front, so the hash has to keep to the limit
    // by itself.
    GraphicMaker::hash(film.graphic("big"), {}, film.store->read().sequence());
    ADD_FAILURE();
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "graphic_too_large");
  }
  ::getrusage(RUSAGE_SELF, &use);
  // 48 << 10 kilobytes is 48 MB, less than a single file may have, so reading one of these large
  // files whole would go over it.
  EXPECT_LT(use.ru_maxrss - before, 48L << 10) << "kilobytes more at the peak";
  EXPECT_EQ(film.sqlite("SELECT count(*) FROM graphics"), "0\n");
  // Within the limits the same folder is made, and the hash is unchanged by streaming.
  fs::remove(film.graphic("big") / "clip.bin");
  // 3 MB is within both limits, and the result must equal the hash computed above from files read
  // whole.
  sparse(film.graphic("big") / "clip.bin", 3u << 20);
  const Sequence cut = film.store->read().sequence();
  EXPECT_EQ(GraphicMaker::hash(film.graphic("big"), {}, cut), expectedHash(film.graphic("big"), "{}", "640x360@30/1"));
}

// A named pipe (or any file that is not a regular one) in a graphic's folder
// would hold the browser's reader until something writes to it: the call is
// refused before any file is opened, whether the pipe is the page itself, a
// file it fetches or one reached through a link inside the folder.
TEST_F(MakerTest, AFolderHoldingANamedPipeIsRefusedBeforeAnythingIsOpened) {
  Film film;
  fs::create_directories(film.graphic("pipe-page"));
  ASSERT_EQ(::mkfifo((film.graphic("pipe-page") / "index.html").c_str(), 0600), 0);
  writeGraphicFile(film.graphic("pipe-asset") / "index.html", squarePage);
  fs::create_directories(film.graphic("pipe-asset") / "data");
  ASSERT_EQ(::mkfifo((film.graphic("pipe-asset") / "data" / "words.json").c_str(), 0600), 0);
  writeGraphicFile(film.graphic("pipe-link") / "index.html", squarePage);
  // The pipe lies beside the graphics' folders, still inside the film. The link to it therefore
  // doesn't lead out, and the refusal has to come from the kind of file it points to.
  ASSERT_EQ(::mkfifo((film.graphic("") / "shared.fifo").c_str(), 0600), 0);
  fs::create_symlink(film.graphic("") / "shared.fifo", film.graphic("pipe-link") / "style.css");
  struct Case {
    const char* name;
    const char* file;
  } cases[] = {{"pipe-page", "index.html"}, {"pipe-asset", "data/words.json"}, {"pipe-link", "style.css"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of calling have to refuse, since a check opens the page just as a full make does.
    for (bool checkOnly : {true, false}) {
      try {
        GraphicMaker::make(*film.store, c.name, std::nullopt, checkOnly, film.cache());
        ADD_FAILURE() << "made";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "graphic_outside");
        EXPECT_EQ(e.message(), std::string("The graphic's file ") + c.file +
                                   " isn't a regular file; keep only a graphic's own files in its folder.");
      }
    }
    // Nothing read the pipe: it is still there, unopened, and nothing was stored.
    EXPECT_TRUE(fs::is_fifo(film.graphic(c.name) / c.file));
  }
  // Six refused calls, two for each folder, and not one record.
  EXPECT_EQ(film.sqlite("SELECT count(*) FROM graphics"), "0\n");
}

TEST_F(MakerTest, TheDirectorsWordsAreRenderedStoredAndPutBack) {
  Film film(320, 180);
  writeGraphicFile(film.graphic("square") / "index.html", squarePage);
  auto made = GraphicMaker::make(*film.store, "square", std::nullopt, false, film.cache());
  try {
    // Only words the page declares can be changed. This is refused before the real change, and the
    // empty directorWords below show that it left nothing behind.
    GraphicMaker::changeWords(*film.store, "square", {{"nothing", "x"}});
    ADD_FAILURE() << "an undeclared word was taken";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "unknown_word");
  }
  // Returns the graphic as it was and as it is now; the first is what the undo further down hands
  // back.
  auto [before, after] = GraphicMaker::changeWords(*film.store, "square", {{"title", "Round"}});
  EXPECT_TRUE(before.directorWords.empty());
  EXPECT_EQ(after.directorWords, (std::map<std::string, std::string>{{"title", "Round"}}));
  ASSERT_TRUE(after.render);
  // The words are part of the hash, so new text gives a new file name and leaves the first movie
  // in place. The undo relies on that.
  EXPECT_NE(after.render->path, made.movie->path);
  EXPECT_TRUE(fs::exists(after.render->path));
  EXPECT_EQ(after.render->frames, 60);

  // The earlier movie is still on disk: undo puts it back without drawing.
  GraphicMaker::restoreWords(*film.store, before, std::nullopt);
  auto restored = film.store->graphics().graphic("square");
  ASSERT_TRUE(restored);
  EXPECT_TRUE(restored->directorWords.empty());
  // The record points at the first movie again, under the same path as before the change.
  EXPECT_EQ(restored->render->path, made.movie->path);
}

TEST_F(MakerTest, AStoppedMakeEndsBetweenFramesAndLeavesNoMovie) {
  Film film(320, 180);
  writeGraphicFile(film.graphic("square") / "index.html", squarePage);
  std::stop_source stop;
  // Stopped before make is even called, so the result doesn't depend on timing.
  stop.request_stop();
  try {
    GraphicMaker::make(*film.store, "square", std::nullopt, false, film.cache(), stop.get_token());
    ADD_FAILURE() << "a stopped make went on";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
  fs::path renders = film.store->url() / "Renders" / "Graphics";
  // The folder may not have been created at all, and is_empty would throw on a missing path.
  if (fs::exists(renders)) {
    EXPECT_TRUE(fs::is_empty(renders));
  }
  // No record either: a stopped make leaves the store as if it had not been called.
  EXPECT_FALSE(film.store->graphics().graphic("square"));
}

// A graphic placed at 10 s with its first second trimmed is checked against
// the cut from 9 s on, without its own clip in the picture.
TEST_F(MakerTest, ThePictureBehindAPlacedGraphicLeavesTheGraphicOut) {
  Film film(320, 180);
  fs::path grey = film.folder / "grey.mp4", red = film.folder / "red.mp4";
  for (auto [file, colour] : {std::pair{grey, "gray"}, std::pair{red, "red"}})
    ffmpeg({"-y", "-v", "error", "-f", "lavfi", "-i", std::string("color=c=") + colour + ":s=160x90:r=2:d=30",
            "-pix_fmt", "yuv420p", file.string()});
  MediaAsset under = MediaInspector::inspect(grey, std::nullopt);
  MediaAsset own = MediaInspector::inspect(red, std::nullopt);
  // Fixed ids replace those from the inspection, so the clips below and the graphic can name their
  // assets.
  under.id = "under";
  own.id = "own";
  film.store->update(film.store->revision(), "cut", "cut", "Cut", [&](Project& f) {
    f.assets = {under, own};
    // The grey fills the lower track from 0 to 30 s. The red clip stands for the graphic on the
    // track above: placed at 10 s and starting 1 s into its source, its own time 0 falls at 10 - 1
    // = 9 s of the cut.
    f.sequences.front().clips = {
        Clip("c1", "under", "grey", ClipKind::video, 0, MediaTime::zero, MediaRange::fromSeconds(0, 30), 1),
        Clip("c2", "own", "red", ClipKind::video, 1, MediaTime::fromSeconds(10), MediaRange::fromSeconds(1, 5), 1)};
  });
  // Not saved in the store. The asset id "own" is what ties this graphic to clip c2, the one to be
  // left out.
  Graphic stored;
  stored.name = "title";
  stored.assetID = "own";
  Project project = film.store->read();
  // Two moments are asked for, the start and the end of the graphic, and one image is expected for
  // each.
  auto behind = GraphicMaker::pictureBehind(*film.store, project, project.sequence(), stored, std::nullopt,
                                            {0.0, 100.0}, film.cache());
  EXPECT_EQ(behind.note, "Contrast checked against the cut from 00:09:00.");
  ASSERT_EQ(behind.images.size(), 2u);
  for (const auto& image : behind.images) {
    ASSERT_TRUE(image);
    // The centre pixel: whole rows first, then half a row, times the bytes for each pixel. Grey
    // has red and green nearly equal, with 12 levels allowed for video conversion, while the red
    // clip would push them far apart.
    const uint8_t* middle =
        &image->pixels[(size_t(image->height / 2) * image->width + image->width / 2) * image->bands];
    EXPECT_NEAR(middle[0], middle[1], 12) << "the graphic's own red clip is in the picture";
  }
  // Any working file still in the cache's Graphics folder counts as a failure. The folder itself
  // has to exist, or the iterator throws.
  for (const auto& entry : fs::directory_iterator(film.cache() / "Graphics"))
    ADD_FAILURE() << "left behind: " << entry.path();
}
