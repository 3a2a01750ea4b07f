// The edit functions that look at the footage, through the MCP SDK's own
// client against `korvessan mcp`, on takes ffmpeg makes here: a face moving
// across the frame, a shot that jumps sideways for half a second, and a shot
// with a framed screen in it.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;

// Makes three short takes in one ffmpeg run, lays five clips of them in a new film, and sends a
// chain of edits to a server process. The test then reads the film back from disk and checks the
// stored keyframes against positions known from the ffmpeg graphs. Rendered frames go through
// greys and difference to show that the stored keys change the picture. Last, it rewrites the one
// cache file and edits again, so the result shows whether the cache was read. The folder and both
// environment settings must outlive every server run.
struct PictureFilm {
  // Declared first because the members below build their paths from it while they are initialised,
  // and so destroyed last.
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  fs::path film = folder / "Pictures.korvessan";
  std::string astronaut = std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg";
  // Keyed by take name and filled by make(). The size and modified time kept here are needed again
  // to rebuild the cache key.
  std::map<std::string, MediaAsset> takes;

  struct Take {
    // Serves as the graph's output label, the file stem and the end of the asset id, so it must be
    // unique among the takes.
    std::string name;
    double seconds;
    std::vector<std::string> inputs;
    std::string graph;  // its inputs numbered from {0}, ending in its picture
  };

  // The takes from one ffmpeg, an output each, described as the film's assets.
  void make(const std::vector<Take>& made) {
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error", "-y"};
    std::string graph;
    // The ffmpeg input number at which the current take's inputs begin, since all takes share one
    // command line.
    size_t first = 0;
    for (const Take& take : made) {
      argv.insert(argv.end(), take.inputs.begin(), take.inputs.end());
      std::string own = take.graph;
      // Turns a take's own input numbers into shared ones. Face has two inputs and Jump one, so
      // Screen starts at 3 and its {0} and {1} become 3 and 4. Only these two placeholders are
      // known, each three characters long.
      for (size_t k = 0; k < 2; ++k)
        for (size_t at; (at = own.find("{" + std::to_string(k) + "}")) != std::string::npos;)
          own.replace(at, 3, std::to_string(first + k));
      graph += (graph.empty() ? "" : ";") + own + "[" + take.name + "]";
      // Moves on only after the graph is renumbered, and counts "-i" arguments because one input
      // may carry several options.
      first += size_t(std::count(take.inputs.begin(), take.inputs.end(), "-i"));
    }
    argv.insert(argv.end(), {"-filter_complex", graph});
    // ffmpeg applies options to the output file that follows them, so each take repeats its full
    // set. The -t matters for Jump: its looped still would otherwise never end.
    for (const Take& take : made)
      argv.insert(argv.end(),
                  {"-map", "[" + take.name + "]", "-t", std::to_string(take.seconds), "-r", "25", "-c:v", "libx264",
                   "-preset", "ultrafast", "-pix_fmt", "yuv420p", (folder / (take.name + ".mp4")).string()});
    auto run = subprocess::runProgram(argv, "");
    // A fatal assertion needs a function returning void, which is why this work is not done in the
    // constructor.
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Take& take : made) {
      fs::path file = folder / (take.name + ".mp4");
      struct stat st {};
      ::stat(file.c_str(), &st);
      // Keeps the fraction of a second, because this exact number is spelled out in the cache key
      // the test rebuilds.
      double modified = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
      takes[take.name] =
          MediaAsset("asset-" + take.name, take.name + ".mp4", file.string(), MediaTime::fromSeconds(take.seconds),
                     {VideoStream(0, 640, 360, 25)}, {}, static_cast<int64_t>(st.st_size), modified, std::nullopt);
    }
  }

  PictureFilm() {
    // Face slides a 200 px picture from x = 40 to 40 + 80 × 4 = 360, so it stays inside the 640 px
    // frame. Jump crops at x = 200, but at 260 from 1 to 1.5 s, which shifts the content 60 px
    // left. Screen draws a black box at 150–490 × 70–290 and lays a 320 × 200 picture at 160, 80,
    // leaving a 10 px black border. The escaped commas belong to the expression; bare ones would
    // end the filter.
    make({{"Face",
           4,
           {"-f", "lavfi", "-i", "color=c=0x404040:s=640x360:r=25:d=4", "-loop", "1", "-i", astronaut},
           "[{1}]scale=200:200[a];[{0}][a]overlay=x='40+80*t':y=80:shortest=1"},
          {"Jump",
           3,
           {"-loop", "1", "-i", astronaut},
           "[{0}]scale=1280:1280,crop=640:360:x='if(between(t\\,1\\,1.5)\\,260\\,200)':y=300"},
          {"Screen",
           3,
           {"-f", "lavfi", "-i", "color=c=0x606060:s=640x360:r=25:d=3", "-loop", "1", "-i", astronaut},
           "[{0}]drawbox=x=150:y=70:w=340:h=220:color=black:t=fill[b];[{1}]scale=320:200[s];[b][s]overlay=x=160:y=80:"
           "shortest=1"}});
    // Comes after make(), since the update below copies the described takes into the project.
    auto store = ProjectStore::create(film, "Pictures");
    store->update(store->revision(), "takes", "takes", "Imported the takes", [&](Project& project) {
      for (const auto& [name, asset] : takes) project.assets.push_back(asset);
      auto clip = [](const std::string& id, const std::string& take, double at, double to, int layer = 0) {
        return Clip(id, "asset-" + take, take + ".mp4", ClipKind::video, layer, MediaTime::fromSeconds(at),
                    MediaRange::fromSeconds(0, to), 1);
      };
      // On layer 0 the shots follow each other: Screen 0–3 s, Jump 3–6, the untouched Jump copy
      // 6–9 and Face 9–13. The insert lies above Screen on layer 1 from 0.2 to 1.7 s, which gives
      // the pin a screen beneath it.
      project.sequences.front().clips = {clip("clip-screen", "Screen", 0, 3), clip("clip-jump", "Jump", 3, 3),
                                         clip("clip-plain", "Jump", 6, 3), clip("clip-face", "Face", 9, 4),
                                         clip("clip-insert", "Face", 0.2, 1.5, 1)};
    });
  }

  // Opens the film anew on each call, so it sees what the server process has committed.
  Project read() { return ProjectStore::openReadOnly(film)->read(); }

  // Rendered frames of the cut, through the client that takes picture answers.
  JSONValue frames(const std::vector<double>& times) {
    fs::path file = folder / "frames.json";
    // The unnamed stream closes at the end of this statement, so the file is complete before node
    // opens it.
    std::ofstream(file) << json::dump(JSONValue::array({call("korvessan_frame", {{"times", times}})}));
    std::string script = std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/frame-client.mjs";
    auto run = subprocess::runProgram({"node", script, KORVESSAN_BINARY, film.string(), file.string()}, "");
    EXPECT_EQ(run.status, 0) << run.err;
    // The batch holds one call, hence answer 0. A failed run gives an empty array, which the
    // caller's size check catches.
    return run.status == 0 ? json::parse(run.out)[0]["value"]["frames"] : JSONValue::array();
  }

  // Rendered frames as 8-bit grey at 320 × 180, all from one ffmpeg: each
  // scaled to grey, then stacked one under the other.
  std::vector<std::vector<unsigned char>> greys(const std::vector<std::string>& pngs) {
    // The stacked picture comes back on standard output as raw bytes, one per pixel, so each frame
    // is a plain slice of it. vstack takes two inputs or more, so pass at least two frames.
    std::vector<std::string> argv{"ffmpeg", "-nostdin", "-v", "error"};
    std::string graph;
    for (size_t k = 0; k < pngs.size(); ++k) {
      argv.insert(argv.end(), {"-i", pngs[k]});
      graph += "[" + std::to_string(k) + ":v]scale=320:180,format=gray[g" + std::to_string(k) + "];";
    }
    for (size_t k = 0; k < pngs.size(); ++k) graph += "[g" + std::to_string(k) + "]";
    graph += "vstack=inputs=" + std::to_string(pngs.size()) + "[all]";
    argv.insert(argv.end(), {"-filter_complex", graph, "-map", "[all]", "-f", "rawvideo", "-pix_fmt", "gray", "-"});
    auto run = subprocess::runProgram(argv, "");
    EXPECT_EQ(run.status, 0) << run.err;
    // 57,600 bytes a frame, so four frames must give exactly 230,400.
    constexpr size_t each = 320 * 180;
    std::vector<std::vector<unsigned char>> out;
    // Any other total skips the slicing altogether, so no slice can reach past the output.
    for (size_t k = 0; k < pngs.size() && run.out.size() == each * pngs.size(); ++k)
      out.emplace_back(run.out.begin() + std::ptrdiff_t(k * each), run.out.begin() + std::ptrdiff_t((k + 1) * each));
    EXPECT_EQ(out.size(), pngs.size()) << run.out.size() << " bytes";
    // Pads with empty frames after a failure, so callers can still index every frame they asked
    // for.
    out.resize(pngs.size());
    return out;
  }
};

// Looks in the first sequence only and gives the first effect of that name, or null when the clip
// or effect is missing. The pointer leads into the project passed in, which must stay alive while
// it is used.
const ClipEffect* effectOf(const Project& project, const std::string& clip, const std::string& name) {
  for (const Clip& c : project.sequences.front().clips)
    if (c.id == clip && c.effects)
      for (const ClipEffect& e : *c.effects)
        if (e.name == name) return &e;
  return nullptr;
}

// Mean absolute grey difference per pixel, from 0 to 255. Empty or unequal frames give a huge
// value instead, so a failed render can't pass as a close match.
double difference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
  if (a.size() != b.size() || a.empty()) return 1e9;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / double(a.size());
}

// Spells a number as the cache key does: the shortest digits that read back as the same double,
// without an exponent, and with ".0" on whole numbers. So 3 becomes "3.0" and 2.25 stays "2.25".
std::string decimal(double v) {
  char buffer[64];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed).ptr;
  std::string text(buffer, end);
  if (text.find('.') == std::string::npos) text += ".0";
  return text;
}

TEST(PictureEditServer, FollowSteadyPinPushAndMatchAreMeasuredAndCommitted) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  PictureFilm film;
  // The revision is a placeholder naming an earlier answer in the same batch by its index. Each
  // edit names the one before it, so their order in the batch matters.
  auto edit = [](int previous, JSONValue op) {
    return call("korvessan_edit", {{"baseEditRevision", "{{" + std::to_string(previous) + ".editRevision}}"},
                                   {"operations", JSONValue::array({std::move(op)})}});
  };
  JSONValue answers =
      sdk::callTools(film.folder.path(), film.film,
                     JSONValue::array({
                         call("korvessan_timeline"),
                         edit(0, {{"op", "reframe"}, {"clipID", "clip-face"}, {"scale", 2}, {"follow", "face"}}),
                         edit(1, {{"op", "addEffect"},
                                  {"target", "clip"},
                                  {"clipID", "clip-jump"},
                                  {"effect", "stabilize"},
                                  {"params", {{"amount", 1}}}}),
                         edit(2, {{"op", "pin"}, {"clipID", "clip-insert"}}),
                         edit(3, {{"op", "zoomThrough"}, {"editPoint", "clip-screen|clip-jump"}, {"seconds", 1}}),
                         edit(4, {{"op", "matchBalance"}, {"clipID", "clip-plain"}, {"toClipID", "clip-face"}}),
                     }));
  ASSERT_EQ(answers.size(), 6u);
  // Starts at 1 because answer 0 is the timeline read.
  for (size_t i = 1; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i]["isError"], false) << json::dump(answers[i]["value"], false);
    EXPECT_EQ(json::dump(answers[i]).find("measurement_unavailable"), std::string::npos);
  }
  Project after = film.read();

  // The face moves right across the take, so the zoomed picture moves left to keep it.
  const ClipEffect* followed = effectOf(after, "clip-face", "transform");
  // Guards the at("x") below, which throws on a missing key.
  ASSERT_TRUE(followed && followed->keys && followed->keys->count("x"));
  const auto& x = followed->keys->at("x");
  // Twenty keys over the 4 s take, five a second.
  ASSERT_EQ(x.size(), 20u);
  EXPECT_GT(x.front().v, x.back().v + 0.1);

  // Over the jump (1–1.5 s of the take the content moves 60 px left) the correction moves the picture back right.
  const ClipEffect* steady = effectOf(after, "clip-jump", "stabilize");
  ASSERT_TRUE(steady && steady->keys);
  for (const Keyframe& k : steady->keys->at("dx")) {
    // Keys within 0.05 s of either end of the jump are left out, as the correction is changing
    // there.
    if (k.t > 1.05 && k.t < 1.45) {
      EXPECT_GT(k.v, 0.03) << k.t;
    }
  }
  // And the render steadies it: the jumped frame lands near the one before, unlike the plain copy.
  const JSONValue frames = film.frames({3.4, 4.2, 6.4, 7.2});
  ASSERT_EQ(frames.size(), 4u);
  const auto grey = film.greys({frames[0]["path"], frames[1]["path"], frames[2]["path"], frames[3]["path"]});
  double steadied = difference(grey[0], grey[1]);
  double plain = difference(grey[2], grey[3]);
  // Measured against the plain copy rather than a fixed number, so the bound doesn't hang on the
  // picture's contrast.
  EXPECT_LT(steadied, plain * 0.6) << steadied << " vs " << plain;

  // The stabilisation is cached under the digest of its key text.
  const MediaAsset& jump = film.takes.at("Jump");
  // Path, size, modified time, start and end in the take, then the method's name. No clip id is in
  // it, so two clips using the same stretch of one take share an entry.
  std::string key =
      jump.path + ":" + std::to_string(jump.fileSize) + ":" + decimal(jump.modifiedAt) + ":0.0:3.0:stabilize-v1";
  fs::path keyFile = film.folder / "key.txt";
  // Written without a line break, which would change the digest.
  std::ofstream(keyFile) << key;
  // sha256sum prints 64 hex digits and then the file name.
  std::string hex = subprocess::runProgram({"sha256sum", keyFile.string()}, "").out.substr(0, 64);
  std::vector<fs::path> cached;
  for (const auto& entry : fs::recursive_directory_iterator(film.folder / "caches"))
    if (entry.path().parent_path().filename() == "Stabilize") cached.push_back(entry.path());
  // One file, as only clip-jump has been stabilised so far.
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_EQ(cached[0].filename().string(), hex + ".json");

  // The pin follows the screen: its corners sit on the black frame of the screen (150–490 × 70–290 of 640 × 360).
  const ClipEffect* pinned = effectOf(after, "clip-insert", "pin");
  ASSERT_TRUE(pinned && pinned->keys);
  // Corners are fractions of the frame: 150 / 640 is 0.234, and the tolerance of 0.03 is about 19
  // px.
  EXPECT_NEAR(pinned->keys->at("tl.x").front().v, 150.0 / 640, 0.03);
  EXPECT_NEAR(pinned->keys->at("br.y").front().v, 290.0 / 360, 0.04);

  // The push zooms the screen's shot up to fill the frame at the cut, with the next shot pinned inside.
  const ClipEffect* pushed = effectOf(after, "clip-screen", "transform");
  ASSERT_TRUE(pushed && pushed->keys && pushed->keys->count("scale"));
  EXPECT_EQ(pushed->keys->at("scale").front().v, 1);
  // The box is 340 × 220, so filling the width takes 640 / 340 = 1.88 and the height only 360 /
  // 220 = 1.64. The larger one covers the frame.
  EXPECT_NEAR(pushed->keys->at("scale").back().v, 640.0 / 340, 0.1);

  // The match gives the plain copy a grade of its own.
  for (const Clip& c : after.sequences.front().clips) {
    if (c.id == "clip-plain") {
      EXPECT_NE(c.grade, ColorGrade{});
    }
  }

  // A second server run reads the cached keys rather than measuring again.
  {
    JSONValue keys = json::parse(*[&] {
      std::ifstream in(cached[0]);
      return std::optional(std::string(std::istreambuf_iterator<char>(in), {}));
    }());
    // A marker value in place of each measured one, so finding it in the film later proves where
    // the keys came from.
    for (JSONValue& k : keys["dx"]) k["v"] = 0.0123;
    std::ofstream(cached[0]) << json::dump(keys);
  }
  // clip-plain uses the same 3 s of the same take as clip-jump, so it leads to the altered file.
  // The timeline is read again because the first batch moved the revision on.
  JSONValue again =
      sdk::callTools(film.folder.path(), film.film,
                     JSONValue::array({call("korvessan_timeline"), edit(0, {{"op", "addEffect"},
                                                                            {"target", "clip"},
                                                                            {"clipID", "clip-plain"},
                                                                            {"effect", "stabilize"},
                                                                            {"params", {{"amount", 1}}}})}));
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1]["isError"], false) << json::dump(again[1]);
  Project later = film.read();
  const ClipEffect* reread = effectOf(later, "clip-plain", "stabilize");
  ASSERT_TRUE(reread && reread->keys);
  for (const Keyframe& k : reread->keys->at("dx")) EXPECT_EQ(k.v, 0.0123);
}

}  // namespace
}  // namespace korvessan::testing
