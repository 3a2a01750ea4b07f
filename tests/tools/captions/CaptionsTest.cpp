// Captions and credits on a real film, through korvessan_edit, over a
// stand-in for the web graphics maker that does what a make does: reads the
// graphic's data file, declares its words, writes a real movie with ffmpeg,
// registers it as the graphic's asset and saves the record. The templates
// are the test's own, in a resources folder of its own.

#include "../runtime/FilmFixture.hpp"
#include "cli/Subprocess.hpp"

#include "core/assets/Files.hpp"
#include "core/directing/DirectingState.hpp"
#include "core/edit/EditOperation.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/GraphicsStore.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "tools/captions/Captioning.hpp"
#include "tools/edit/EditTool.hpp"
#include "tools/edit/Measurements.hpp"

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& file) {
  return AssetFiles::read(file).value_or("<none>");
}

// Makes the parent folders first and replaces whatever the file held. The stream is a temporary
// that closes at the end of its statement, so the text is on disk before the next line of a test
// reads it.
void writeText(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// One text per line with no newline at the end: "One" and "Two" give "One\nTwo". This is the shape
// of a graphic's "lines" words, and of the director's rewording of them.
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : "\n") + t;
  return out;
}

// The web graphics maker's steps, without the browser: the page's
// declaration is read from the data file the captions and credits write, and
// the movie, ProRes 4444 with alpha at the cut's rate, is small to be quick.
class StandInMaker final : public GraphicMaking {
public:
  // Works in the order the store needs: data file, words, early returns, movie, asset, record. The
  // asset is registered before the record is saved because the record carries the asset's ID. The
  // result's editRevision is the one registration returned, so a caller can tell its own commits
  // from another writer's.
  GraphicResult make(ProjectStore& store, const std::string& name, const std::optional<std::string>& noteID,
                     bool checkOnly, const fs::path& cacheDirectory) override {
    // Noted before any return, so `made` also holds the names of makes that were only checks or
    // gave no asset. An empty `made` therefore proves the maker wasn't called at all.
    made.push_back(name);
    const fs::path folder = store.url() / "Editor" / "Graphics" / name;
    // The kind of graphic is told by its data file and not by its name: a folder with credits.js
    // is credits, and one without it is read as captions.
    const bool credits = fs::exists(folder / "credits.js");
    const std::optional<JSONValue> data = Captioning::captionsData(folder / (credits ? "credits.js" : "captions.js"));
    // An EXPECT and not an ASSERT, since a fatal assertion can't be used in a function that
    // returns a value. The code goes on without data, so each use of it below has a fallback: a
    // duration of 1 s and empty words.
    EXPECT_TRUE(data) << name;
    GraphicResult result;
    // A reference into the result, so whatever is filled in by the time of a return, early or
    // late, goes back to the caller.
    Graphic& g = result.graphic;
    // Leaves the graphic without a name or an asset, which is how a failed render looks to the
    // edit tool; the batch is then refused with graphic_failed.
    if (withoutAsset) return result;
    g.name = name;
    g.folder = folder.string();
    g.duration = data ? (*data)["duration"].get<double>() : 1;
    if (credits) {
      g.words.push_back({"credits", "Credits", data ? (*data)["text"].get<std::string>() : "", std::nullopt});
    } else {
      std::vector<std::string> lines;
      if (data)
        for (const JSONValue& l : (*data)["lines"]) lines.push_back(l.get<std::string>());
      g.words.push_back({"lines", "Lines", joined(lines), std::nullopt});
    }
    // Read before the new record is saved over it. The earlier asset and render carry over, so a
    // check of a graphic made before still answers with its last movie. The time of the director's
    // change is kept only while some of the director's words still apply.
    const std::optional<Graphic> stored = store.graphics().graphic(name);
    g.directorWords = store.graphics().checkGraphicWords(name, g.words, noteID);
    if (stored) {
      g.assetID = stored->assetID;
      g.render = stored->render;
      if (!g.directorWords.empty()) g.directorChangedAt = stored->directorChangedAt;
    }
    g.noteID = noteID;
    // Added before the check-only return, so a check reports the same problems as a make. Every
    // make gets the whole list: three messages over three graphics come to nine.
    for (const std::string& message : problems) result.problems.push_back({"small_text", message, std::nullopt, {}});
    // Up to here nothing has been written. A check ends before the movie, the asset and the
    // record, and so before the hook as well.
    if (checkOnly) return result;

    const Project project = store.read();
    const Sequence& cut = project.sequence();
    // Made from the page and the words as resolved, so new wording or a new page gives the movie a
    // new file name, while the same input names the same file, which -y below lets ffmpeg write
    // over. At least eight hex digits, padded with zeros.
    const std::string hash = fmt::format(
        "{:08x}", std::hash<std::string>()(readText(folder / "index.html") + json::dump(JSONValue(g.resolvedWords()))));
    const fs::path movie = store.url() / "Renders" / "Graphics" / (name + "-" + hash + ".mov");
    fs::create_directories(movie.parent_path());
    // The rate goes in as a fraction, so a rate such as 30000/1001 would stay exact; the fixture's
    // cut gives 30/1. Black at zero opacity in a pixel format with an alpha plane makes every
    // frame transparent. The frame is 32x18, the same 16:9 shape as the 1920x1080 cut.
    auto run = subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                       fmt::format("color=c=black@0.0:s=32x18:r={}/{}:d={},format=yuva444p10le",
                                                   cut.frameRate.numerator, cut.frameRate.denominator, g.duration),
                                       "-c:v", "prores_ks", "-profile:v", "4444", movie.string()},
                                      "");
    EXPECT_EQ(run.status, 0) << run.err;
    // The asset is measured from the file ffmpeg wrote, and the render below takes its duration
    // from that measurement, not from the length the data file asked for.
    MediaAsset asset = MediaInspector::inspect(movie, cacheDirectory / "Thumbnails");
    asset.name = name;
    const auto [assetID, revision] = store.graphics().registerGraphicAsset(name, asset);
    GraphicRender render;
    render.path = movie.string();
    render.hash = hash;
    render.duration = asset.duration;
    // The record gives the cut's size, as for a full make, though the file itself is 32x18. Don't
    // compare these fields with what an inspection of the movie finds.
    render.width = cut.width;
    render.height = cut.height;
    render.frameRate = cut.frameRate;
    g.assetID = assetID;
    g.render = render;
    store.graphics().saveGraphic(g, "The editor made the graphic " + name);
    result.movie = render;
    result.editRevision = revision;
    // Runs once the asset and the record are both in the store, so a change made here falls after
    // this graphic and before the next one or the batch's own commit.
    if (afterMake) afterMake(store);
    return result;
  }
  std::vector<GraphicExample> examples() override { return {}; }
  std::pair<GraphicExample, fs::path> example(const std::string& name) override {
    throw KorvessanError("example_not_found", "There's no example called " + name + ".");
  }
  // Lists files by path relative to the folder, such as "css/look.css". Names that start with a
  // dot are left out, and a dot folder isn't entered, so nothing under it is listed either. The
  // walk's order is unspecified, hence the sort. A folder that can't be opened gives an empty
  // list, because errors go to `ec` rather than being thrown.
  std::vector<std::string> files(const fs::path& folder) override {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      if (it->path().filename().string().starts_with(".")) {
        if (it->is_directory()) it.disable_recursion_pending();
        continue;
      }
      if (it->is_regular_file()) names.push_back(fs::relative(it->path(), folder).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // What the maker was asked for, in order, then the settings a test uses to steer it: messages to
  // report, a hook to run after each make, and a switch for a render that fails.
  std::vector<std::string> made;
  std::vector<std::string> problems;
  std::function<void(ProjectStore&)> afterMake;
  bool withoutAsset = false;
};

// Names captions.js, which is what makes a page usable as a captions template. The tests compare a
// made graphic's index.html with this text, so a template's page has to be copied unchanged.
constexpr const char* captionsPage =
    "<html><head><script src=\"captions.js\"></script><link rel=\"stylesheet\" href=\"css/look.css\"></head></html>\n";

// Drives the captions in two ways: through the edit tool, as a request would, and through
// Captioning directly, for what no edit returns. Inside this fixture the name Captions means the
// fixture itself, which is why the tests spell out korvessan::Captions for the line type.
class Captions : public FilmFixture {
protected:
  // The base class goes first, since the folder's film, store and runtime used below come from it.
  // The tool and the Captioning share one maker, so its settings and its list of names cover both.
  void SetUp() override {
    FilmFixture::SetUp();
    // Measurements are set through a static call and would outlast one test, so they are put back
    // to unavailable both here and in TearDown.
    Measurements::set(Measurements::unavailable());
    const fs::path web = folder / "resources" / "Web";
    writeText(web / "runtime.js", "window.__korvessan = {};\n");
    writeText(web / "examples" / "captions-style" / "index.html", captionsPage);
    writeText(web / "examples" / "captions-style" / "css" / "look.css", "body { color: white; }\n");
    writeText(web / "examples" / "captions-style" / "captions.js", "window.korvessanCaptions = {\"lines\": []};\n");
    // Here to prove that a hidden file in a template is left behind when the graphic's folder is
    // made.
    writeText(web / "examples" / "captions-style" / ".hidden", "not copied\n");
    writeText(web / "examples" / "credits-roll" / "index.html", "<script src=\"credits.js\"></script>\n");
    maker = std::make_shared<StandInMaker>();
    tool = std::make_unique<EditTool>(*runtime, maker);
    captions = std::make_unique<Captioning>(*runtime, maker);
    // Fixes the size and the rate, so the expected times don't depend on the film the base fixture
    // builds.
    store->update(store->revision(), "cut", "cut", "Set the cut", [&](Project& project) {
      Sequence& cut = project.sequences.front();
      cut.width = 1920;
      cut.height = 1080;
      cut.frameRate = FrameRate(30, 1);
    });
  }
  void TearDown() override {
    Measurements::set(Measurements::unavailable());
    FilmFixture::TearDown();
  }

  // A take of `seconds` with a tone burst under each word, cut whole on V1,
  // its words saved as its transcript.
  void wordsOnATake(const std::vector<std::tuple<std::string, double, double>>& words, double seconds, bool real = true,
                    const std::string& language = "en-US", const std::string& name = "take",
                    const std::vector<std::pair<double, double>>& noise = {}) {
    // The name goes into the file, the clip ID and, for a take that isn't real, the asset ID
    // "asset-" plus the name. Takes in one film therefore need different names, and a test that
    // refers to "asset-take" must pass `real` as false, since an inspected file brings its own ID.
    const fs::path file = folder / (name + ".mov");
    MediaAsset asset;
    if (real) {
      // The sound is one ffmpeg expression that starts at 0, so each burst can be added with a
      // plus and a take without words is still valid. "Hello" adds
      // between(t,0.5,0.9)*0.3*sin(2*PI*440*t), a tone inside those times and zero outside. The
      // quotes in the aevalsrc argument keep its commas from being read as filter separators.
      std::string bursts = "0";
      for (const auto& [text, start, end] : words)
        bursts += fmt::format("+between(t,{},{})*0.3*sin(2*PI*440*t)", start, end);
      // Sound that isn't speech: a crowd's applause, an engine.
      for (const auto& [start, end] : noise) bursts += fmt::format("+between(t,{},{})*0.4*(random(0)*2-1)", start, end);
      auto run = subprocess::runProgram(
          {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", fmt::format("testsrc=s=320x180:r=30:d={}", seconds),
           "-f", "lavfi", "-i", fmt::format("aevalsrc='{}':s=48000:d={}", bursts, seconds), "-c:v", "mpeg4", "-c:a",
           "pcm_s16le", file.string()},
          "");
      ASSERT_EQ(run.status, 0) << run.err;
      asset = MediaInspector::inspect(file, folder / "thumbs");
    } else {
      // Describes a take with no file behind it, which spares ffmpeg in the tests that need only
      // the clip, its streams and its transcript.
      asset = MediaAsset("asset-" + name, name + ".mov", file.string(), MediaTime::fromSeconds(seconds),
                         {VideoStream(0, 1920, 1080, 30)},
                         {AudioStream(1, 1, "Stereo", 2, 48000, std::nullopt, AudioSettings())}, 1000, 0,
                         std::vector<uint8_t>{1, 2, 3});
    }
    // Each take goes at the end of the cut as it stands: takes of 4 s land at 0, 4 and 8 s, so a
    // word at 0.5 s in the third is heard at 8.5 s. The duration is that of the whole sequence, so
    // any clip that runs past the last take moves the next one later.
    const double at = store->read().sequence().duration().seconds();
    store->update(store->revision(), "take-" + name, "take", "Imported the take", [&](Project& project) {
      project.assets.push_back(asset);
      project.sequences.front().clips.push_back(Clip("clip-" + name, asset.id, name + ".mov", ClipKind::video, 0,
                                                     MediaTime::fromSeconds(at), MediaRange::fromSeconds(0, seconds),
                                                     1));
    });
    std::vector<TranscriptWord> timed;
    for (const auto& [text, start, end] : words)
      timed.push_back({"word-" + std::to_string(timed.size()), text, MediaRange::fromSeconds(start, end)});
    // The transcript is tied to the asset's first sound track, whatever ID the inspection gave it;
    // 1 stands in when there is no sound.
    const int32_t track = asset.audio.empty() ? 1 : asset.audio.front().id;
    store->cuts().saveTranscript(SourceTranscript(asset.id, track, language, "test", timed));
  }

  // Sends a single operation on the revision current at the call, so a test gets stale_revision
  // only if something commits while the edit runs. The counter is static and goes up with each
  // call, so laying captions twice is two requests and not a repeat of the first. A tool that
  // gives no answer comes back as a null value, which is why the tests check is_object.
  JSONValue edit(JSONValue op, bool validateOnly = false) {
    static int key = 0;
    JSONValue arguments{{"baseEditRevision", store->revision()},
                        {"operations", JSONValue::array({std::move(op)})},
                        {"idempotencyKey", "captions-" + std::to_string(++key)}};
    if (validateOnly) arguments["validateOnly"] = true;
    auto answer = tool->invoke("korvessan_edit", arguments);
    return answer ? answer->value : JSONValue();
  }
  // For an operation that should fail. If it goes through, the test is marked failed and a "none"
  // error comes back, so the caller's checks on code and message can still run. Other kinds of
  // exception pass through.
  KorvessanError refusal(JSONValue op) {
    try {
      edit(std::move(op));
    } catch (const KorvessanError& e) {
      return e;
    }
    ADD_FAILURE() << "not refused";
    return KorvessanError("none", "");
  }

  // The clips that show a graphic, with the graphic's name.
  std::vector<std::pair<std::string, Clip>> graphicClips() {
    // Joins each clip to its asset by ID and keeps those whose asset names a graphic, in the
    // sequence's own clip order. The clips are copies from one reading of the film, so call this
    // again after an edit.
    const Project project = store->read();
    std::vector<std::pair<std::string, Clip>> out;
    for (const Clip& clip : project.sequence().clips)
      for (const MediaAsset& asset : project.assets)
        if (clip.assetID == asset.id && asset.graphic) out.push_back({*asset.graphic, clip});
    return out;
  }

  fs::path graphics() const { return film / "Editor" / "Graphics"; }

  // Set while the fixture is being constructed, so the base class must already have its folder by
  // then; SetUp fills the resources in later. The variable lasts as long as the fixture object.
  ScopedEnv resources{"KORVESSAN_RESOURCES", (folder / "resources").string()};
  std::shared_ptr<StandInMaker> maker;
  std::unique_ptr<EditTool> tool;
  std::unique_ptr<Captioning> captions;
};

// Three lines, parted after "there." and "cut.". Speech starts at 0.5 s, so a graphic laid on
// these words starts there, and every time in its data file is the cut's time less 0.5 s.
const std::vector<std::tuple<std::string, double, double>> spoken{
    {"Hello", 0.5, 0.9},     {"there.", 0.9, 1.4}, {"this", 2.0, 2.3}, {"is", 2.3, 2.5},    {"the", 2.5, 2.7},
    {"captioned", 2.7, 3.3}, {"cut.", 3.3, 3.8},   {"Last", 6.0, 6.4}, {"words.", 6.4, 7.0}};

TEST_F(Captions, TheWordsAreLaidAsOneGraphicAboveV1AndDeliveredAsFiles) {
  wordsOnATake(spoken, 12);
  JSONValue answer = edit({{"op", "captions"}});
  ASSERT_TRUE(answer.is_object()) << json::dump(answer);
  EXPECT_EQ(maker->made, std::vector<std::string>{"captions-1"});

  const fs::path made = graphics() / "captions-1";
  // Times count from the graphic's start. The cues 2.0 and 6.0 s become 1.5 and 5.5. Each line
  // ends 0.6 s after its last word: 1.4 gives 2.0, so 1.5 here; 3.8 gives 4.4, so 3.9; and 7.0
  // gives 7.6, so 7.1, which is also the duration.
  EXPECT_EQ(readText(made / "captions.js"),
            "window.korvessanCaptions = "
            "{\"cues\":[0,1.5,5.5],\"director\":[],\"duration\":7.1,\"ends\":[1.5,3.9,7.1],\"lines\":[\"Hello "
            "there.\",\"this is the "
            "captioned cut.\",\"Last words.\"]};\n");
  EXPECT_EQ(readText(made / "index.html"), captionsPage);
  EXPECT_EQ(readText(made / "css" / "look.css"), "body { color: white; }\n");
  EXPECT_FALSE(fs::exists(made / ".hidden"));

  auto clips = graphicClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].first, "captions-1");
  // V1 is layer 0, so any higher layer is above the picture. The clip starts with the first word
  // at 0.5 s and lasts 7.1 s.
  EXPECT_GE(clips[0].second.layer, 1);
  EXPECT_NEAR(clips[0].second.start.seconds(), 0.5, 1e-9);
  EXPECT_NEAR(clips[0].second.end().seconds(), 7.6, 1e-9);

  // The laid graphic is now the cut's captions, in cut time.
  Captioning::Lines lines = captions->captionLines(std::nullopt, std::nullopt);
  EXPECT_EQ(lines.language, "en-US");
  ASSERT_EQ(lines.lines.size(), 3u);
  // It leaves the screen a moment after its last word, not at the next line.
  EXPECT_EQ(lines.lines[1], (korvessan::Captions::Line{"this is the captioned cut.", 2.0, 4.4}));

  const fs::path srt = folder / "Delivery" / "film.srt";
  fs::create_directories(srt.parent_path());
  // One call writes both the SubRip file and a WebVTT file of the same name beside it, and returns
  // the number of lines. ffprobe then prints one row for each packet, so counting newlines counts
  // the cues.
  EXPECT_EQ(captions->writeCaptionFiles(std::nullopt, std::nullopt, srt), 3);
  for (const char* file : {"film.srt", "film.vtt"}) {
    SCOPED_TRACE(file);
    auto probe = subprocess::runProgram({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-of", "csv=p=0",
                                         (srt.parent_path() / file).string()},
                                        "");
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(std::count(probe.out.begin(), probe.out.end(), '\n'), 3) << probe.out;
  }

  // Never over a file already there: the SubRip file stays as it was, and no WebVTT is written either.
  const fs::path again = folder / "Delivery" / "again.srt";
  writeText(again, "kept\n");
  std::string message;
  EXPECT_EQ(failureOf([&] { captions->writeCaptionFiles(std::nullopt, std::nullopt, again); }, &message), "file_error");
  EXPECT_NE(message.find("File exists"), std::string::npos) << message;
  EXPECT_EQ(readText(again), "kept\n");
  EXPECT_FALSE(fs::exists(folder / "Delivery" / "again.vtt"));
}

TEST_F(Captions, ValidatingMakesNothingAndSaysWhatWouldBeLaid) {
  wordsOnATake(spoken, 12, false);
  // Validation must leave no trace in three places: the maker isn't called, no folder is claimed
  // for the name, and the revision stays where it was.
  const int64_t before = store->revision();
  JSONValue answer = edit({{"op", "captions"}}, true);
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["operations"][0]["warnings"],
            JSONValue::array({"Checked without making the graphics: 1 would be laid."}))
      << json::dump(answer);
  EXPECT_TRUE(maker->made.empty());
  EXPECT_FALSE(fs::exists(graphics() / "captions-1"));
  EXPECT_EQ(store->revision(), before);
}

TEST_F(Captions, LongCaptionsAreNumberedPastTheGraphicsAlreadyThere) {
  std::vector<std::tuple<std::string, double, double>> words;
  // A line every 2 s, with longer pauses near 100 s and 200 s where the graphics part.
  for (double t = 0; t <= 250; t += 2) {
    // Words last 0.5 s and start 2 s apart, so the usual pause is 1.5 s. The shifts make two
    // longer ones of 2.5 s: from 98.5 to 101 s, and from 199.5 to 202 s.
    const double at = t < 100 ? t : t < 200 ? t + 1 : t + 2;
    if (at <= 250) words.emplace_back(fmt::format("Word{}.", words.size()), at, at + 0.5);
  }
  wordsOnATake(words, 252, false);
  // A name counts as taken for either of two reasons: a folder on disk, as for the first two, or a
  // record in the store, as for captions-3. Numbering has to look at both, and so begins at 4.
  fs::create_directories(graphics() / "captions-1");
  fs::create_directories(graphics() / "captions-2");
  Graphic kept;
  kept.name = "captions-3";
  kept.folder = (graphics() / "captions-3").string();
  store->graphics().saveGraphic(kept, "Kept a graphic");
  maker->problems = {"one", "two", "three"};

  JSONValue answer = edit({{"op", "captions"}});
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(maker->made, (std::vector<std::string>{"captions-4", "captions-5", "captions-6"}));
  std::vector<std::string> laid;
  for (const auto& [name, clip] : graphicClips()) laid.push_back(name);
  std::sort(laid.begin(), laid.end());
  EXPECT_EQ(laid, maker->made);
  // Nine problems noted; the first six reach the editor.
  EXPECT_EQ(answer["operations"][0]["warnings"],
            JSONValue::array({"captions-4: one", "captions-4: two", "captions-4: three", "captions-5: one",
                              "captions-5: two", "captions-5: three"}))
      << json::dump(answer["operations"][0]);
}

TEST_F(Captions, AnotherCommitBetweenTwoGraphicsStopsTheBatch) {
  std::vector<std::tuple<std::string, double, double>> words;
  for (int i = 0; i < 80; ++i) words.emplace_back("Word" + std::to_string(i) + ".", i * 2.0, i * 2.0 + 0.5);
  wordsOnATake(words, 162, false);
  // The other writer commits on the revision of that moment, so its own change goes in and it is
  // the batch that is out of date when it comes to go on.
  maker->afterMake = [&](ProjectStore& other) {
    maker->afterMake = nullptr;
    other.update(other.revision(), "other", "other", "Another writer",
                 [](Project& project) { project.sequences.front().mixGainDB = -1; });
  };
  std::string message;
  EXPECT_EQ(failureOf([&] { edit({{"op", "captions"}}); }, &message), "stale_revision");
  EXPECT_EQ(message,
            "The film changed while Korvessan made the graphics. Read korvessan_timeline again and send the batch "
            "again.");
  EXPECT_EQ(maker->made, std::vector<std::string>{"captions-1"});
  // The first graphic was committed on its own before the batch stopped, and it stays: its record
  // and asset are kept, while no clip of it reaches the cut.
  std::optional<Graphic> first = store->graphics().graphic("captions-1");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->assetID);
  EXPECT_TRUE(graphicClips().empty());
}

TEST_F(Captions, ADirectorsRewordingStaysWhenTheCaptionsAreLaidAgain) {
  wordsOnATake(spoken, 12, false);
  ASSERT_TRUE(edit({{"op", "captions"}}).is_object());
  std::optional<Graphic> first = store->graphics().graphic("captions-1");
  ASSERT_TRUE(first);
  // A rewording replaces the whole "lines" text, one row for each caption, so the row count has to
  // match. Only the second row differs from what was made.
  store->graphics().setDirectorWords(
      "captions-1", {{"lines", "Hello there.\nThis is the director\u2019s cut.\nLast words."}}, std::nullopt);

  // The range touches only the middle line, which runs from 2.0 to 4.4 s, yet the whole graphic is
  // made again with all three lines. "director":[1] is the zero-based index of the reworded line,
  // and the new clip takes the old one's place instead of lying over it.
  JSONValue answer = edit({{"op", "captions"}, {"range", {{"start", 2.2}, {"end", 2.6}}}});
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(maker->made, (std::vector<std::string>{"captions-1", "captions-2"}));
  EXPECT_EQ(readText(graphics() / "captions-2" / "captions.js"),
            "window.korvessanCaptions = {\"cues\":[0,1.5,5.5],\"director\":[1],\"duration\":7.1,\"ends\":[1.5,3.9,"
            "7.1],\"lines\":[\"Hello "
            "there.\",\"This is the director\u2019s cut.\",\"Last words.\"]};\n");
  auto clips = graphicClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].first, "captions-2");

  // A stretch with no word and no graphic in it.
  KorvessanError none = refusal({{"op", "captions"}, {"range", {{"start", 9}, {"end", 11}}}});
  EXPECT_EQ(none.code(), "no_words");
  EXPECT_EQ(none.message(), "There are no words to caption there: the takes in the cut have no transcript yet.");
}

TEST_F(Captions, CreditsRollAtThePictureEndForTheirLength) {
  wordsOnATake(spoken, 12, false);
  // Music runs on past the picture.
  store->update(store->revision(), "music", "music", "Music", [&](Project& project) {
    project.sequences.front().clips.push_back(Clip("clip-music", "asset-take", "music", ClipKind::audio, 2,
                                                   MediaTime::fromSeconds(0), MediaRange::fromSeconds(0, 12), 1));
    // Moves the 12 s of music to start at 5 s, so it ends at 17 s. The credits must still start at
    // 12 s, where the picture ends.
    project.sequences.front().clips.back().start = MediaTime::fromSeconds(5);
  });
  std::string written = "\n Directed by A. Director\n";
  for (int i = 1; i < 12; ++i) written += "Crew " + std::to_string(i) + "\n\n";
  store->directing().saveCredits(written);
  JSONValue answer = edit({{"op", "credits"}});
  ASSERT_TRUE(answer.is_object()) << json::dump(answer);
  // The blank space around the written credits is trimmed and the blank rows between the names are
  // kept. The doubled backslashes are meant: the data file holds JSON, where a newline is written
  // as a backslash and an n.
  std::string text = "Directed by A. Director";
  for (int i = 1; i < 12; ++i) text += "\\nCrew " + std::to_string(i) + (i < 11 ? "\\n" : "");
  EXPECT_EQ(readText(graphics() / "credits-1" / "credits.js"),
            "window.korvessanCredits = {\"duration\":14,\"text\":\"" + text + "\"};\n");
  auto clips = graphicClips();
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].first, "credits-1");
  EXPECT_NEAR(clips[0].second.start.seconds(), 12, 1e-9);
  // The clip ends at 12 + 14 s, so it plays the full duration given in the data file.
  EXPECT_NEAR(clips[0].second.end().seconds(), 26, 1e-9);

  JSONValue checked = edit({{"op", "credits"}, {"seconds", 9}}, true);
  EXPECT_EQ(checked["operations"][0]["warnings"], JSONValue::array({"Checked without making the credits graphic."}));
  EXPECT_FALSE(fs::exists(graphics() / "credits-2"));
}

// A caption graphic of four lines laid at 10 s at double speed, with its
// asset and data file; the director changed the third line.
void layFourLines(ProjectStore& store, const std::optional<std::string>& data) {
  Graphic g;
  g.name = "captions-1";
  g.folder = (store.url() / "Editor" / "Graphics" / "captions-1").string();
  g.duration = 9;
  g.words.push_back({"lines", "Lines", "One\nTwo\n Three \n\nFour", std::nullopt});
  g.directorWords = {{"lines", "One\nTwo\nThree again\nFour"}};
  g.assetID = "asset-g1";
  store.graphics().saveGraphic(g, "A graphic");
  if (data) writeText(store.url() / "Editor" / "Graphics" / "captions-1" / "captions.js", *data);
  store.update(store.revision(), "laid", "laid", "Laid", [&](Project& project) {
    MediaAsset movie("asset-g1", "captions-1", "/nowhere/captions-1.mov", MediaTime::fromSeconds(9), {}, {}, 1, 0,
                     std::nullopt);
    movie.graphic = "captions-1";
    project.assets.push_back(movie);
    Clip clip("clip-g1", "asset-g1", "captions-1", ClipKind::video, 1, MediaTime::fromSeconds(10),
              MediaRange::fromSeconds(0, 6), 2);
    project.sequences.front().clips.push_back(clip);
  });
}

TEST_F(Captions, LaidLinesFallInCutTimeWithTheDirectorsMarked) {
  // A cue falls at 10 s plus half its own time: 0, 2, 4 and 5.95 give 10, 11, 12 and 12.975. There
  // are no "ends" in this data, so each line lasts until the next cue, and the third ends at
  // 12.975 even though the fourth is dropped. "Two" is the director's by the list in the data,
  // "Three again" because its text was changed.
  layFourLines(*store, "window.korvessanCaptions = {\"cues\": [0, 2, 4, 5.95], \"director\": [1], \"duration\": 9};\n");
  const Project project = store->read();
  auto laid = captions->laidCaptions(project, project.sequence());
  ASSERT_EQ(laid.size(), 1u);
  EXPECT_EQ(laid[0].clip.id, "clip-g1");
  std::vector<std::tuple<std::string, double, double, bool>> got;
  for (const auto& l : laid[0].lines) got.emplace_back(l.line.text, l.line.start, l.line.end, l.directors);
  // The fourth line maps to the clip's last 0.025 s and is dropped.
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, double, double, bool>>{
                     {"One", 10, 11, false}, {"Two", 11, 12, true}, {"Three again", 12, 12.975, true}}));

  // Without its data file the graphic's own duration shares the lines out and
  // only the changed text is the director's.
  fs::remove(graphics() / "captions-1" / "captions.js");
  // "Two" was marked only by the list in the data file, so with the file gone it no longer counts
  // as the director's. "Three again" still does, since the record holds both wordings.
  laid = captions->laidCaptions(project, project.sequence());
  ASSERT_EQ(laid.size(), 1u);
  ASSERT_EQ(laid[0].lines.size(), 3u);
  EXPECT_FALSE(laid[0].lines[1].directors);
  EXPECT_TRUE(laid[0].lines[2].directors);
  EXPECT_EQ(laid[0].lines[0].line.start, 10);
}

TEST_F(Captions, TheLanguageIsThatOfMostTakesAndATieGoesToTheFirstCode) {
  wordsOnATake({{"Hola.", 0.5, 1}}, 4, false, "es-ES", "a");
  wordsOnATake({{"Hello.", 0.5, 1}}, 4, false, "en-US", "b");
  // One take in each language is a tie. "en-US" sorts before "es-ES" and wins, though the Spanish
  // take comes first in the cut; the third take then makes it two to one for Spanish.
  EXPECT_EQ(captions->captionLines(std::nullopt, std::nullopt).language, "en-US");
  wordsOnATake({{"Otra.", 0.5, 1}}, 4, false, "es-ES", "c");
  Captioning::Lines lines = captions->captionLines(std::nullopt, std::nullopt);
  EXPECT_EQ(lines.language, "es-ES");
  ASSERT_EQ(lines.lines.size(), 3u);
  EXPECT_EQ(lines.lines[2].text, "Otra.");
  EXPECT_NEAR(lines.lines[2].start, 8.5, 1e-9);
}

TEST_F(Captions, WordLinesStopAtThePictureEndAndNoWordsWriteNoFile) {
  const fs::path srt = folder / "none.srt";
  std::string message;
  // The refusal comes before any file is opened, so a failed call leaves no empty caption file
  // behind.
  EXPECT_EQ(failureOf([&] { captions->writeCaptionFiles(std::nullopt, std::nullopt, srt); }, &message), "no_words");
  EXPECT_EQ(message, "There are no words to caption: the takes in the cut have no transcript yet.");
  EXPECT_FALSE(fs::exists(srt));

  // Music and a graphic run on past the picture; neither is picture.
  wordsOnATake({{"Early", 1, 1.5}, {"words.", 1.5, 2}, {"Late.", 5.2, 5.8}}, 6, false);
  store->update(store->revision(), "after", "after", "After", [&](Project& project) {
    MediaAsset title("asset-title", "title", "/nowhere/title.mov", MediaTime::fromSeconds(5), {}, {}, 1, 0,
                     std::nullopt);
    title.graphic = "title";
    project.assets.push_back(title);
    auto& clips = project.sequences.front().clips;
    // The title runs from 4 to 9 s, and the music, 6 s of sound at half speed, from 0 to 12 s. The
    // picture still ends at 6 s with the take. The music clip plays the take's own asset,
    // transcript included, yet adds no lines.
    clips.push_back(Clip("clip-title", "asset-title", "title", ClipKind::video, 1, MediaTime::fromSeconds(4),
                         MediaRange::fromSeconds(0, 5), 1));
    clips.push_back(Clip("clip-music", "asset-take", "music", ClipKind::audio, 2, MediaTime::fromSeconds(0),
                         MediaRange::fromSeconds(0, 6), 0.5));
  });
  const Project project = store->read();
  EXPECT_EQ(Captioning::pictureEnd(project, project.sequence()), 6);
  std::vector<korvessan::Captions::Line> lines = captions->captionLines(std::nullopt, std::nullopt).lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].text, "Early words.");
  // The last word ends at 5.8 s and would stay up until 6.4 s, but no line built from the words
  // outlasts the picture, so it is cut at 6.
  EXPECT_EQ(lines[1], (korvessan::Captions::Line{"Late.", 5.2, 6}));
}

// A freeze inside "and" hears it in two pieces; it is captioned once, in
// the caption where most of it is heard, in the files and the laid graphic.
TEST_F(Captions, AWordAnEditSplitsIsInOneCaption) {
  wordsOnATake({{"Cats", 3.6, 3.9}, {"and", 4.20, 4.54}, {"dogs.", 4.6, 5.0}}, 8, false);
  // Splits the take at 4.5 s and holds one frame there for 1 s, so the rest starts at 5.5 s. "and"
  // runs from 4.20 to 4.54 s: 0.30 s is heard before the freeze and 0.04 s after it, so it belongs
  // with "Cats".
  store->update(store->revision(), "freeze", "freeze", "Froze a frame", [&](Project& project) {
    auto& clips = project.sequences.front().clips;
    // Copied before the first clip is shortened, so the second half keeps every setting that isn't
    // changed below.
    Clip after = clips.front();
    clips.front().sourceRange = MediaRange::fromSeconds(0, 4.5);
    Clip held("clip-held", "asset-take", "take.mov", ClipKind::video, 0, MediaTime::fromSeconds(4.5),
              MediaRange::fromSeconds(4.5, 4.5 + 1.0 / 30), 1);
    held.hold = MediaTime::fromSeconds(1);
    after.id = "clip-after";
    after.start = MediaTime::fromSeconds(5.5);
    after.sourceRange = MediaRange::fromSeconds(4.5, 8);
    clips.push_back(held);
    clips.push_back(after);
  });
  std::vector<std::string> texts;
  for (const auto& line : captions->captionLines(std::nullopt, std::nullopt).lines) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Cats and", "dogs."}));

  JSONValue answer = edit({{"op", "captions"}});
  ASSERT_TRUE(answer.is_object()) << json::dump(answer);
  const std::optional<JSONValue> data = Captioning::captionsData(graphics() / "captions-1" / "captions.js");
  ASSERT_TRUE(data);
  EXPECT_EQ((*data)["lines"], (JSONValue{"Cats and", "dogs."}));
}

TEST_F(Captions, AStyleGraphicIsTheTemplateOnlyWhenItsPageReadsTheData) {
  wordsOnATake(spoken, 12, false);
  // The film's style names its captions graphic.
  const fs::path styles = folder / "Styles";
  writeText(styles / "Ours" / "style.json", R"({"name": "Ours", "graphics": {"captions": "subtitles"}})");
  Brief brief = store->brief().brief();
  brief.style = "Ours";
  // Saving the brief with a style named gives the film a style of its own. From here on the test
  // changes the film's Style folder, not the one under Styles.
  store->brief().saveBrief(brief, styles);
  const fs::path style = film / "Style";
  ASSERT_TRUE(store->brief().style());
  // The style's page doesn't mention captions.js and so could show no words; the resource folder's
  // captions-style is used instead.
  writeText(style / "graphics" / "subtitles" / "index.html", "<p>no data here</p>\n");
  ASSERT_TRUE(edit({{"op", "captions"}}).is_object());
  EXPECT_EQ(readText(graphics() / "captions-1" / "index.html"), captionsPage);

  writeText(style / "graphics" / "subtitles" / "index.html", "<script src=\"captions.js\"></script>\n");
  // A name that climbs out of the style's folder is no template, even where a page that reads the data waits.
  writeText(film / "Outside" / "index.html", "<script src=\"captions.js\"></script><!-- outside -->\n");
  writeText(style / "style.json", R"({"name": "Ours", "graphics": {"captions": "../Outside"}})");
  ASSERT_TRUE(edit({{"op", "captions"}}).is_object());
  EXPECT_EQ(readText(graphics() / "captions-2" / "index.html"), captionsPage);
  writeText(style / "style.json", R"({"name": "Ours", "graphics": {"captions": "subtitles"}})");
  ASSERT_TRUE(edit({{"op", "captions"}}).is_object());
  EXPECT_EQ(readText(graphics() / "captions-3" / "index.html"), "<script src=\"captions.js\"></script>\n");
  // The style's graphic is taken as it is, with nothing of the default template mixed in, so the
  // default's css folder is missing here.
  EXPECT_FALSE(fs::exists(graphics() / "captions-3" / "css"));
}

TEST_F(Captions, AGraphicTheMakerCouldNotRenderFailsTheBatch) {
  wordsOnATake(spoken, 12, false);
  maker->withoutAsset = true;
  KorvessanError e = refusal({{"op", "captions"}});
  EXPECT_EQ(e.code(), "graphic_failed");
  EXPECT_EQ(e.message(), "Korvessan couldn\u2019t render captions-1.");
  EXPECT_TRUE(graphicClips().empty());
}

TEST_F(Captions, CaptionsAndCreditsInOneBatchAreBothLaid) {
  wordsOnATake(spoken, 12, false);
  store->directing().saveCredits("Directed by A. Director");
  // Both operations share this one base revision, though making each graphic commits and moves the
  // film on. The batch has to allow for its own commits and still stop on anyone else's. The tool
  // is called directly because edit() sends one operation at a time.
  const int64_t base = store->revision();
  auto answer = tool->invoke("korvessan_edit",
                             JSONValue{{"baseEditRevision", base},
                                       {"operations", JSONValue::array({{{"op", "captions"}}, {{"op", "credits"}}})},
                                       {"idempotencyKey", "both"}});
  ASSERT_TRUE(answer);
  EXPECT_EQ(maker->made, (std::vector<std::string>{"captions-1", "credits-1"}));
  std::vector<std::string> laid;
  for (const auto& [name, clip] : graphicClips()) laid.push_back(name);
  std::sort(laid.begin(), laid.end());
  EXPECT_EQ(laid, (std::vector<std::string>{"captions-1", "credits-1"}));
  // Two graphics, each its own commit, then the batch.
  EXPECT_EQ(store->revision(), base + 3);
}

// Cue times as ffprobe reads a caption file back: (start, end) in seconds.
std::vector<std::pair<double, double>> cuesRead(const fs::path& file) {
  // Each row is a start and a length, such as "1.000000,1.700000", which becomes the pair 1.0 and
  // 2.7. Rows without a comma are skipped.
  auto probe = subprocess::runProgram(
      {"ffprobe", "-v", "error", "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", file.string()},
      "");
  EXPECT_EQ(probe.status, 0) << probe.err;
  std::vector<std::pair<double, double>> out;
  std::istringstream lines(probe.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t comma = line.find(',');
    if (comma == std::string::npos) continue;
    const double start = std::stod(line.substr(0, comma));
    out.emplace_back(start, start + std::stod(line.substr(comma + 1)));
  }
  return out;
}

// A caption leaves the screen a moment after its last word, never holding
// over a silence or a sound that isn't speech until the next line, in the
// lines built from the words, in the graphic laid and read back, and in the
// SubRip and WebVTT files delivered; a line whose words run on into the next
// still ends where the next starts.
TEST_F(Captions, ACaptionLeavesWithItsWordsAndNotAtTheNextLine) {
  using Words = std::vector<std::tuple<std::string, double, double>>;
  using Cues = std::vector<std::pair<double, double>>;
  // A line normally ends 0.6 s after its last word: "loft." ends at 2.1 and leaves at 2.7. It
  // gives way to the next line, so "Quick." would leave at 1.5 but goes at 1.2. A very short line
  // is held longer: "Hi." would leave at 1.2 after 0.7 s on screen, and stays until 1.3.
  const struct {
    const char* name;
    Words words;
    std::vector<std::pair<double, double>> noise;
    double seconds;
    Cues cues;  // in the take's time
  } takes[] = {
      {"a long silence between two lines",
       {{"the", 1.0, 1.3}, {"mill", 1.3, 1.6}, {"loft.", 1.6, 2.1}, {"Next", 30.0, 30.4}, {"morning.", 30.4, 31.0}},
       {},
       33,
       {{1.0, 2.7}, {30.0, 31.6}}},
      {"applause and an engine between the lines",
       {{"them", 2.0, 2.4}, {"allowed.", 2.4, 3.0}, {"And", 22.0, 22.3}, {"then?", 22.3, 22.8}},
       {{4, 20}, {24, 30}},
       32,
       {{2.0, 3.6}, {22.0, 23.4}}},
      {"words that run on into the next line",
       {{"Quick.", 0.5, 0.9}, {"Then", 1.2, 1.5}, {"more.", 1.5, 1.9}},
       {},
       4,
       {{0.5, 1.2}, {1.2, 2.5}}},
      {"one short word, held to be read",
       {{"Hi.", 0.5, 0.6}, {"Bye.", 5.0, 5.3}},
       {{1.5, 4.5}},
       7,
       {{0.5, 1.3}, {5.0, 5.9}}},
  };
  int n = 0;
  for (const auto& take : takes) {
    SCOPED_TRACE(take.name);
    // The captions laid for the takes before are lifted, so the cut's lines
    // are built from the words again first.
    store->update(store->revision(), "lift-" + std::to_string(n), "lift", "Lifted the captions", [](Project& project) {
      // Takes are on layer 0 and stay, so the cut grows with each round: the four takes start at
      // 0, 33, 65 and 69 s. With a graphic still laid, the lines would be read back from it and
      // not built from the words.
      std::erase_if(project.sequences.front().clips, [](const Clip& clip) { return clip.layer >= 1; });
    });
    // Must be read after the lift and before the take is added, because it is where wordsOnATake
    // will put the take.
    const double at = store->read().sequence().duration().seconds();
    wordsOnATake(take.words, take.seconds, true, "en-US", "take" + std::to_string(++n), take.noise);
    // The lines of this take, moved back into its own time.
    auto own = [&](const std::vector<std::pair<double, double>>& all) {
      // Keeps the cues that start inside this take and drops those of the takes before it. The
      // small margin lets in a first cue that rounding has put just under the take's start.
      Cues out;
      for (const auto& [start, end] : all)
        if (start >= at - 1e-6 && start < at + take.seconds) out.emplace_back(start - at, end - at);
      return out;
    };
    auto plain = [](const std::vector<korvessan::Captions::Line>& lines) {
      std::vector<std::pair<double, double>> out;
      for (const auto& l : lines) out.emplace_back(l.start, l.end);
      return out;
    };
    // The size check is fatal, which leaves this lambda before the loop can index past the shorter
    // list; the outputs after it are still checked.
    auto expectCues = [&](const Cues& got, const char* output) {
      SCOPED_TRACE(output);
      ASSERT_EQ(got.size(), take.cues.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // Caption files hold whole milliseconds, so a time read back can differ by rounding. The
        // margin is a little over one millisecond and far below a frame.
        EXPECT_NEAR(got[i].first, take.cues[i].first, 0.0015) << "cue " << i;
        EXPECT_NEAR(got[i].second, take.cues[i].second, 0.0015) << "cue " << i;
      }
    };
    expectCues(own(plain(captions->captionLines(std::nullopt, std::nullopt).lines)), "the words' lines");

    ASSERT_TRUE(edit({{"op", "captions"}}).is_object());
    // The same call as before the edit, now answered from the laid graphic, so the two sources of
    // lines are held to the same times.
    expectCues(own(plain(captions->captionLines(std::nullopt, std::nullopt).lines)), "the laid graphic's lines");
    // A new name for each take, because the caption files aren't written over ones already there.
    const fs::path srt = folder / "Delivery" / ("take" + std::to_string(n) + ".srt");
    fs::create_directories(srt.parent_path());
    captions->writeCaptionFiles(std::nullopt, std::nullopt, srt);
    expectCues(own(cuesRead(srt)), "the SubRip file");
    // A copy, since replace_extension changes the path it is called on.
    fs::path vtt = srt;
    expectCues(own(cuesRead(vtt.replace_extension("vtt"))), "the WebVTT file");
  }
}

}  // namespace
}  // namespace korvessan::testing
