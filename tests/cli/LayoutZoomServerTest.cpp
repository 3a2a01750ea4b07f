// Layouts, punch-ins and screen zooms through the MCP SDK's own client
// against `korvessan mcp`, on takes ffmpeg makes here: a webcam take with a
// face and a 1440×900 screen recording with words on it and a busy corner,
// both carrying the same sound so korvessan_sync_takes puts them together.

#include "SdkCalls.hpp"
#include "Subprocess.hpp"

#include "../support/TestFolder.hpp"
#include "core/edit/EditWork.hpp"
#include "core/model/Project.hpp"
#include "core/store/ProjectStore.hpp"

#include <gtest/gtest.h>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;
using sdk::call;

// The flags put in front keep ffmpeg from reading stdin, limit its output to errors and let it
// overwrite. The ASSERT returns only from this helper, so after a failed run the caller goes on
// with the test already marked failed.
void ffmpeg(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
  auto done = subprocess::runProgram(argv, "");
  ASSERT_EQ(done.status, 0) << done.err;
}

// The folder has to stay the first member: members are built in the order they are declared, and
// the environment values and paths below are all made from it. The variables are in place before
// the constructor's body makes the film.
struct RecordedFilm {
  TestFolder folder;
  ScopedEnv caches{"KORVESSAN_CACHE_DIR", (folder / "caches").string()};
  ScopedEnv library{"KORVESSAN_LIBRARY_PATH", (folder / "projects.sqlite").string()};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "logs").string()};
  fs::path film = folder / "Demo.korvessan";
  fs::path sound = folder / "Room.wav", webcam = folder / "Webcam.mov", screen = folder / "Screen Recording 1.mov";
  std::string astronaut = std::string(KORVESSAN_SOURCE_DIR) + "/tests/media/fixtures/astronaut.jpg";
  std::string font = "fontfile=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf:";

  // The sound comes first because both videos take their audio from it. Each skips its first 2 s
  // and keeps 20 s, so second 0 of either video carries second 2 of the WAV and the two line up
  // with no offset between them.
  RecordedFilm() {
    // The three sines run at unrelated rates, so the loudness never settles into a short loop that
    // could match at several offsets. Their product stays within ±1, which keeps the volume
    // between 0.1 and 1. The fixed seed gives the same noise on every run.
    ffmpeg({"-f", "lavfi", "-i", "anoisesrc=color=white:amplitude=0.5:seed=11:r=48000:d=30", "-af",
            "volume=eval=frame:volume='0.55+0.45*sin(2*PI*0.37*t)*sin(2*PI*1.13*t+1)*sin(2*PI*2.71*t+2)'", "-c:a",
            "pcm_s16le", sound.string()});
    // The photo is centred across the frame, (1280 − 400) / 2 = 440, and sits a little above the
    // middle. It loops without end, so shortest=1 is what ends the overlay with the 20 s
    // background.
    ffmpeg({"-f", "lavfi", "-i", "color=c=0x505050:s=1280x720:r=30:d=20", "-i", astronaut, "-ss", "2", "-t", "20", "-i",
            sound.string(), "-filter_complex",
            // The photo scaled once and held for every frame.
            "[1]scale=400:400,loop=loop=-1:size=1[a];[0][a]overlay=x=440:y=120:shortest=1[v]", "-map", "[v]", "-map",
            "2:a", "-t", "20", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
            "128k", webcam.string()});
    // "Open Settings" all along; a small box stepping sideways at the top left from 10 to 15 s.
    ffmpeg({"-f", "lavfi", "-i", "color=c=white:s=1440x900:r=30:d=20", "-ss", "2", "-t", "20", "-i", sound.string(),
            "-f", "lavfi", "-i", "color=c=black:s=120x80:r=30:d=20", "-filter_complex",
            // The words drawn on the first frame, which is held for all of them.
            "[0]trim=end_frame=1,drawtext=" + font +
                "text='Open Settings':fontsize=72:fontcolor=black:x=820:y=700,loop=loop=599:size=1[t];"
                "[t][2]overlay=x='200+30*mod(floor(t*3),3)':y=150:enable='between(t,10,15)'[v]",
            "-map", "[v]", "-map", "1:a", "-t", "20", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-b:a", "128k", screen.string()});
    ProjectStore::create(film, "Demo");
  }

  Project read() { return ProjectStore::openReadOnly(film)->read(); }
};

// Looks in the first sequence only. The pointer leads into the project passed in, so that project
// must outlive it; null means no clip has the id.
const Clip* clipOf(const Project& p, const std::string& id) {
  for (const Clip& c : p.sequences.front().clips)
    if (c.id == id) return &c;
  return nullptr;
}

// Keeps the order of the effects. A clip with no effects list gives an empty vector, the same as
// one whose list is empty.
std::vector<std::string> names(const Clip& c) {
  std::vector<std::string> out;
  if (c.effects)
    for (const ClipEffect& e : *c.effects) out.push_back(e.name);
  return out;
}

TEST(LayoutZoomServer, PunchInLayoutAndZoomsOnRecordedTakes) {
  ASSERT_TRUE(fs::exists(std::string(KORVESSAN_SOURCE_DIR) + "/tests/js/node_modules/@modelcontextprotocol/sdk"))
      << "run scripts/install-deps";
  RecordedFilm film;
  // Answers are numbered from 0, so {{3.id}} is the job that korvessan_sync_takes started. Waiting
  // on it before asking for the dailies matters, as the sync groups checked below come from that
  // job.
  JSONValue imported = sdk::callTools(
      film.folder.path(), film.film,
      JSONValue::array({call("korvessan_import", {{"path", film.sound.string()}}),
                        call("korvessan_import", {{"path", film.webcam.string()}}),
                        call("korvessan_import", {{"path", film.screen.string()}}), call("korvessan_sync_takes"),
                        call("korvessan_job", {{"jobID", "{{3.id}}"}, {"wait", 240}}), call("korvessan_dailies")}));
  ASSERT_EQ(imported.size(), 6u);
  for (const JSONValue& answer : imported) ASSERT_FALSE(answer["isError"]) << answer.dump();
  const std::string webcam = imported[1]["value"]["asset"]["id"], screen = imported[2]["value"]["asset"]["id"];
  ASSERT_EQ(imported[4]["value"]["status"], "completed") << imported[4].dump();
  const JSONValue groups = imported[5]["value"]["dailies"]["syncGroups"];
  ASSERT_EQ(groups.size(), 1u) << groups.dump();
  EXPECT_EQ(groups[0]["takes"].size(), 3u) << groups.dump();

  // Four pieces of the webcam take cut end to end on V1, then a long one.
  {
    // The inner block closes this store before the second batch of calls edits the same film.
    ProjectStore store(film.film);
    store.update(store.revision(), "cut", "cut", "Cut the talk", [&](Project& project) {
      auto& clips = project.sequences.front().clips;
      // Piece i starts at 2i s and plays the take from 1 + 2i s: piece 1 sits at 2 s and plays 3
      // to 5 s. With the long clip at 8 s playing from 9 s, film time t shows take time t + 1
      // throughout, and the times checked below rest on that.
      for (int i = 0; i < 4; ++i)
        clips.push_back(Clip("clip-talk" + std::to_string(i), webcam, "Webcam", ClipKind::video, 0,
                             MediaTime::fromSeconds(2 * i), MediaRange::fromSeconds(1 + 2 * i, 3 + 2 * i), 1));
      clips.push_back(Clip("clip-long", webcam, "Webcam", ClipKind::video, 0, MediaTime::fromSeconds(8),
                           MediaRange::fromSeconds(9, 17), 1));
    });
  }

  // `base` is the number of an earlier answer in the same batch, whose editRevision this edit
  // builds on. Each edit therefore has to name the last one that succeeded.
  auto edit = [](const std::string& base, JSONValue op) {
    return call("korvessan_edit", {{"baseEditRevision", "{{" + base + ".editRevision}}"},
                                   {"operations", JSONValue::array({std::move(op)})}});
  };
  auto range = [](double start, double end) { return JSONValue{{"start", start}, {"end", end}}; };
  // The order matters: the layout puts the screen recording over 8 to 16 s, and the zooms after it
  // need that clip. Call 5 is refused and makes no revision, so call 6 builds on answer 4 as well.
  JSONValue answers = sdk::callTools(
      film.folder.path(), film.film,
      JSONValue::array({
          call("korvessan_timeline"),
          edit("0", {{"op", "punchIn"}, {"range", range(0, 8)}}),
          edit("1", {{"op", "layout"}, {"layout", {{"kind", "screenAndYou"}}}, {"range", range(8, 16)}}),
          edit("2", {{"op", "zoomTo"}, {"range", range(8.5, 10.5)}, {"focus", {{"x", 0.3}, {"y", 0.3}}}}),
          edit("3", {{"op", "zoomTo"}, {"range", range(14, 16)}, {"focus", {{"text", "Settings"}}}}),
          edit("4", {{"op", "zoomTo"}, {"range", range(9, 11)}, {"focus", {{"text", "Nowhere"}}}}),
          edit("4", {{"op", "autoZoom"}, {"range", range(8, 14)}}),
          edit("6", {{"op", "layout"}, {"layout", "Showing"}, {"range", range(8, 16)}}),
      }));
  ASSERT_EQ(answers.size(), 8u);
  // Calls 5 and 7 are left out because they are meant to be refused; their messages are checked
  // further down.
  for (size_t i : {1, 2, 3, 4, 6}) {
    SCOPED_TRACE(i);
    ASSERT_EQ(answers[i]["isError"], false) << answers[i].dump();
    EXPECT_EQ(answers[i].dump().find("not_available"), std::string::npos);
  }
  auto says = [&](size_t i, const std::string& text) {
    EXPECT_NE(answers[i].dump().find(text), std::string::npos) << answers[i].dump();
  };
  says(1, "Punched in on the cuts 00:00:00–00:08:00: 1×, 1.15×");
  says(2, "Layout: Screen and you · bottom right, 00:08:00–00:16:00");
  // The last pair of digits counts frames, not hundredths: 8.5 s at 30 frames a second is
  // 00:08:15.
  says(3, "Zoomed 2× on screen 00:08:15–00:10:15");
  // The factor is left open here, since it depends on the words found; the keyframes checked at
  // the end put a floor under it.
  says(4, "× on screen 00:14:00–00:16:00");
  EXPECT_EQ(answers[5]["isError"], true);
  EXPECT_EQ(answers[5]["value"]["code"], "bad_argument") << answers[5].dump();
  EXPECT_EQ(answers[5]["value"]["message"],
            "“Nowhere” isn’t on screen at 9.0 s. Give focus {x, y}, or other words that are.");
  // The box moves from 10 to 15 s of the recording, which is 9 to 14 s of the film, so the range
  // asked for holds that one burst of movement.
  says(6, "Zoomed to 1 moment on screen 00:08:00–00:14:00");
  // A style without named layouts has none to find.
  EXPECT_EQ(answers[7]["value"]["message"],
            "This film’s style has no layouts by name. Give one: {kind, corner?, size?, shape?, screen?}.")
      << answers[7].dump();

  // Read back from the film on disk, so what follows checks what was saved and not only what the
  // answers said.
  Project after = film.read();
  std::vector<double> scales;
  for (int i = 0; i < 4; ++i) scales.push_back(EditWork::scaleOf(*clipOf(after, "clip-talk" + std::to_string(i))));
  // The first piece keeps its size and every second one is enlarged, so the picture changes size
  // at each cut.
  EXPECT_EQ(scales, (std::vector<double>{1, 1.15, 1, 1.15}));

  const Clip* screenClip = nullptr;
  const Clip* cameraClip = nullptr;
  // The talk pieces carry no layout and are passed over. Any role other than screen counts as the
  // camera, and the pointers lead into `after`.
  for (const Clip& c : after.sequences.front().clips) {
    if (!c.layout) continue;
    (c.layout->role == ClipLayout::Role::screen ? screenClip : cameraClip) = &c;
  }
  ASSERT_TRUE(screenClip && cameraClip);
  EXPECT_EQ(screenClip->assetID, screen);
  EXPECT_EQ(screenClip->layer, 1);
  EXPECT_EQ(cameraClip->assetID, webcam);
  // One layer above the screen recording, so the camera's card is drawn over it.
  EXPECT_EQ(cameraClip->layer, 2);
  EXPECT_EQ(names(*cameraClip), (std::vector<std::string>{"transform", "card"}));
  // The card is the last effect, as the names just checked show, so back() is the card and not the
  // transform.
  const ClipEffect& card = cameraClip->effects->back();
  EXPECT_EQ(card.params.at("radius"), 0.5);
  EXPECT_EQ(card.params.at("edge"), 0.35);
  EXPECT_EQ(card.params.at("shadow"), 0.6);
  // The camera shows the face the analysis found, in sync with the story.
  EXPECT_NEAR(cameraClip->sourceRange.start.seconds(), 9, 0.04);
  // The tolerance of 0.04 s is just over one frame at 30 frames a second (0.033 s), which leaves
  // room for rounding to a frame.
  EXPECT_NEAR(cameraClip->start.seconds(), 8, 0.04);
  EXPECT_NEAR(screenClip->end().seconds(), 16, 0.04);

  // The zooms key the screen clip's transform, which was not there before.
  ASSERT_EQ(names(*screenClip), (std::vector<std::string>{"transform"}));
  const ClipEffect& zoom = screenClip->effects->front();
  // Stops the test here if there are no scale keys, since the loop below reads them without
  // checking again.
  ASSERT_TRUE(zoom.keys && zoom.keys->count("scale"));
  double highest = 0;
  bool keyedAtText = false;
  for (const Keyframe& k : zoom.keys->at("scale")) {
    highest = std::max(highest, k.v);
    // The zoom on “Settings” covers 14 to 16 s of the film, which is 15 to 17 s of the recording.
    // A key above 1.3 inside that window shows the zoom landed there, and not only at the earlier
    // point or the moving box.
    if (k.t > 15 && k.t < 17 && k.v > 1.3) keyedAtText = true;
  }
  EXPECT_GE(highest, 1.4);
  EXPECT_TRUE(keyedAtText);
}

}  // namespace
}  // namespace korvessan::testing
