// The spend stop's figures and sentences; voices, sound effects and stills
// made through a scripted service; an unpriced plan; and a make whose job
// can't be saved leaving nothing held against the limits.

#include "MadeFilm.hpp"

#include "core/json/JsonReading.hpp"
#include "core/store/JobStore.hpp"
#include "core/store/MadeStore.hpp"
#include "core/text/Base64.hpp"
#include "media/made/MadeMedia.hpp"

#include <cmath>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

TEST(MadeSpendStop, EachVerdictGivesItsFiguresAndSentence) {
  MadeVersion version;
  version.id = "google/veo-3.1";
  version.name = "Veo 3.1";
  MadeEstimate priced;
  priced.spend = 2.5;
  priced.seconds = 8;
  priced.priced = true;
  MadeEstimate unpriced = priced;
  unpriced.priced = false;
  unpriced.seconds.reset();
  const std::string after =
      " Price the whole plan with korvessan_estimate, ask one spend question for it (korvessan_ask kind spend, "
      "spend: {estimate, choiceID}) and call again with spendQuestionID once the director agrees.";

  EXPECT_EQ(MadeTools::spendStop(SpendCheck::ok(), priced, version), std::nullopt);
  EXPECT_EQ(
      *MadeTools::spendStop(SpendCheck::overLimit(2.5, 3.8, 5), priced, version),
      JSONValue({{"status", "spend_over_limit"},
                 {"estimate", 2.5},
                 {"seconds", 8},
                 {"turnoverSpent", 3.8},
                 {"turnoverLimit", 5},
                 {"left", 5 - 3.8},
                 {"version", "google/veo-3.1"},
                 {"versionName", "Veo 3.1"},
                 {"message", "About $2.50 would take this turnover to $6.30 of the director’s $5.00 limit." + after}}));
  const JSONValue asking = *MadeTools::spendStop(SpendCheck::overLimit(2.5, 6, 5), unpriced, version);
  EXPECT_EQ(asking["priced"], false);
  EXPECT_EQ(asking["left"], 0);
  EXPECT_EQ(asking["seconds"], nullptr);
  EXPECT_EQ(asking["message"],
            "OpenRouter lists no price for Veo 3.1, so the director says yes before it’s used." + after);
  EXPECT_EQ(*MadeTools::spendStop(SpendCheck::cap(1.5, 49, 50), priced, version),
            JSONValue({{"status", "spend_cap"},
                       {"estimate", 1.5},
                       {"monthSpent", 49},
                       {"monthLimit", 50},
                       {"left", 1},
                       {"message",
                        "Nothing more can be made this month: $49.00 of the director’s $50.00 is spent and "
                        "this would cost about $1.50. Only the director can change the limit, in Settings "
                        "› Engines."}}));
  EXPECT_EQ((*MadeTools::spendStop(SpendCheck::cap(1.5, 51, 50), unpriced, version))["message"],
            "Nothing more can be made this month: $51.00 of the director’s $50.00 is spent and OpenRouter lists no "
            "price for Veo 3.1. Only the director can change the limit, in Settings › Engines.");
}

class MadeStepsTest : public MadeFilm {
protected:
  OR::Overrides service(std::function<OR::HTTPResponse(const std::string& path, const JSONValue& body)> reply) {
    OR::Overrides o = overrides("sk-or-test");
    o.transport = [this, reply](const OR::HTTPRequest& request, std::stop_token) {
      const std::string path = request.url.substr(request.url.find("/api/") + 1);
      const JSONValue body = request.body ? json::tryParse(*request.body).value_or(JSONValue()) : JSONValue();
      std::string phase;
      for (const JobRecord& job : store->jobs().jobs())
        if (job.kind == "make") phase = job.phase;
      {
        std::lock_guard lock(seenLock);
        seen.push_back({path, body, phase});
      }
      return reply(path, body);
    };
    return o;
  }

  JobRecord make(const JSONValue& arguments) {
    const JSONValue started = MadeTools(*runtime).make(ask(arguments));
    EXPECT_EQ(started["status"], "running") << started;
    EXPECT_TRUE(runtime->waitForJobs(std::chrono::seconds(240)));
    for (const JobRecord& job : store->jobs().jobs())
      if (job.id == started["id"]) return job;
    return {};
  }

  struct Seen {
    std::string path;
    JSONValue body;
    std::string phase;
  };
  std::vector<Seen> sent(const std::string& path) {
    std::lock_guard lock(seenLock);
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.path == path) out.push_back(s);
    return out;
  }

  std::mutex seenLock;
  std::vector<Seen> seen;
};

// Headerless 16-bit samples of a tone, as a speech endpoint sends "pcm".
std::string pcm(double seconds) {
  std::string out;
  for (int64_t i = 0; i < static_cast<int64_t>(seconds * 24000); ++i) {
    const auto s = static_cast<int16_t>(std::lround(std::sin(2 * M_PI * 300 * i / 24000.0) * 10000));
    out.push_back(static_cast<char>(s & 0xff));
    out.push_back(static_cast<char>((s >> 8) & 0xff));
  }
  return out;
}

TEST_F(MadeStepsTest, AVoiceIsAskedAgainInPcmWhenTheFormatIsRefused) {
  OR::OverridesScope scope(service([](const std::string& path, const JSONValue& body) -> OR::HTTPResponse {
    if (path != "api/v1/audio/speech") return {"{}", 404, {}};
    if (body["response_format"] == "mp3") return {R"({"error":{"message":"Unsupported Format: mp3"}})", 400, {}};
    return {pcm(1.5), 200, {{"content-type", "audio/pcm"}}};
  }));
  const JobRecord job = make({{"kind", "voice"}, {"ask", "Welcome home."}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const auto calls = sent("api/v1/audio/speech");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].body, JSONValue({{"model", "openai/gpt-4o-mini-tts-2025-12-15"},
                                      {"input", "Welcome home."},
                                      {"response_format", "pcm"},
                                      {"voice", "alloy"}}));
  EXPECT_EQ(calls[0].phase, "Recording the voice with GPT-4o mini TTS");
  const std::string file = (*job.result)["made"][0]["file"];
  EXPECT_EQ(fs::path(file).extension(), ".wav");
  EXPECT_NEAR(MadeMedia::duration(film / file).value_or(0), 1.5, 0.01);  // a voice is not cut
  EXPECT_FALSE((*job.result)["made"][0].contains("check"));              // nor looked at
}

TEST_F(MadeStepsTest, ASoundEffectIsCutToItsLengthAndItsScratchFileGoes) {
  OR::OverridesScope scope(service([](const std::string& path, const JSONValue&) -> OR::HTTPResponse {
    if (path != "api/v1/audio/speech") return {"{}", 404, {}};
    return {MadeMedia::wav(pcm(7), 24000, 1), 200, {{"content-type", "audio/wav"}}};
  }));
  OR::Overrides forced = OR::overrides();
  forced.version = "bytedance-seed/seed-audio-1-0";
  OR::OverridesScope seed(forced);
  const JobRecord job = make({{"kind", "soundEffect"}, {"ask", "A door slams."}, {"seconds", 5}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const auto calls = sent("api/v1/audio/speech");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].body["input"], "A sound effect, not speech: A door slams.");
  EXPECT_EQ(calls[0].phase, "Making the sound with Seed Audio 1.0");
  const fs::path file = film / (*job.result)["made"][0]["file"].get<std::string>();
  EXPECT_NEAR(MadeMedia::duration(file).value_or(0), 5, 0.01);
  const auto sound = MadeMedia::read(file, MadeMedia::formatOf(file)).front();
  float end = 0;
  for (size_t i = sound.size() - 24; i < sound.size(); ++i) end = std::max(end, std::abs(sound[i]));
  EXPECT_LT(end, 0.02f);
  EXPECT_TRUE(fs::is_empty(runtime->cacheDirectory() / "Made"));
}

TEST_F(MadeStepsTest, StillsOfThreeWaysAreLabelledAndNamedByTheirType) {
  ASSERT_TRUE(runFFmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90", "-frames:v", "1", (folder / "p.png").string()}));
  std::ifstream in(folder / "p.png", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  int made = 0;
  OR::OverridesScope scope(service([&](const std::string& path, const JSONValue&) -> OR::HTTPResponse {
    if (path != "api/v1/images") return {R"({"error":{"message":"no"}})", 500, {}};
    const char* types[] = {"image/jpeg", "image/webp", "image/avif"};
    return {json::dump(JSONValue{{"data",
                                  {{{"b64_json", text::base64Encoded(std::vector<uint8_t>(bytes.begin(), bytes.end()))},
                                    {"media_type", types[made++ % 3]}}}},
                                 {"usage", {{"cost", 0.02}}}}),
            200,
            {}};
  }));
  const JobRecord job = make({{"kind", "still"}, {"ask", "A poster that reads \"OPEN\"."}, {"ways", 3}});
  ASSERT_EQ(job.status, "completed") << job.error.value_or("");
  const auto calls = sent("api/v1/images");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].phase, "Making the still with Nano Banana 2 (A)");
  EXPECT_EQ(calls[1].phase, "Making the still with Nano Banana 2 (B)");
  EXPECT_EQ(calls[2].phase, "Making the still with Nano Banana 2 (C)");
  EXPECT_EQ(calls[0].body["aspect_ratio"], "16:9");
  const JSONValue& result = *job.result;
  ASSERT_EQ(result["made"].size(), 3u);
  std::vector<std::string> extensions;
  for (const JSONValue& m : result["made"]) {
    extensions.push_back(fs::path(m["file"].get<std::string>()).extension().string());
    EXPECT_EQ(m["check"]["verdict"], "unchecked");
  }
  EXPECT_EQ(result["made"][1]["provenance"]["way"], 2);
  EXPECT_NEAR(result["spend"].get<double>(), 0.06, 1e-9);
  // The media type names the file, whatever the bytes are.
  std::sort(extensions.begin(), extensions.end());
  EXPECT_EQ(extensions, (std::vector<std::string>{".jpg", ".png", ".webp"}));
}

TEST_F(MadeStepsTest, AnUnpricedPlanAsksTheDirectorFirst) {
  MadeCatalog catalog;
  MadeVersion tune;
  tune.id = "acme/tune";
  tune.name = "Acme Tune";
  tune.listing = MadeListing::audio;
  catalog.versions.push_back(tune);
  useCatalog(catalog);
  OR::OverridesScope scope(overrides());
  const JSONValue plan =
      MadeTools(*runtime).estimatePlan({{"steps", {ask({{"kind", "music"}, {"ask", "Drums."}, {"seconds", 20}})}}});
  EXPECT_EQ(plan["unpricedSteps"], 1);
  EXPECT_EQ(plan["needsQuestion"], true);
  EXPECT_EQ(plan["steps"][0]["priced"], false);
  EXPECT_EQ(plan["message"],
            "About $0.00, but one step uses a version OpenRouter lists no price for, so the director "
            "says yes first. Ask one spend question for the plan (spend: {estimate: 0.00, choiceID}) "
            "and pass its id as spendQuestionID on every step.");
}

TEST_F(MadeStepsTest, AJobThatCantBeSavedHoldsNoSpend) {
  // The film refuses every new job record.
  const std::string trigger =
      "CREATE TRIGGER no_jobs BEFORE INSERT ON jobs BEGIN SELECT RAISE(FAIL, 'disk full'); END;";
  std::vector<std::string> argv = {"sqlite3", (film / "project.sqlite").string(), trigger};
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "sqlite3", nullptr, nullptr, raw.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  OR::OverridesScope scope(overrides("sk-or-test"));
  EXPECT_NE(failureOf([&] {
              MadeTools(*runtime).make(ask({{"kind", "music"}, {"ask", "Strings."}, {"seconds", 30}}));
            }),
            "");
  EXPECT_TRUE(SpendLedger::entries().empty());
  EXPECT_TRUE(store->jobs().jobs().empty());
}

}  // namespace
}  // namespace korvessan::testing
