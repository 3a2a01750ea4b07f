#include "FilmFixture.hpp"

#include "core/store/CutStore.hpp"
#include "media/render/RenderWorker.hpp"
#include "tools/catalog/ToolCatalog.hpp"
#include "tools/runtime/WordEdges.hpp"

#include <tuple>

namespace korvessan::testing {
namespace {

using CoreToolsTest = FilmFixture;

JSONValue call(ToolRuntime& runtime, const std::string& tool, JSONValue arguments = JSONValue::object()) {
  return runtime.invoke(tool, arguments).value;
}

TEST(ToolSummary, FirstSentenceHeldTo200Characters) {
  EXPECT_EQ(ToolRuntime::toolSummary("No full stop here"), "No full stop here");
  EXPECT_EQ(ToolRuntime::toolSummary("Reads the cut. Then more."), "Reads the cut.");
  std::string exactly(199, 'a');  // with its full stop, 200
  EXPECT_EQ(ToolRuntime::toolSummary(exactly + ". More"), exactly + ".");
  std::string longer;  // 200 two-byte characters, 201 with the stop: cut to 199 and "…"
  for (int i = 0; i < 200; ++i) longer += "é";
  EXPECT_EQ(ToolRuntime::toolSummary(longer + ". More"), longer.substr(0, 199 * 2) + "…");
}

TEST_F(CoreToolsTest, CapabilitiesDescribeThisCopy) {
  JSONValue answer = call(*runtime, "korvessan_capabilities");
  EXPECT_EQ(answer.size(), 8u);
  EXPECT_EQ(answer["version"], "0.2.0");
  EXPECT_EQ(answer["gpu"], "unavailable");
  EXPECT_EQ(answer["transcription"]["available"], true);
  EXPECT_EQ(answer["transcription"]["installedLocales"], JSONValue::array({"en-US"}));
  EXPECT_EQ(answer["transcription"]["language"], "en-US");
  EXPECT_EQ(answer["whisper"]["model"], "mlx-community/whisper-large-v3-turbo");
  EXPECT_EQ(answer["transcriptionEngine"], "apple");
  ASSERT_EQ(answer["tools"].size(), ToolCatalog::definitions().size());
  EXPECT_EQ(answer["tools"][0]["name"], ToolCatalog::definitions()[0].name);
  EXPECT_TRUE(answer["timeContract"].get<std::string>().starts_with("Canonical media times"));
}

TEST_F(CoreToolsTest, InspectSummarisesTheFilm) {
  addTake("A");
  JSONValue answer = call(*runtime, "korvessan_inspect");
  EXPECT_EQ(answer["projectPath"], film.string());
  EXPECT_EQ(answer["durationSeconds"], 10);
  EXPECT_EQ(answer["sequence"]["clips"].size(), 1u);
  ASSERT_EQ(answer["project"]["sequences"].size(), 1u);
  JSONValue summary = answer["project"]["sequences"][0];
  EXPECT_EQ(summary["clips"], 1);
  EXPECT_EQ(summary["durationSeconds"], 10);
  EXPECT_EQ(summary["name"], "Main edit");
  EXPECT_FALSE(answer["project"]["assets"][0].contains("bookmark"));
  EXPECT_EQ(answer["eventCursor"], store->eventCursor());

  JSONValue first = call(*runtime, "korvessan_inspect", JSONValue{{"revision", 0}});
  EXPECT_EQ(first["durationSeconds"], 0);
  EXPECT_EQ(failureOf([&] {
              call(*runtime, "korvessan_inspect", JSONValue{{"sequenceID", "sequence-x"}});
            }),
            "sequence_not_found");
  EXPECT_EQ(failureOf([&] { call(*runtime, "korvessan_inspect", JSONValue{{"revision", 99}}); }), "revision_not_found");
}

TEST_F(CoreToolsTest, KeptCutsAndRestore) {
  addTake("A");
  JSONValue one = call(*runtime, "korvessan_create_cut", JSONValue{{"name", "Rough"}});
  JSONValue two = call(*runtime, "korvessan_create_cut", JSONValue{{"name", "Rough"}});
  EXPECT_NE(one["id"], two["id"]);
  EXPECT_EQ(one["editRevision"], 1);
  JSONValue old = call(*runtime, "korvessan_create_cut", JSONValue{{"name", "Empty"}, {"revision", 0}});
  EXPECT_EQ(old["editRevision"], 0);
  JSONValue listed = call(*runtime, "korvessan_cuts");
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[0]["id"], old["id"]);
  EXPECT_EQ(failureOf([&] { call(*runtime, "korvessan_create_cut", JSONValue{{"name", ""}}); }), "invalid_arguments");

  std::string message;
  EXPECT_EQ(failureOf(
                [&] {
                  call(*runtime, "korvessan_restore", JSONValue{{"revision", 0}, {"baseEditRevision", 0}});
                },
                &message),
            "revision_conflict");
  EXPECT_EQ(store->revision(), 1);
  JSONValue restored = call(*runtime, "korvessan_restore",
                            JSONValue{{"revision", 0}, {"baseEditRevision", 1}, {"idempotencyKey", "k1"}});
  EXPECT_EQ(restored["editRevision"], 2);
  EXPECT_TRUE(restored["sequences"][0].contains("clips"));  // the whole document, not a summary
  JSONValue again = call(*runtime, "korvessan_restore",
                         JSONValue{{"revision", 0}, {"baseEditRevision", 1}, {"idempotencyKey", "k1"}});
  EXPECT_EQ(again["editRevision"], 2);
  EXPECT_EQ(store->revision(), 2);
}

TEST_F(CoreToolsTest, TranscriptsStoredAndPaged) {
  std::string asset = addTake("A");
  JSONValue none = call(*runtime, "korvessan_transcript", JSONValue{{"assetID", asset}});
  EXPECT_EQ(none, JSONValue({{"assetID", asset},
                             {"words", JSONValue::array()},
                             {"text", ""},
                             {"total", 0},
                             {"nextOffset", nullptr},
                             {"note", "This take has no transcript yet."}}));
  JSONValue words = JSONValue::array();
  for (int i = 0; i < 5; ++i)
    words.push_back(JSONValue{{"id", "w" + std::to_string(i)},
                              {"text", "word" + std::to_string(i)},
                              {"range", encode(MediaRange::fromSeconds(i, i + 0.5))}});
  JSONValue transcript{
      {"assetID", asset}, {"audioTrackID", 1}, {"language", "en-US"}, {"provider", "import"}, {"words", words}};
  // No sound analysis here: the transcript is stored as given.
  EXPECT_EQ(call(*runtime, "korvessan_import_transcript", JSONValue{{"transcript", transcript}}),
            JSONValue({{"assetID", asset}, {"wordCount", 5}}));
  EXPECT_FALSE(store->cuts().transcripts()[0].edges.has_value());

  JSONValue page = call(*runtime, "korvessan_transcript", JSONValue{{"assetID", asset}, {"offset", 1}, {"limit", 2}});
  EXPECT_EQ(page["text"], "word1 word2");
  EXPECT_EQ(page["nextOffset"], 3);
  EXPECT_EQ(page["total"], 5);
  EXPECT_EQ(page["words"][0], JSONValue({{"id", "w1"}, {"text", "word1"}, {"start", 1}, {"end", 1.5}}));
  JSONValue past = call(*runtime, "korvessan_transcript", JSONValue{{"assetID", asset}, {"offset", 9}});
  EXPECT_EQ(past["words"], JSONValue::array());
  EXPECT_EQ(past["nextOffset"], nullptr);
  EXPECT_EQ(call(*runtime, "korvessan_transcript", JSONValue{{"assetID", asset}, {"limit", 0}})["words"].size(), 1u);
  // The cut's words, in cut time.
  JSONValue cut = call(*runtime, "korvessan_transcript");
  EXPECT_EQ(cut["total"], 5);
  EXPECT_FALSE(cut.contains("text"));
  EXPECT_EQ(cut["editRevision"], 1);

  // With a tightener in place the tightened words are stored.
  WordEdges::setTightener([](const SourceTranscript& t, const MediaAsset&, const std::filesystem::path&) {
    SourceTranscript out = t;
    out.edges = WordEdges::version;
    return out;
  });
  call(*runtime, "korvessan_import_transcript", JSONValue{{"transcript", transcript}});
  WordEdges::setTightener(nullptr);
  EXPECT_EQ(store->cuts().transcripts()[0].edges, std::optional<int64_t>(1));
  // An unknown take is still offered to the store, which refuses it.
  transcript["assetID"] = "asset-none";
  EXPECT_EQ(failureOf([&] {
              call(*runtime, "korvessan_import_transcript", JSONValue{{"transcript", transcript}});
            }),
            "asset_not_found");
}

// The cut's words are those it speaks: a cutaway above the story plays no
// words, so none of its words is listed or can be taken out.
TEST_F(CoreToolsTest, TheCutsWordsAreThoseOfItsSpokenClips) {
  std::string asset = addTake("A");
  store->update(store->revision(), "cutaway", "cutaway", "A cutaway", [&](Project& project) {
    project.sequences.front().clips.push_back(Clip("clip-over", asset, "A", ClipKind::video, 1,
                                                   MediaTime::fromSeconds(2), MediaRange::fromSeconds(12, 14), 1));
  });
  JSONValue words = JSONValue::array();
  words.push_back(JSONValue{{"id", "early"}, {"text", "early"}, {"range", encode(MediaRange::fromSeconds(1, 1.5))}});
  words.push_back(JSONValue{{"id", "late"}, {"text", "late"}, {"range", encode(MediaRange::fromSeconds(12.5, 13))}});
  call(*runtime, "korvessan_import_transcript",
       JSONValue{
           {"transcript",
            {{"assetID", asset}, {"audioTrackID", 1}, {"language", "en"}, {"provider", "import"}, {"words", words}}}});
  JSONValue cut = call(*runtime, "korvessan_transcript");
  ASSERT_EQ(cut["total"], 1) << cut.dump();
  EXPECT_EQ(cut["words"][0]["id"], "clip-A:early");
  JSONValue remove{
      {"baseEditRevision", store->revision()},
      {"operations",
       JSONValue::array({JSONValue{{"op", "removeWords"}, {"wordIDs", JSONValue::array({"clip-over:late"})}}})}};
  std::string message;
  failureOf([&] { call(*runtime, "korvessan_edit", remove); }, &message);
  EXPECT_EQ(message, "Selected words no longer match this edit. Refresh the transcript.");
}

TEST_F(CoreToolsTest, UnbuiltStepsAreRefusedAfterTheirChecks) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  std::string asset = addTake("A");
  std::string silent = addTake("B", false, false);
  struct Case {
    std::string tool;
    JSONValue arguments;
    std::string code;
  };
  const Case cases[] = {
      {"korvessan_import", JSONValue{{"path", "/nowhere/clips/a.mov"}}, "file_error"},
      {"korvessan_import", JSONValue{{"library", "Rain.wav"}}, "library_item_not_found"},
      {"korvessan_transcribe", JSONValue{{"assetID", silent}}, "no_audio"},
      {"korvessan_transcribe", JSONValue{{"assetID", asset}, {"engine", "other"}}, "invalid_arguments"},
      {"korvessan_transcribe", JSONValue{{"assetID", "asset-x"}}, "asset_not_found"},
      {"korvessan_measure_audio", JSONValue{{"start", 1}}, "invalid_range"},
      {"korvessan_measure_audio", JSONValue{{"ranges", JSONValue::array()}}, "bad_argument"},
      {"korvessan_measure_audio", JSONValue{{"levels", {{"start", 0}, {"end", 60}, {"every", 0.005}}}}, "bad_argument"},
      {"korvessan_measure_audio", JSONValue{{"levels", {{"start", 5}, {"end", 1}}}}, "invalid_range"},
      {"korvessan_measure_audio", JSONValue{{"assetID", silent}}, "no_audio"},
      // The take's file is not there: the compile behind the measurement says so.
      {"korvessan_measure_audio", JSONValue::object(), "file_error"},
      // The cut is compiled before the times are read: a sequence that isn't
      // there, then the take's file that isn't, are said first.
      {"korvessan_frame", JSONValue{{"sequenceID", "nope"}, {"times", JSONValue::array()}}, "sequence_not_found"},
      {"korvessan_frame", JSONValue{{"times", JSONValue::array()}}, "file_error"},
      {"korvessan_frame", JSONValue{{"time", -1}}, "file_error"},
      // The take's file is not there: the compile behind the frame says so.
      {"korvessan_frame", JSONValue{{"time", 1}}, "file_error"},
      // A take's own frame: this take has no picture, and the film has no "asset-x".
      {"korvessan_frame", JSONValue{{"assetID", asset}, {"time", 1}}, "no_picture"},
      {"korvessan_frame", JSONValue{{"assetID", "asset-x"}}, "asset_not_found"},
      {"korvessan_preview", JSONValue{{"start", 0}, {"end", 30.01}}, "preview_too_long"},
      {"korvessan_export", JSONValue{{"path", (folder / "A.mov").string()}}, "source_overwrite"},
      // A relative path is taken from the current folder: here, a take's own file.
      {"korvessan_export",
       JSONValue{{"path", std::filesystem::relative(folder / "A.mov", std::filesystem::current_path()).string()}},
       "source_overwrite"},
      {"korvessan_export", JSONValue{{"path", (folder / "o.mp4").string()}, {"width", 400}, {"height", 225}},
       "invalid_size"},
      {"korvessan_edit", JSONValue{{"operations", JSONValue::array()}, {"baseEditRevision", 1}}, "bad_argument"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + " " + c.arguments.dump());
    EXPECT_EQ(failureOf([&] { call(*runtime, c.tool, c.arguments); }), c.code);
  }
  std::string message;
  failureOf(
      [&] {
        call(*runtime, "korvessan_measure_audio", JSONValue{{"levels", {{"start", 0}, {"end", 60}, {"every", 0.005}}}});
      },
      &message);
  EXPECT_EQ(message, "That’s 12000 windows; levels gives up to 6000. Measure a shorter stretch, or a longer every.");
  failureOf(
      [&] {
        call(*runtime, "korvessan_export",
             JSONValue{{"path", (folder / "o.mp4").string()}, {"width", 400}, {"height", 225}});
      },
      &message);
  EXPECT_EQ(message, "Export at the cut’s shape (1920 × 1080) or a multiple of it, up to 8192 wide.");
  // Previews and exports that pass their checks start their jobs at once;
  // what the renderer refuses (here the missing take) fails the job.
  const std::tuple<std::string, JSONValue, std::string> started[] = {
      {"korvessan_preview", JSONValue{{"start", 0}, {"end", 30}}, "preview"},
      {"korvessan_export", JSONValue{{"path", (folder / "o.mp4").string()}, {"width", 3840}, {"height", 2160}},
       "export"},
  };
  for (const auto& [tool, arguments, kind] : started) {
    SCOPED_TRACE(tool);
    JSONValue job = call(*runtime, tool, arguments);
    EXPECT_EQ(job["kind"], kind);
    EXPECT_EQ(job["status"], "running");
    EXPECT_EQ(job["phase"], "Compiling pinned edit for h264");
    EXPECT_THROW(runtime->waitForJob(job["id"].get<std::string>()), KorvessanError);
  }
  // Nothing was committed by any of them.
  EXPECT_EQ(store->revision(), 2);
}

}  // namespace
}  // namespace korvessan::testing
