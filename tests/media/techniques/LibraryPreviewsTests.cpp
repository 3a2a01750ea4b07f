// The library previews: what each card's sample shows, the four drawn shots
// (read back with ffprobe and ffmpeg), and whole renders through the edit
// reducer and the exporter, the still beside each movie.

#include "media/techniques/LibraryPreviews.hpp"

#include "core/KorvessanError.hpp"
#include "media/MediaFixtures.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/shaders/BuiltInTransitions.hpp"
#include "media/techniques/SubjectCells.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <set>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::runProgram;
using testing::TestFolder;
using Kind = LibraryPreviews::Subject::Kind;

// Throws on an unknown id, so a mistyped card stops the test with that id in the message instead
// of passing an empty entry on.
LibraryEntry card(const std::string& id) {
  for (const LibraryEntry& e : LibraryCatalog::builtIns())
    if (e.id == id) return e;
  throw std::runtime_error("no card " + id);
}

// The folder's last name becomes the technique's id and the card's, so a folder called "grid"
// gives the card "grid". Nothing is read from disk here, so the folder need not exist. The kind
// argument only labels the card; the kind inside the JSON is a separate value, and the two may
// differ.
LibraryEntry techniqueCard(const fs::path& folder, const std::string& json, const std::string& kind) {
  Technique t{folder.filename().string(), folder, json::parse(json)};
  LibraryEntry e{t.id, t.name(), kind, "", "seal", ""};
  e.technique = t;
  return e;
}

// Makes the parent folders too, and replaces a file that already exists. The stream is a
// temporary, so it is flushed and closed when the statement ends and the file can be read at once.
void put(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A file that can't be opened gives an empty string, which then fails whatever check the caller
// makes on the contents.
std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::map<std::string, JSONValue> mapOf(const std::string& json) {
  std::map<std::string, JSONValue> out;
  // The parsed value needs a name because items() only refers to it; calling items() on a
  // temporary would leave the loop reading a destroyed object.
  const JSONValue value = json::parse(json);
  for (const auto& [k, v] : value.items()) out[k] = v;
  return out;
}

// The first video stream with its frames counted by decoding.
JSONValue counted(const fs::path& movie) {
  // The counted frames come back as nb_read_frames, which ffprobe prints as a string, so callers
  // compare with "90" and not 90. Counting by decoding doesn't rely on the number the container
  // states.
  testing::ProgramResult r = runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                                         "-print_format", "json", "-show_streams", "-show_format", movie.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(r.out);
}

// One decoded frame as RGB bytes, rows from the top.
std::string rgbFrame(const fs::path& movie, double at) {
  // With -ss before -i, ffmpeg seeks in the input and then decodes up to the wanted time. The
  // frame isn't scaled, so a 640 by 360 movie gives 640 * 360 * 3 = 691200 bytes. A time past the
  // end gives no bytes.
  testing::ProgramResult r = runProgram({"ffmpeg", "-v", "error", "-ss", std::to_string(at), "-i", movie.string(),
                                         "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

// The row length is fixed at 640, so this only fits frames of that width, with x below 640. Pixel
// (5, 1) starts at byte (1 * 640 + 5) * 3 = 1935. Reading with at() makes a short frame throw
// instead of reading past its end.
std::array<int, 3> pixel(const std::string& rgb, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * 640 + x) * 3;
  // Without the casts, bytes over 127 would come out negative where char is signed: 250 would read
  // as -6.
  return {static_cast<unsigned char>(rgb.at(i)), static_cast<unsigned char>(rgb.at(i + 1)),
          static_cast<unsigned char>(rgb.at(i + 2))};
}

// Wanted colours run from 0 to 1 and are scaled to bytes, so 0.62 becomes 158. The tolerance is in
// byte steps and leaves room for what H.264 and the colour conversion change.
void expectNear(std::array<int, 3> got, std::array<double, 3> want, int tolerance) {
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], std::lround(want[c] * 255), tolerance) << "band " << c;
}

bool isPNG(const std::string& bytes) {
  // Searching backwards from position 0 can only match at the start, so this is a prefix test, and
  // it is false for an empty string.
  return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
}

TEST(LibraryPreviewSubject, BuiltInCardsGiveTheirSamples) {
  // The frames field is the transition's length, and is 0 for moves and effects, which have no
  // cut. The still field is the moment in seconds that the picture beside the movie is taken from:
  // 1.5 is the middle of a 3 s sample, and the two dips use 1.25.
  struct Case {
    std::string id;
    Kind kind;
    std::string name;
    int64_t frames;
    std::string params;
    bool shader;
    double still;
  };
  const std::vector<Case> cases = {
      {"builtin-dissolve", Kind::transition, "dissolve", 18, "{}", false, 1.5},
      {"builtin-dipToBlack", Kind::transition, "dipToBlack", 20, "{}", false, 1.25},
      {"builtin-dipToWhite", Kind::transition, "dipToWhite", 20, "{}", false, 1.25},
      {"builtin-push", Kind::transition, "push", 18, R"({"x": -1.0})", true, 1.5},
      {"builtin-whip", Kind::transition, "whip", 18, R"({"x": -1.0})", true, 1.5},
      {"builtin-iris", Kind::transition, "iris", 18, "{}", true, 1.5},
      {"builtin-zoom", Kind::transition, "zoom", 18, "{}", true, 1.5},
      {"builtin-punchIn", Kind::move, "punchIn", 0, "{}", false, 1.6},
      {"builtin-screenZoom", Kind::move, "screenZoom", 0, "{}", false, 1.6},
      {"builtin-vignette", Kind::effect, "filter.vignette", 0, R"({"amount": 0.8})", false, 1.6},
      {"builtin-splitTone", Kind::effect, "filter.splitTone", 0, R"({"amount": 0.8, "option": "warmTeal"})", false,
       1.6},
      {"builtin-grain", Kind::effect, "filter.grain", 0, R"({"amount": 0.8, "option": "fine"})", false, 1.6},
      {"builtin-letterbox", Kind::effect, "filter.letterbox", 0, R"({"option": "2.39"})", false, 1.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    std::optional<LibraryPreviews::Subject> s = LibraryPreviews::subject(card(c.id));
    // A fatal check, because the lines below dereference the subject. It ends the whole test, so
    // later cards aren't tried.
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->name, c.name);
    EXPECT_EQ(s->frames, c.frames);
    EXPECT_EQ(s->params, mapOf(c.params));
    if (c.shader) {
      EXPECT_EQ(s->source, BuiltInTransitions::source(c.name));
      // The comparison above would also pass if both sides were empty, so the source must be shown
      // to exist as well.
      EXPECT_TRUE(s->source);
    } else {
      EXPECT_FALSE(s->source);
    }
    EXPECT_EQ(LibraryPreviews::stillTime(*s), c.still);
  }
  // Every built-in card has a sample.
  for (const LibraryEntry& e : LibraryCatalog::builtIns()) EXPECT_TRUE(LibraryPreviews::subject(e)) << e.id;
}

TEST(LibraryPreviewSubject, ItemsAndRecipesHaveNone) {
  // Shelf items are sounds and images, with no technique to show. The recipe below is labelled
  // "move" on its card and still has no sample, so the label alone doesn't earn one.
  ShelfItem sound;
  sound.file = "door.wav";
  sound.kind = ShelfItem::Kind::effect;
  EXPECT_FALSE(LibraryPreviews::subject(LibraryCatalog::entry(sound)));
  ShelfItem image;
  image.file = "logo.png";
  image.kind = ShelfItem::Kind::image;
  EXPECT_FALSE(LibraryPreviews::subject(LibraryCatalog::entry(image)));
  TestFolder folder;
  EXPECT_FALSE(LibraryPreviews::subject(
      techniqueCard(folder.path() / "recipe", R"({"name": "Cold open", "kind": "recipe", "steps": ["a"]})", "move")));
}

TEST(LibraryPreviewSubject, TechniquesReadTheirShaderFromTheirOwnFolderOnly) {
  TestFolder root;
  const fs::path folder = root.path() / "soft-iris";
  put(folder / "transitions" / "soft.glsl", "// soft iris\n");
  // Lies one level above the technique's folder, so "../secret.glsl" names a file that really
  // exists. The case then proves that the path is refused, not merely that nothing was found.
  put(root.path() / "secret.glsl", "// outside\n");
  fs::create_directories(folder / "linked");
  // The link sits inside the folder under an allowed name, so only its target leads out. The
  // transitions folder must already exist, which the first put has seen to.
  fs::create_symlink(root.path() / "secret.glsl", folder / "transitions" / "link.glsl");
  // Opening a pipe for reading blocks until something writes to it. Nothing ever does here, so
  // code that opened it in the usual way would hang the test.
  ASSERT_EQ(::mkfifo((folder / "transitions" / "pipe.glsl").c_str(), 0600), 0);
  struct Case {
    std::string what;
    std::string json;
    Kind kind;
    std::string name;
    std::optional<std::string> source;
    std::string params;
  };
  const std::optional<std::string> iris = BuiltInTransitions::source("iris");
  // In each transition case that can't read its own file, the source falls back to the built-in
  // shader for the type, or to none when the type has no shader, as with dissolve. The file
  // parameter stays in the params as written, even when the path was refused.
  const std::vector<Case> cases = {
      {"its own file", R"({"name":"Soft","kind":"transition","transition":{"type":"iris","frames":12,
        "params":{"feather":0.3},"file":"transitions/soft.glsl"}})",
       Kind::transition, "iris", "// soft iris\n", R"({"feather":0.3,"file":"transitions/soft.glsl"})"},
      {"a missing file falls back to the built-in shader",
       R"({"name":"Soft","kind":"transition","transition":{"type":"iris","frames":12,"file":"transitions/gone.glsl"}})",
       Kind::transition, "iris", iris, R"({"file":"transitions/gone.glsl"})"},
      {"a type without a shader has none",
       R"({"name":"Soft","kind":"transition","transition":{"type":"dissolve","frames":9,"file":"transitions/gone.glsl"}})",
       Kind::transition, "dissolve", std::nullopt, R"({"file":"transitions/gone.glsl"})"},
      {"a path out of the folder is not read",
       R"({"name":"Soft","kind":"transition","transition":{"type":"iris","frames":12,"file":"../secret.glsl"}})",
       Kind::transition, "iris", iris, R"({"file":"../secret.glsl"})"},
      {"a link is not followed",
       R"({"name":"Soft","kind":"transition","transition":{"type":"iris","frames":12,"file":"transitions/link.glsl"}})",
       Kind::transition, "iris", iris, R"({"file":"transitions/link.glsl"})"},
      {"a pipe is not read",
       R"({"name":"Soft","kind":"transition","transition":{"type":"iris","frames":12,"file":"transitions/pipe.glsl"}})",
       Kind::transition, "iris", iris, R"({"file":"transitions/pipe.glsl"})"},
      {"an effect keeps its missing file's name",
       R"({"name":"Glow","kind":"effect","effect":{"name":"shader","params":{"amount":2},"file":"effects/gone.glsl"}})",
       Kind::effect, "shader", std::nullopt, R"({"amount":2,"file":"effects/gone.glsl"})"},
      {"an effect without a file", R"({"name":"Grid","kind":"effect","effect":{"name":"pixelGrid"}})", Kind::effect,
       "pixelGrid", std::nullopt, "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every card is labelled "transition", yet the last two cases expect an effect: the subject's
    // kind has to come from the technique's JSON.
    std::optional<LibraryPreviews::Subject> s = LibraryPreviews::subject(techniqueCard(folder, c.json, "transition"));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->kind, c.kind);
    EXPECT_EQ(s->name, c.name);
    EXPECT_EQ(s->source, c.source);
    EXPECT_EQ(s->params, mapOf(c.params));
  }
}

TEST(LibraryPreviewSubject, PixelGridColumnsAreTheCellsTruncatedAndBounded) {
  // A number is cut to a whole one, so 12.9 gives 12, and then held between 4 and 64, so 0 gives 4
  // and 1e9 gives 64. Text such as "8" isn't taken as a number and leaves the default of 16. Rows
  // are the columns divided by the 16:9 shape and rounded: 8 / 1.778 = 4.5 gives 5, and 12 gives
  // 6.75 and so 7.
  const std::vector<std::tuple<std::string, int, int>> cases = {
      {"{}", 16, 9},
      {R"({"cells": 8})", 8, 5},
      {R"({"cells": 12.9})", 12, 7},
      {R"({"cells": "8"})", 16, 9},
      {R"({"cells": 0})", 4, 2},
      {R"({"cells": 1e9})", 64, 36},
  };
  for (const auto& [json, cols, rows] : cases) {
    SCOPED_TRACE(json);
    EXPECT_EQ(LibraryPreviews::columns(mapOf(json)), cols);
    EXPECT_EQ(SubjectCells::rows(LibraryPreviews::columns(mapOf(json)), 640.0 / 360.0), rows);
  }
}

// Tells whether a file was replaced: a new file moved into place has another inode, even if its
// bytes are the same.
ino_t inode(const fs::path& file) {
  struct stat s {};
  EXPECT_EQ(::stat(file.c_str(), &s), 0) << file;
  return s.st_ino;
}

TEST(LibraryPreviewShots, FourDrawnMoviesWrittenOnce) {
  TestFolder cache;
  const fs::path folder = LibraryPreviews::samplesFolder(cache.path());
  EXPECT_EQ(folder.filename(), "LibrarySamples-v3");
  LibraryPreviews::Shots shots = LibraryPreviews::samples(folder);
  // Pairs each file stem with its asset. The pointers lead into shots, which therefore has to
  // outlive this list.
  const std::vector<std::pair<std::string, MediaAsset*>> named = {
      {"sunset", &shots.warm}, {"city", &shots.cool}, {"figure", &shots.figure}, {"screen", &shots.screen}};
  std::map<std::string, ino_t> first;
  for (const auto& [stem, asset] : named) {
    SCOPED_TRACE(stem);
    const fs::path movie = folder / (stem + ".mov");
    EXPECT_EQ(asset->id, "sample-" + stem);
    EXPECT_EQ(fs::path(asset->path), movie);
    JSONValue probe = counted(movie);
    // One stream means that the shots carry no sound track.
    ASSERT_EQ(probe["streams"].size(), 1u);
    const JSONValue& v = probe["streams"][0];
    EXPECT_EQ(v["codec_name"], "h264");
    EXPECT_EQ(v["width"], 640);
    EXPECT_EQ(v["height"], 360);
    EXPECT_EQ(v["r_frame_rate"], "30/1");
    // 120 frames at 30 a second make the 4 s checked below.
    EXPECT_EQ(v["nb_read_frames"], "120");
    EXPECT_NE(probe["format"]["format_name"].get<std::string>().find("mov"), std::string::npos);
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 4.0, 0.01);
    first[stem] = inode(movie);
  }
  // Nothing half-written is left beside them.
  for (const auto& entry : fs::directory_iterator(folder))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();

  // The sunset's sky is at the top and its hills at the bottom; the sun
  // sinks and drifts right as time goes on.
  const std::string sunset = rgbFrame(folder / "sunset.mov", 0);
  // Fatal, because the pixel reads below index into a frame of exactly this size.
  ASSERT_EQ(sunset.size(), 640u * 360 * 3);
  expectNear(pixel(sunset, 5, 1), {0.98, 0.62, 0.32}, 6);
  expectNear(pixel(sunset, 5, 358), {0.17, 0.072, 0.22}, 6);
  // Heights written as 360 - n are measured from the bottom edge, while pixel counts rows from the
  // top: 360 - 165 is row 195. Three seconds later the sun is checked 30 pixels further right and
  // 18 lower, which is 10 and 6 a second.
  expectNear(pixel(sunset, 425, 360 - 165), {1, 0.9, 0.62}, 6);
  const std::string later = rgbFrame(folder / "sunset.mov", 3);
  expectNear(pixel(later, 455, 360 - 147), {1, 0.9, 0.62}, 6);
  // The screen's field fills with typed text only after 1.9 s.
  const std::string early = rgbFrame(folder / "screen.mov", 1.0);
  // 3.9 s is just before the shot's end at 4 s, when the typing has reached the checked point.
  const std::string typed = rgbFrame(folder / "screen.mov", 3.9);
  expectNear(pixel(early, 372, 360 - 105), {0.95, 0.95, 0.95}, 6);
  expectNear(pixel(typed, 372, 360 - 105), {0.2, 0.2, 0.2}, 6);

  // A second call keeps the movies as they are.
  LibraryPreviews::Shots again = LibraryPreviews::samples(folder);
  // Same inodes as before, so the second call neither drew the movies again nor moved new copies
  // over them.
  for (const auto& [stem, asset] : named) EXPECT_EQ(inode(folder / (stem + ".mov")), first[stem]) << stem;
  EXPECT_EQ(again.figure.id, "sample-figure");
}

TEST(LibraryPreviewShots, AFailedDrawingLeavesNothing) {
  TestFolder folder;
  const fs::path movie = folder.path() / "broken.mov";
  int frames = 0;
  EXPECT_THROW(LibraryPreviews::write(movie,
                                      [&](cairo_t*, double t) {
                                        ++frames;
                                        // Stops partway through, when some frames have already
                                        // been handed to the writer, so there is partial output to
                                        // clear away.
                                        if (t >= 1) throw KorvessanError("drawing_failed", "The drawing stopped.");
                                      }),
               KorvessanError);
  // Frames are drawn at n / 30 s, so the first with t >= 1 is number 30, counting from 0, and the
  // 31st call. No frame is asked for after the failure.
  EXPECT_EQ(frames, 31);
  EXPECT_TRUE(fs::is_empty(folder.path()));
  // A folder that isn't there is the writer's own failure.
  try {
    // The writer doesn't create the parent folder, and reports its absence with its own code.
    LibraryPreviews::write(folder.path() / "gone" / "x.mov", [](cairo_t*, double) {});
    ADD_FAILURE() << "no failure";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "write_failed");
  }
}

struct LibraryPreviewRender : ::testing::Test {
  // Rendering goes through a worker program, so its path has to be set before the first render.
  // The build supplies it as KORVESSAN_BINARY.
  void SetUp() override { RenderWorker::setDefaultProgram(KORVESSAN_BINARY); }
  TestFolder cache;
  // Only builds the path. A test has to create the folder itself before it renders.
  fs::path movie(const std::string& id) { return cache.path() / "Library" / "v3" / (id + ".mp4"); }
};

TEST_F(LibraryPreviewRender, IrisIsAThreeSecondMovieWithItsStillAndASecondRenderReplacesBoth) {
  const fs::path to = movie("builtin-iris");
  fs::create_directories(to.parent_path());
  std::optional<LibraryPreviews::Subject> iris = LibraryPreviews::subject(card("builtin-iris"));
  ASSERT_TRUE(iris);
  LibraryPreviews::render(*iris, to, cache.path());

  JSONValue probe = counted(to);
  const JSONValue& v = probe["streams"][0];
  EXPECT_EQ(v["codec_name"], "h264");
  EXPECT_EQ(v["width"], 640);
  EXPECT_EQ(v["height"], 360);
  EXPECT_EQ(v["r_frame_rate"], "30/1");
  EXPECT_EQ(v["nb_read_frames"], "90");
  EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 3.0, 0.05);
  // The still takes the movie's name with a .jpg ending, but its contents are PNG, which is why
  // the check looks at the bytes and not at the name.
  const fs::path still = to.parent_path() / "builtin-iris.jpg";
  ASSERT_TRUE(fs::exists(still));
  EXPECT_TRUE(isPNG(bytesOf(still)));
  // The still is the iris half open: the city in its middle, the sunset's
  // sky still in the corners.
  const std::string key = rgbFrame(still, 0);
  ASSERT_EQ(key.size(), 640u * 360 * 3);
  expectNear(pixel(key, 320, 180), {0.06, 0.08, 0.14}, 12);
  expectNear(pixel(key, 5, 1), {0.98, 0.62, 0.32}, 12);
  // Before the cut the sunset plays, after it the city.
  expectNear(pixel(rgbFrame(to, 0.2), 5, 1), {0.98, 0.62, 0.32}, 10);
  // The same corner pixel is orange early on and dark blue late. The iris lasts 18 frames, or 0.6
  // s, and is half open at 1.5 s, so 0.2 s and 2.8 s are well clear of it.
  expectNear(pixel(rgbFrame(to, 2.8), 5, 1), {0.05, 0.08, 0.22}, 10);

  const fs::path samples = LibraryPreviews::samplesFolder(cache.path());
  const ino_t shot = inode(samples / "sunset.mov");
  // Plain text takes the place of both results, so a second render that kept existing files would
  // fail the checks that follow. The shots are the opposite case: their inode must not change.
  put(to, "an old movie");
  put(still, "an old still");
  LibraryPreviews::render(*iris, to, cache.path());
  EXPECT_EQ(counted(to)["streams"][0]["nb_read_frames"], "90");
  EXPECT_TRUE(isPNG(bytesOf(still)));
  EXPECT_EQ(inode(samples / "sunset.mov"), shot);
  for (const auto& entry : fs::directory_iterator(to.parent_path()))
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
}

// Each card in a cache of its own, so every render also draws the shots.
struct LibraryPreviewCard : LibraryPreviewRender, ::testing::WithParamInterface<std::string> {};

TEST_P(LibraryPreviewCard, RendersNinetyFramesAndAStill) {
  TestFolder techniques;
  const LibraryEntry c =
      GetParam() == "technique-pixelGrid"
          ? techniqueCard(techniques.path() / "grid",
                          R"({"name":"Grid","kind":"effect","effect":{"name":"pixelGrid","params":{"cells":8}}})",
                          "effect")
          : card(GetParam());
  std::optional<LibraryPreviews::Subject> s = LibraryPreviews::subject(c);
  ASSERT_TRUE(s);
  const fs::path to = movie(c.id);
  fs::create_directories(to.parent_path());
  LibraryPreviews::render(*s, to, cache.path());
  JSONValue probe = counted(to);
  EXPECT_EQ(probe["streams"][0]["codec_name"], "h264");
  EXPECT_EQ(probe["streams"][0]["nb_read_frames"], "90");
  EXPECT_EQ(probe["streams"][0]["width"], 640);
  EXPECT_TRUE(isPNG(bytesOf(LibraryPreviews::stillOf(to))));
  // The pixel grid's subject cells were measured into the cache's faces.
  if (s->name == "pixelGrid") {
    // A missing Faces folder fails the test too, since is_empty throws when the path doesn't
    // exist.
    EXPECT_FALSE(fs::is_empty(cache.path() / "Faces"));
  }
  // A look filter is drawn: the vignette darkens the sunset's corner and
  // leaves its middle.
  if (s->name == "filter.vignette") {
    // The sample at 1.6 s is compared with the sunset at 2.1 s, half a second further into the
    // shot.
    const std::string shot = rgbFrame(LibraryPreviews::samplesFolder(cache.path()) / "sunset.mov", 2.1);
    const std::string sample = rgbFrame(to, 1.6);
    auto sum = [](std::array<int, 3> p) { return p[0] + p[1] + p[2]; };
    // Sums run from 0 to 765, so 30 is about 10 steps per band. The corner must be darker by more
    // than that, and the point near the top middle may differ by no more, which keeps encoding
    // noise from deciding either check.
    EXPECT_LT(sum(pixel(sample, 4, 4)), sum(pixel(shot, 4, 4)) - 30);
    EXPECT_NEAR(sum(pixel(sample, 320, 40)), sum(pixel(shot, 320, 40)), 30);
  }
}

INSTANTIATE_TEST_SUITE_P(Cards, LibraryPreviewCard,
                         ::testing::Values("builtin-dipToWhite", "builtin-punchIn", "builtin-emphasisPunch",
                                           "builtin-slowPush", "builtin-screenZoom", "builtin-vignette",
                                           "builtin-letterbox", "technique-pixelGrid"),
                         [](const ::testing::TestParamInfo<std::string>& card) {
                           // GoogleTest doesn't accept a hyphen in a parameter's name, so
                           // "builtin-punchIn" becomes "builtin_punchIn". Two cards whose ids
                           // differ only in punctuation would clash, since names must be unique.
                           std::string name = card.param;
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST_F(LibraryPreviewRender, ARefusedEditIsThrownAndKeepsTheOldMovie) {
  const fs::path to = movie("odd");
  // Creates the folder as well as the old movie, so the throw can't come from a missing folder. A
  // render may replace its target only once it has succeeded, otherwise a failed one would cost
  // the user the preview they had.
  put(to, "an old movie");
  EXPECT_THROW(
      LibraryPreviews::render(LibraryPreviews::Subject::transition("nosuch", 18, {}, std::nullopt), to, cache.path()),
      KorvessanError);
  EXPECT_EQ(bytesOf(to), "an old movie");
}

}  // namespace
}  // namespace korvessan
