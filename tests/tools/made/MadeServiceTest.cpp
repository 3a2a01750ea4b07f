// Makes through the model-routing service as real jobs on a real film, the
// service a substitute that answers each request as a test scripts it and
// records what it was sent: music in clips, shots from frames, a refused
// member, a refused request, a paid failure, a failed check and a busy film.

#include "MadeFilm.hpp"

#include "core/json/JsonReading.hpp"
#include "core/made/MadeRouting.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/MadeStore.hpp"
#include "core/support/PartialFile.hpp"
#include "core/text/Base64.hpp"
#include "media/made/MadeMedia.hpp"
#include "tools/made/MadeJob.hpp"

#include <cmath>
#include <cstdlib>
#include <deque>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// Runs makes from request to finished film and checks every trace they leave. A test scripts the
// service with a reply function, puts it in force with an OverridesScope, then calls `make`, which
// starts the job and waits for it to end. The transport notes each request in `seen` before asking
// the reply for its answer, so a test can later read what was sent, in order. Results are then
// compared across the job record, the files in the film, the store and the spending ledger. The
// scope has to be open before the job starts, since it supplies the key, the transport and the
// file places.
std::string b64(const std::string& bytes) {
  return text::base64Encoded(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// `seconds` of a 440 Hz tone as 24 kHz mono WAV.
std::string tone(double seconds) {
  // A peak of 12000 is about 0.37 of 16-bit full scale (12000 / 32768), well above the 0.2 that
  // the music test looks for in the middle of the joined piece.
  std::string pcm;
  const int64_t count = static_cast<int64_t>(seconds * 24000);
  for (int64_t i = 0; i < count; ++i) {
    const auto sample = static_cast<int16_t>(std::lround(std::sin(2 * M_PI * 440 * i / 24000.0) * 12000));
    // WAV keeps 16-bit samples low byte first: 12000 is 0x2EE0, so 0xE0 is written and then 0x2E.
    pcm.push_back(static_cast<char>(sample & 0xff));
    pcm.push_back(static_cast<char>((sample >> 8) & 0xff));
  }
  return MadeMedia::wav(pcm, 24000, 1);
}

OR::HTTPResponse json(const JSONValue& value, int status = 200) {
  return OR::HTTPResponse{json::dump(value), status, {{"content-type", "application/json"}}};
}

// GoogleTest builds a new fixture for each test, so `seen` starts empty and no request from one
// test is counted in another.
class MadeServiceTest : public MadeFilm {
protected:
  // `path` starts at "api/" and keeps the query. `body` stays null when the request had none, and
  // holds the raw text as a JSON string when it could not be parsed.
  struct Asked {
    std::string method, path;
    JSONValue body;
  };

  void SetUp() override {
    // Has to run first: the lines below use the base fixture's folder and its addAsset.
    MadeFilm::SetUp();
    // The take the shots start from, and the shots the service sends back.
    ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=24:duration=4", "-c:v", "libx264", "-preset",
                           "ultrafast", "-pix_fmt", "yuv420p", (folder / "Harbour.mov").string()}));
    harbour = addAsset("Harbour.mov", 4, std::make_pair(1920, 1080));
    // Half a second at 24 frames a second is 12 frames, the count the extension test starts from.
    // Each file also carries a sound track, so a shot without sound proves that the track was
    // taken out.
    for (auto [name, size] : {std::pair{"made-720.mp4", "1280x720"}, std::pair{"made-1080.mp4", "1920x1080"}})
      ASSERT_TRUE(
          runFFmpeg({"-f", "lavfi", "-i", std::string("testsrc2=size=") + size + ":rate=24:duration=0.5", "-f", "lavfi",
                     "-i", "sine=sample_rate=48000:duration=0.5", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                     "yuv420p", "-c:a", "aac", "-shortest", (folder / name).string()}));
  }

  // The overrides of a service scripted by `reply`, with a key.
  OR::Overrides service(std::function<OR::HTTPResponse(const Asked&)> reply) {
    OR::Overrides o = overrides("sk-or-test");
    // Video jobs are followed by polling, so a short interval keeps the tests from spending their
    // time waiting.
    o.pollInterval = 0.01;
    // `reply` is copied into the transport, but whatever a test's lambda captured by reference is
    // not. Those locals must outlive the job, which holds because `make` returns after waiting for
    // it.
    o.transport = [this, reply](const OR::HTTPRequest& request, std::stop_token) {
      Asked asked;
      asked.method = request.method;
      // Adding 1 skips the slash, so a URL ending in /api/v1/videos becomes "api/v1/videos". With
      // no "/api/" in it, find gives npos, npos + 1 wraps to 0 and the whole URL is kept.
      asked.path = request.url.substr(request.url.find("/api/") + 1);
      if (request.body) asked.body = json::tryParse(*request.body).value_or(JSONValue(*request.body));
      {
        // The lock covers the append alone and is released before the reply runs. A reply may
        // therefore call `askedFor`, which takes the same mutex; holding it across the call would
        // deadlock.
        std::lock_guard lock(askedLock);
        seen.push_back(asked);
      }
      return reply(asked);
    };
    return o;
  }

  // Paths must match exactly, so asking for "api/v1/videos" counts submissions and leaves out the
  // polls of "api/v1/videos/vid-1". Copies are returned in the order the requests came.
  std::vector<Asked> askedFor(const std::string& path) {
    std::lock_guard lock(askedLock);
    std::vector<Asked> out;
    for (const Asked& a : seen)
      if (a.path == path) out.push_back(a);
    return out;
  }

  // The phase and progress of the one running make, as the store holds it now.
  std::pair<std::string, std::optional<double>> phase() {
    // Takes the first job of kind "make", which is enough because a test has one at a time. Called
    // from inside a reply, it gives the phase shown while that request was still waiting for its
    // answer.
    for (const JobRecord& job : store->jobs().jobs())
      if (job.kind == "make") return {job.phase, job.progress};
    return {};
  }

  JobRecord make(const JSONValue& arguments) {
    const JSONValue started = MadeTools(*runtime).make(ask(arguments));
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
    // can't be used in a function that returns a record.
    EXPECT_EQ(started["status"], "running") << started;
    const std::string id = started["id"];
    EXPECT_TRUE(runtime->waitForJobs(std::chrono::seconds(240)));
    for (const JobRecord& job : store->jobs().jobs())
      if (job.id == id) return job;
    ADD_FAILURE() << "no job " << id;
    return {};
  }

  // Opens a scope of its own, so it can be called whichever overrides the test holds. Spending on
  // checks is dropped, which leaves the entries of the makes themselves to be counted.
  std::vector<SpendEntry> ledger() {
    OR::OverridesScope scope(overrides());
    std::vector<SpendEntry> made = SpendLedger::entries();
    std::erase_if(made, [](const SpendEntry& e) { return e.kind == SpendKind::checking; });
    return made;
  }

  // A file that can't be opened gives an empty string rather than an error.
  std::string file(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  // A service video job: submitted, followed, downloaded.
  std::function<OR::HTTPResponse(const Asked&)> shots(const std::string& made, std::optional<double> cost) {
    // Captures its arguments by value, so the function it returns can be kept after this call
    // ends. The first poll already answers "completed", so each submission leads to one poll and
    // one download.
    return [this, made, cost](const Asked& a) -> OR::HTTPResponse {
      if (a.path == "api/v1/videos") return json({{"id", "vid-1"}, {"status", "pending"}});
      if (a.path == "api/v1/videos/vid-1") {
        JSONValue done{{"id", "vid-1"}, {"status", "completed"}};
        // Without a cost the whole `usage` member is left out, which the make must tell apart from
        // a reported cost of zero.
        if (cost) done["usage"] = {{"cost", *cost}};
        return json(done);
      }
      if (a.path == "api/v1/videos/vid-1/content?index=0") return {file(made), 200, {{"content-type", "video/mp4"}}};
      return json({{"error", {{"message", "not here"}}}}, 500);
    };
  }

  std::mutex askedLock;
  std::vector<Asked> seen;
  std::string harbour;
};

// 45 seconds are asked for and each answer holds 30, so two clips are needed: 60 seconds arrive,
// 45 are kept, and the cost is 2 × 0.04 = 0.08.
TEST_F(MadeServiceTest, LongMusicIsMadeInClipsJoinedAndFadedThroughABusyFilm) {
  std::vector<std::pair<std::string, std::optional<double>>> phases;
  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    if (a.path != "api/v1/chat/completions") return json({}, 404);
    phases.push_back(phase());
    return json({{"choices", {{{"message", {{"audio", {{"data", b64(tone(30))}, {"transcript", ""}}}}}}}},
                 {"usage", {{"cost", 0.04}}}});
  }));
  // Three commits land between the import's read and its own; the fourth call goes through.
  std::vector<JSONValue> imports;
  // The replaced importer throws the conflict itself, so the retry is exercised without real
  // commits racing the job. It also keeps the arguments of each call for the key check below.
  MadeJob::importer() = [&imports](ToolRuntime& target, const JSONValue& arguments) {
    imports.push_back(arguments);
    if (imports.size() <= 3) throw KorvessanError("revision_conflict", "The film changed; read it again.");
    return target.invoke("korvessan_import", arguments);
  };
  const JobRecord job = make({{"kind", "music"}, {"ask", "Strings under the end."}, {"seconds", 45}});
  // Put back before the first ASSERT, which could leave the test early. The replaced function
  // holds a reference to the local `imports` and must not be called after that is gone.
  MadeJob::importer() = [](ToolRuntime& target, const JSONValue& arguments) {
    return target.invoke("korvessan_import", arguments);
  };
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");

  const auto chats = askedFor("api/v1/chat/completions");
  ASSERT_EQ(chats.size(), 2u);
  EXPECT_EQ(chats[0].body["messages"][0]["content"], "Strings under the end. (Part 1 of 2 of one longer piece.)");
  EXPECT_EQ(chats[1].body["messages"][0]["content"],
            "Strings under the end. (Part 2 of 2: continue the same piece in the same tempo, key and instruments.)");
  EXPECT_EQ(chats[0].body["audio"], JSONValue({{"format", "wav"}}));
  ASSERT_EQ(phases.size(), 2u);
  EXPECT_EQ(phases[0], std::make_pair(std::string("Making music with Lyria 3 Clip, clip 1 of 2"), std::optional(0.0)));
  EXPECT_EQ(phases[1].first, "Making music with Lyria 3 Clip, clip 2 of 2");
  // A missing progress becomes -1, which fails the comparison rather than throwing.
  EXPECT_NEAR(phases[1].second.value_or(-1), 0.45, 1e-9);

  const JSONValue& result = *job.result;
  EXPECT_NEAR(result["spend"].get<double>(), 0.08, 1e-9);
  const std::string name = result["made"][0]["file"];
  ASSERT_EQ(imports.size(), 4u);
  // All four calls carry one key, built from the file's name. A retry is thus recognised as the
  // same import and not as a second one.
  for (const JSONValue& call : imports) EXPECT_EQ(call["idempotencyKey"], "made-" + fs::path(name).filename().string());
  const fs::path joined = film / name;
  EXPECT_NEAR(MadeMedia::duration(joined).value_or(0), 45, 0.05);
  const MadeMedia::Channels sound = MadeMedia::read(joined, MadeMedia::formatOf(joined));
  const std::vector<float>& samples = sound.front();
  auto loudest = [&](size_t from, size_t to) {
    float most = 0;
    for (size_t i = from; i < to; ++i) most = std::max(most, std::abs(samples[i]));
    return most;
  };
  // One period of the tone is about 55 samples at 24 kHz, so a window of 2400 holds many peaks.
  // Silence or an early fade in the middle of the piece would fall below 0.2.
  EXPECT_GT(loudest(samples.size() / 2, samples.size() / 2 + 2400), 0.2f);
  EXPECT_LT(loudest(samples.size() - 48, samples.size()), 0.02f);  // faded out at the end

  const std::vector<SpendEntry> entries = ledger();
  // Both clips belong to one make, so their costs are added up in a single ledger entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NEAR(entries[0].spend.value_or(-1), 0.08, 1e-9);
  EXPECT_EQ(entries[0].assetIDs, std::optional(std::vector<std::string>{result["assetID"]}));
  EXPECT_EQ(store->made().madeRecords().size(), 1u);
}

// The frames come from 0.5 s and 3 s of the same take. The service answers with 1280 × 720, which
// has to grow by 1.5 to reach the 1920 × 1080 checked below.
TEST_F(MadeServiceTest, ABridgeSendsBothFramesAndComesBackSharpenedThoughUnchecked) {
  OR::OverridesScope scope(
      service([this](const Asked& a) -> OR::HTTPResponse { return shots("made-720.mp4", 0.5)(a); }));
  const JobRecord job = make({{"kind", "bridge"},
                              {"ask", "The boat turns."},
                              {"seconds", 4},
                              {"first", {{"assetID", harbour}, {"at", 0.5}}},
                              {"last", {{"assetID", harbour}, {"at", 3}}}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const auto submitted = askedFor("api/v1/videos");
  ASSERT_EQ(submitted.size(), 1u);
  const JSONValue& body = submitted[0].body;
  ASSERT_EQ(body["frame_images"].size(), 2u) << body.dump().substr(0, 300);
  EXPECT_EQ(body["frame_images"][0]["frame_type"], "first_frame");
  EXPECT_EQ(body["frame_images"][1]["frame_type"], "last_frame");
  // rfind with position 0 can match only at the start, so this asks whether the URL begins with
  // the prefix. The frame travels inside the request as data, not as a link to fetch.
  EXPECT_EQ(body["frame_images"][0]["image_url"]["url"].get<std::string>().rfind("data:image/jpeg;base64,", 0), 0u);
  EXPECT_EQ(body["aspect_ratio"], "16:9");
  EXPECT_EQ(body["prompt"], "The boat turns.");

  const JSONValue& made = (*job.result)["made"][0];
  EXPECT_EQ(made["provenance"]["sharpenedFrom"], "1280 × 720");
  EXPECT_FALSE(made.contains("sharpened"));
  const fs::path shot = film / made["file"].get<std::string>();
  // A shot that was worked on here ends in .mov; one kept as the service sent it ends in .mp4, as
  // the fallback test checks.
  EXPECT_EQ(shot.extension(), ".mov");
  EXPECT_EQ(MadeJob::videoSize(shot), (MadeProcessing::Size{1920, 1080}));
  // The file sent back does have a sound track, so finding none shows that the make removed it.
  EXPECT_EQ(stream(probe(shot), "audio"), nullptr);  // asked without sound
  // The decision models couldn't be reached: the piece is brought in unchecked.
  EXPECT_EQ(made["check"]["verdict"], "unchecked");
  EXPECT_FALSE(made["assetID"].get<std::string>().empty());
  // Compares only the start of the message, up to the colon, as the reason that follows depends on
  // how the check failed.
  bool warned = false;
  for (const LogLine& line : linesIn("made"))
    warned = warned || line.message.rfind("Couldn’t check " + made["file"].get<std::string>() + ": ", 0) == 0;
  EXPECT_TRUE(warned);
  EXPECT_NEAR((*job.result)["spend"].get<double>(), 0.5, 1e-9);
}

// Two things happen in turn: the service refuses one member of the request, which is sent again
// without it, and the accepted job then fails after it has reported a cost.
TEST_F(MadeServiceTest, ARefusedMemberIsDroppedAndAPaidFailureStaysCharged) {
  int polls = 0;
  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    if (a.path == "api/v1/videos") {
      // The refusal depends on the body, not on a count, so sending the same member again would be
      // refused again.
      if (a.body.contains("generate_audio"))
        return json({{"error", {{"message", "Unknown parameter: generate_audio"}}}}, 400);
      return json({{"id", "vid-1"}, {"status", "pending"}});
    }
    if (a.path == "api/v1/videos/vid-1") {
      // The cost appears only in the first poll. The failed answer that follows has no `usage`, so
      // the 0.40 in the ledger must have been kept from the earlier one.
      if (++polls == 1) return json({{"id", "vid-1"}, {"status", "in_progress"}, {"usage", {{"cost", 0.40}}}});
      return json({{"id", "vid-1"}, {"status", "failed"}, {"error", "The model melted."}});
    }
    return json({}, 404);
  }));
  const JobRecord job = make({{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}});
  EXPECT_EQ(job.status, "failed");
  EXPECT_EQ(job.errorCode, "shot_failed");
  const auto submitted = askedFor("api/v1/videos");
  ASSERT_EQ(submitted.size(), 2u);
  EXPECT_TRUE(submitted[0].body.contains("generate_audio"));
  EXPECT_FALSE(submitted[1].body.contains("generate_audio"));
  const std::vector<SpendEntry> entries = ledger();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NEAR(entries[0].spend.value_or(-1), 0.40, 1e-9);
  // Money was spent but no piece came of it, so the ledger has an entry while the store has no
  // record.
  EXPECT_TRUE(store->made().madeRecords().empty());
}

TEST_F(MadeServiceTest, ARefusalFallsBackToTheNextVersion) {
  MadeCatalog catalog = MadeCatalog::builtIn();
  // Walks the built-in list while adding to the copy. Adding to the vector being walked could move
  // its storage and leave the loop's iterator invalid.
  for (const MadeVersion& v : MadeCatalog::builtIn().versions)
    if (v.listing == MadeListing::video && !v.isLocal()) {
      MadeVersion fast = v;
      fast.id = v.id + "-fast";
      fast.name = v.name + " Fast";
      catalog.versions.push_back(fast);
    }
  useCatalog(catalog);
  const JSONValue arguments = {{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}};
  MadeRequest planned;
  {
    // Plans the same request first to learn which version is chosen and which comes next, so the
    // test does not depend on the router's order. The scope closes before the scripted one opens.
    OR::OverridesScope scope(overrides());
    planned = MadeTools(*runtime).makeRequest(ask(arguments));
  }
  ASSERT_FALSE(planned.alternatives.empty());
  const MadeVersion first = planned.version, next = planned.alternatives.front();

  std::pair<std::string, std::optional<double>> phaseAtRetry;
  std::string ledgerVersionAtRetry;
  auto made = shots("made-1080.mp4", 0.3);
  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    // Only the first version is refused. A submission for another model falls through to the
    // answers of a finished shot.
    if (a.path == "api/v1/videos" && a.body["model"] == first.id)
      return json({{"error", {{"message", "Your request was flagged by our moderation system."}}}}, 400);
    if (a.path == "api/v1/videos") {
      phaseAtRetry = phase();
      // Read from inside the reply, while the second submission is still under way. It shows that
      // the held spending moved to the next version before that request went out, not after the
      // job ended.
      const auto entries = SpendLedger::entries();
      if (!entries.empty()) ledgerVersionAtRetry = entries.front().version;
    }
    return made(a);
  }));
  const JobRecord job = make(arguments);
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  EXPECT_EQ(phaseAtRetry, std::make_pair("Asking " + next.name + " instead", std::optional(0.05)));
  EXPECT_EQ(ledgerVersionAtRetry, next.id);
  const JSONValue& result = *job.result;
  EXPECT_EQ(result["note"], first.name + " wouldn’t take what was asked, so this used " + next.name + ".");
  EXPECT_EQ(result["made"][0]["provenance"]["version"], next.id);
  EXPECT_FALSE(result["made"][0].contains("sharpened"));  // 1080 lines for a 1080-line cut
  EXPECT_EQ(fs::path(result["made"][0]["file"].get<std::string>()).extension(), ".mp4");
  const std::vector<SpendEntry> entries = ledger();
  // One entry, under the version that made the shot: the refused version leaves none of its own.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].version, next.id);
  EXPECT_NEAR(entries[0].spend.value_or(-1), 0.3, 1e-9);
}

// Both ways get the same id from the service, so the number of polls tells them apart: the first
// reports 0.3 and the second reports nothing.
TEST_F(MadeServiceTest, TwoWaysAreLabelledAndAnUnreportedCostCountsItsShare) {
  int polls = 0;
  std::vector<std::pair<std::string, std::optional<double>>> waiting;
  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    if (a.path == "api/v1/videos/vid-1") {
      waiting.push_back(phase());
      // The first way reports what it cost; the second doesn't.
      JSONValue done{{"id", "vid-1"}, {"status", "completed"}};
      if (++polls == 1) done["usage"] = {{"cost", 0.3}};
      return json(done);
    }
    // Handles the submissions and downloads; polls were answered above, so its own completed
    // answer is not reached.
    return shots("made-1080.mp4", std::nullopt)(a);
  }));
  const JobRecord job = make({{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}, {"ways", 2}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  ASSERT_EQ(waiting.size(), 2u);
  EXPECT_EQ(waiting[0].first, "Waiting for Veo 3.1 (A)");
  EXPECT_EQ(waiting[1].first, "Waiting for Veo 3.1 (B)");
  const JSONValue& result = *job.result;
  ASSERT_EQ(result["made"].size(), 2u);
  EXPECT_EQ(result["made"][0]["provenance"]["way"], 1);
  EXPECT_EQ(result["made"][1]["provenance"]["way"], 2);
  const double estimate = result["estimate"];
  // The way without a cost counts as its half of the estimate. With an estimate of 2.00 the result
  // would say 0.3 + 1.00 = 1.30, while the ledger would keep 2.00.
  EXPECT_NEAR(result["spend"].get<double>(), 0.3 + estimate / 2, 1e-9);
  const std::vector<SpendEntry> entries = ledger();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NEAR(entries[0].spend.value_or(-1), estimate, 1e-9);  // the estimate stands
  EXPECT_EQ(entries[0].assetIDs->size(), 2u);
}

TEST_F(MadeServiceTest, AnExtensionLosesTheFrameItRepeats) {
  OR::OverridesScope scope(service([this](const Asked& a) { return shots("made-1080.mp4", 0.2)(a); }));
  // The extension starts from the take's frame at 4 s, sent as the first frame. The new shot opens
  // on that same picture, which would show twice at the join if it were kept.
  const JobRecord job = make(
      {{"kind", "extension"}, {"ask", "It goes on."}, {"seconds", 4}, {"from", {{"assetID", harbour}, {"end", 4}}}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const auto submitted = askedFor("api/v1/videos");
  ASSERT_EQ(submitted.size(), 1u);
  EXPECT_EQ(submitted[0].body["frame_images"].size(), 1u);
  EXPECT_EQ(submitted[0].body["frame_images"][0]["frame_type"], "first_frame");
  const fs::path shot = film / (*job.result)["made"][0]["file"].get<std::string>();
  EXPECT_EQ(shot.extension(), ".mov");
  // ffprobe writes this count as a string in its JSON, so it is compared with "11" and not with a
  // number.
  EXPECT_EQ(stream(probe(shot), "video")["nb_read_frames"], "11");  // 12 sent, the first dropped
}

TEST_F(MadeServiceTest, AFallbackPastTheLimitStopsWithANote) {
  // Two versions of one model; whichever the router puts second costs a hundred times more.
  MadeCatalog catalog = MadeCatalog::builtIn();
  for (const MadeVersion& v : MadeCatalog::builtIn().versions)
    if (v.listing == MadeListing::video && !v.isLocal()) {
      MadeVersion fast = v;
      fast.id = v.id + "-fast";
      fast.name = v.name + " Fast";
      catalog.versions.push_back(fast);
    }
  useCatalog(catalog);
  const JSONValue arguments = {{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}};
  // Opens its own scope on each call, so the plan can be made once before the prices change and
  // once after.
  auto plan = [&] {
    OR::OverridesScope scope(overrides());
    return MadeTools(*runtime).makeRequest(ask(arguments));
  };
  const MadeRequest planned = plan();
  ASSERT_FALSE(planned.alternatives.empty());
  // Prices are kept as strings, so each is parsed, multiplied and written back with six decimals:
  // "0.05" becomes "5.000000". The loop takes versions by reference, as changes to copies would be
  // lost.
  for (MadeVersion& v : catalog.versions)
    if (v.id == planned.alternatives.front().id)
      for (auto& [key, price] : v.skus) price = std::to_string(std::stod(price) * 100);
  useCatalog(catalog);
  const MadeRequest priced = plan();
  // The new price must not change the order. If the router now chose differently, the refusal and
  // the costly fallback would fall on other versions than the ones the test means.
  ASSERT_EQ(priced.version.id, planned.version.id);
  ASSERT_EQ(priced.alternatives.front().id, planned.alternatives.front().id);
  const MadeVersion first = priced.version, next = priced.alternatives.front();

  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    // Refuses any model, so the single submission counted below proves the second version was
    // never asked.
    if (a.path == "api/v1/videos")
      return json({{"error", {{"message", "The prompt shows a real person, which is not permitted."}}}}, 400);
    return json({}, 404);
  }));
  const JobRecord job = make(arguments);
  // Stopping at the limit is a completed job whose result carries the status "spend_over_limit",
  // not a failed one, so callers have to look into the result.
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const JSONValue& result = *job.result;
  EXPECT_EQ(result["status"], "spend_over_limit") << result;
  EXPECT_EQ(result["version"], next.id);
  EXPECT_EQ(result["note"],
            first.name + " wouldn’t take a frame with a person in it. " + next.name + " would make it instead.");
  EXPECT_EQ(askedFor("api/v1/videos").size(), 1u);
  // Nothing was made, so nothing stays held; the refusal is remembered.
  EXPECT_TRUE(ledger().empty());
  OR::OverridesScope files(overrides());
  EXPECT_EQ(MadeRefusals::refusedPeople(store::now()), std::set<std::string>{first.id});
}

TEST_F(MadeServiceTest, ARefusalWithNothingLeftToTryKeepsWhatEarlierWaysCost) {
  const JSONValue arguments = {{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}, {"ways", 2}};
  {
    OR::OverridesScope scope(overrides());
    // The test needs a plan with no second version. Otherwise the refusal below would lead to a
    // fallback and not to a failure.
    ASSERT_TRUE(MadeTools(*runtime).makeRequest(ask(arguments)).alternatives.empty());
  }
  int submits = 0;
  OR::OverridesScope scope(service([&](const Asked& a) -> OR::HTTPResponse {
    // The path is tested first, so `submits` grows only on submissions. The first way runs to its
    // end and the second is refused.
    if (a.path == "api/v1/videos" && ++submits == 2)
      return json({{"error", {{"message", "Flagged by moderation."}}}}, 400);
    return shots("made-1080.mp4", 0.3)(a);
  }));
  const JobRecord job = make(arguments);
  EXPECT_EQ(job.status, "failed");
  EXPECT_EQ(job.errorCode, "openrouter_error");
  EXPECT_EQ(job.error, "OpenRouter said: Flagged by moderation. (400)");
  const std::vector<SpendEntry> entries = ledger();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NEAR(entries[0].spend.value_or(-1), 0.3, 1e-9);
  // The first way's file stays, unrecorded.
  EXPECT_TRUE(store->made().madeRecords().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(film / "Made"), fs::directory_iterator()), 1);
}

// A 1280 × 720 asset in a 1920 × 1080 cut needs a factor of 1920 / 1280 = 1.5, and the stretch
// from 0.5 to 3 is the 2.5 s named in the phase.
TEST_F(MadeServiceTest, TheServiceSharpensAnExportedStretchByTheCutsFactor) {
  MadeCatalog catalog = MadeCatalog::builtIn();
  MadeVersion flux;
  flux.id = "black-forest-labs/flux-video-upscale";
  flux.name = "FLUX Video Upscale";
  flux.listing = MadeListing::video;
  flux.upscales = true;
  flux.skus = {{"cents_per_megapixel_second_precise", "1"}};
  catalog.versions.push_back(flux);
  useCatalog(catalog);
  const std::string small = addAsset("Small.mov", 4, std::make_pair(1280, 720));
  // The copied picture is really 160 × 90, so the factor of 1.5 comes from the size given to
  // addAsset and not from the file.
  fs::copy_file(folder / "Harbour.mov", folder / "Small.mov");

  std::vector<std::string> phases;
  OR::Overrides o = service([&](const Asked& a) -> OR::HTTPResponse {
    if (a.path == "api/v1/videos") phases.push_back(phase().first);
    return shots("made-1080.mp4", 0.1)(a);
  });
  o.version = flux.id;
  OR::OverridesScope scope(o);
  const JobRecord job = make({{"kind", "upscale"}, {"from", {{"assetID", small}, {"start", 0.5}, {"end", 3}}}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  ASSERT_EQ(phases.size(), 1u);
  EXPECT_EQ(phases[0], "Taking 2.5 s of Small.mov");
  const auto submitted = askedFor("api/v1/videos");
  ASSERT_EQ(submitted.size(), 1u);
  const JSONValue& body = submitted[0].body;
  EXPECT_EQ(body["model"], flux.id);
  EXPECT_EQ(body["upscale_factor"], 1.5);
  ASSERT_EQ(body["input_references"].size(), 1u);
  EXPECT_EQ(body["input_references"][0]["type"], "video_url");
  EXPECT_EQ(body["input_references"][0]["video_url"]["url"].get<std::string>().rfind("data:video/mp4;base64,", 0), 0u);
  // An upscale takes its shape and length from the clip it is sent, so none of the members that
  // describe a new shot may appear.
  for (const char* absent : {"aspect_ratio", "duration", "resolution", "generate_audio", "prompt", "frame_images"})
    EXPECT_FALSE(body.contains(absent)) << absent;
  // Copied as it came, named for its kind; the exported stretch is gone.
  const std::string file = (*job.result)["made"][0]["file"];
  EXPECT_EQ(file.rfind("Made/upscale-small-mov-", 0), 0u) << file;
  EXPECT_EQ(fs::path(file).extension(), ".mp4");
  EXPECT_TRUE(fs::is_empty(runtime->cacheDirectory() / "Made"));
}

// What the cache's made folder holds.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  // With an error code the iterator doesn't throw on a missing folder but equals the end, so the
  // list is empty.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  return names;
}

// The files a make keeps in the cache only on its way (a sound before it is
// cut to length, music's clips before they are joined, a shot as it came
// back) go with an ending that comes just as the make places what it made.
// In a process of its own, since the ending refuses every partial file after it.
TEST_F(MadeServiceTest, AnEndingDuringAMakeRemovesItsScratchFiles) {
  const struct {
    const char* name;
    JSONValue arguments;
    std::optional<std::string> version;
    std::function<OR::HTTPResponse(const Asked&)> reply;
  } cases[] = {
      {"a sound effect before it is cut",
       {{"kind", "soundEffect"}, {"ask", "A door slams."}, {"seconds", 2}},
       "bytedance-seed/seed-audio-1-0",
       [](const Asked& a) -> OR::HTTPResponse {
         if (a.path != "api/v1/audio/speech") return json({}, 404);
         // Three seconds are returned where two were asked for, so the sound has to be cut and its
         // uncut form is held in the cache for a while.
         return {tone(3), 200, {{"content-type", "audio/wav"}}};
       }},
      {"music's two clips before they are joined",
       {{"kind", "music"}, {"ask", "Strings under the end."}, {"seconds", 45}},
       std::nullopt,
       [](const Asked& a) -> OR::HTTPResponse {
         if (a.path != "api/v1/chat/completions") return json({}, 404);
         return json({{"choices", {{{"message", {{"audio", {{"data", b64(tone(30))}, {"transcript", ""}}}}}}}},
                      {"usage", {{"cost", 0.04}}}});
       }},
      {"a shot as it came back",
       {{"kind", "shot"}, {"ask", "A gull over the harbour."}, {"seconds", 4}},
       std::nullopt,
       shots("made-1080.mp4", 0.3)},
  };
  const fs::path scratch = runtime->cacheDirectory() / "Made";
  // The test runs in two roles. Without the variable it starts one process per row; with it, it is
  // that process and plays the single row given by its index, 0 to 2.
  if (const char* row = std::getenv("KORVESSAN_ENDING_DURING_MAKE_ROW")) {
    const auto& c = cases[std::stoul(row)];
    std::vector<std::string> onTheWay, left;
    bool ended = false;
    // The make asks for a name as it places its piece, which is the moment wanted: the scratch
    // files still exist and the final one does not.
    MadeJob::namer() = [&](MadeKind kind, std::string_view asked, std::string_view ext) {
      // The ending happens at the first naming only. Later calls just return a name, so the lists
      // taken around the ending are not overwritten.
      if (!ended) {
        ended = true;
        onTheWay = namesIn(scratch);
        PartialFile::removeEvery();
        left = namesIn(scratch);
      }
      return MadeMedia::fileName(kind, asked, ext);
    };
    OR::Overrides o = service(c.reply);
    o.version = c.version;
    OR::OverridesScope scope(o);
    // The make fails once its files are gone; its failure is not what is looked at.
    make(c.arguments);
    EXPECT_TRUE(ended) << "the make placed nothing";
    // Without this the test could pass on an empty folder, having shown nothing about removal.
    EXPECT_FALSE(onTheWay.empty()) << "the ending came when the make held nothing in the cache";
    EXPECT_EQ(left, std::vector<std::string>());
    EXPECT_EQ(namesIn(scratch), std::vector<std::string>());
    // Leaves before the loop below, which would otherwise make this process start further ones.
    return;
  }
  for (size_t row = 0; row < std::size(cases); ++row) {
    SCOPED_TRACE(cases[row].name);
    passesInItsOwnProcess("MadeServiceTest.AnEndingDuringAMakeRemovesItsScratchFiles",
                          "KORVESSAN_ENDING_DURING_MAKE_ROW", std::to_string(row));
  }
}

}  // namespace
}  // namespace korvessan::testing
