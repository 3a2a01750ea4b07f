/*
 * Drives the OpenRouter calls against a scripted transport, so each test decides every answer and
 * can inspect every request. A test installs the transport through an OverridesScope, loads the
 * steps, makes a call and checks the result, the error or the recorded requests. Assigning new
 * steps also discards any left over from the call before. The costLookups list and the log
 * observer are shared state outside that scope, so tests that change them put them back
 * themselves. The audio stream tests need no transport, as they hand text straight to the parser.
 */
#include "FakeOpenRouter.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/text/Base64.hpp"
#include "support/CommaLocale.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <mutex>

namespace korvessan {
namespace {

using testing::TestFolder;
namespace OR = OpenRouter;

std::string b64(const std::string& bytes) {
  return text::base64Encoded(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Returns the thrown error so that a test can check its code and message. If nothing is thrown it
// records a test failure and returns a default error, so the test carries on. Exceptions of other
// types pass through.
KorvessanError failure(const std::function<void()>& call) {
  try {
    call();
  } catch (const KorvessanError& e) {
    return e;
  }
  ADD_FAILURE() << "no failure";
  return {};
}

// Answers requests in turn from a script; a step with status -1 fails the
// transport itself. Records each request.
struct Scripted {
  struct Step {
    int status;
    std::string body;
    std::map<std::string, std::string> headers = {};
  };
  // Guards steps and asked, because the stop test calls the transport from a second thread while
  // the test thread reads asked.
  std::mutex lock;
  std::deque<Step> steps;
  std::vector<OR::HTTPRequest> asked;
  // The returned function holds a pointer to this object, so the Scripted must outlive the scope
  // that uses it. The tests declare it before the scope for that reason.
  OR::Transport transport() {
    return [this](const OR::HTTPRequest& request, std::stop_token) {
      std::lock_guard guard(lock);
      // Recorded before the answer is chosen, so dropped requests count too. A request beyond the
      // script's end throws the same code as a dropped one.
      asked.push_back(request);
      if (steps.empty()) throw KorvessanError("openrouter_unreachable", "Couldn’t reach OpenRouter: script ended.");
      Step step = steps.front();
      steps.pop_front();
      if (step.status < 0) throw KorvessanError("openrouter_unreachable", "Couldn’t reach OpenRouter: dropped.");
      return OR::HTTPResponse{step.body, step.status, step.headers};
    };
  }
};

// One second of 24 kHz 16-bit sound as the service streams it: base64 cut
// into chunks inside four-character groups, CRLF lines, a comment, an event
// name, the cost in the last event and an error after [DONE].
TEST(AudioStream, TheStreamedAudioComesBackExactly) {
  // 24000 samples of two bytes make 48000 bytes. The filling repeats only every 251 bytes, so a
  // lost, doubled or swapped chunk would show in the comparison.
  std::string audio(48000, '\0');
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = static_cast<char>((i * 7919) % 251);
  const std::string encoded = b64(audio);
  std::string stream = ": keep-alive\r\n\r\nevent: message\r\n";
  size_t at = 0;
  int n = 0;
  while (at < encoded.size()) {
    // 48000 bytes become 64000 base64 characters: fifteen pieces of 4093 and a last one of 2605.
    // As 4093 leaves a remainder of one when divided by four, decoding each piece by itself would
    // break; the groups have to be joined across events.
    size_t take = std::min<size_t>(4093, encoded.size() - at);  // not a multiple of four
    // Each event has its own id, and the reply must keep the first, gen-0. The transcript comes in
    // two parts, which are joined in order.
    JSONValue delta = {
        {"id", "gen-" + std::to_string(n)},
        {"choices",
         {{{"delta", {{"audio", {{"data", encoded.substr(at, take)}, {"transcript", n == 0 ? "Hello " : ""}}}}}}}}};
    if (n == 1) delta["choices"][0]["delta"]["audio"]["transcript"] = "there.";
    stream += "data:" + json::dump(delta) + "\r\n\r\n";
    at += take;
    ++n;
  }
  // The later cost replaces the earlier one: the reply has 0.0123, not the sum 0.0223.
  stream += "data: {\"usage\":{\"cost\":0.01}}\r\n\r\ndata: {\"usage\":{\"cost\":0.0123}}\r\n\r\ndata: [DONE]\r\n\r\n";
  // Parsing must end at [DONE]; reading on would turn a complete reply into an error.
  stream += "data: {\"error\":{\"message\":\"late\"}}\r\n\r\n";
  OR::AudioReply reply = OR::parseAudioStream(stream);
  EXPECT_EQ(reply.audio, audio);
  EXPECT_EQ(reply.transcript, "Hello there.");
  EXPECT_EQ(reply.cost, 0.0123);
  EXPECT_EQ(reply.id, "gen-0");
}

TEST(AudioStream, TheOtherShapesOfAnAnswer) {
  const std::string chunk = b64("abc");
  struct Case {
    const char* name;
    std::string body;
    std::string code;  // empty: audio "abc"
    std::string message = {};
  };
  // In the event over two data lines neither line is valid JSON alone, so they must be joined
  // before parsing. An error mid-stream wins over the audio already received. An error without a
  // message gets a fixed text instead. The row with "data: none" inside a value keeps a plain JSON
  // answer from being taken for a stream just because it contains that text.
  const Case cases[] = {
      {"LF lines and a space after data:",
       "data: {\"choices\":[{\"delta\":{\"audio\":{\"data\":\"" + chunk + "\"}}}]}\n\n", ""},
      {"an event over two data lines",
       "data: {\"choices\":[{\"delta\":\ndata: {\"audio\":{\"data\":\"" + chunk + "\"}}}]}\n\n", ""},
      {"no closing blank line", "data: {\"choices\":[{\"delta\":{\"audio\":{\"data\":\"" + chunk + "\"}}}]}", ""},
      {"an error mid-stream",
       "data: {\"choices\":[{\"delta\":{\"audio\":{\"data\":\"" + chunk +
           "\"}}}]}\n\ndata: {\"error\":{\"message\":\"overloaded\"}}\n\n",
       "openrouter_error", "OpenRouter said: overloaded"},
      {"an error as a string", "data: {\"error\":\"x\"}\n\n", "openrouter_error",
       "OpenRouter said: the stream stopped"},
      {"not one chunk", "data: [DONE]\n\n", "no_audio", "OpenRouter sent no audio."},
      {"chunks that aren't base64", "data: {\"choices\":[{\"delta\":{\"audio\":{\"data\":\"@@@\"}}}]}\n\n", "bad_audio",
       "OpenRouter’s audio couldn’t be read."},
      {"one JSON answer", "{\"id\":\"g\",\"choices\":[{\"message\":{\"audio\":{\"data\":\"" + chunk + "\"}}}]}", ""},
      {"one JSON error", "{\"error\":{\"message\":\"No credits\"}}", "openrouter_error", "OpenRouter said: No credits"},
      {"JSON with data: inside a value", "{\"note\":\"data: none\",\"choices\":[]}", "no_audio",
       "OpenRouter sent no audio."},
      {"JSON without audio", "{\"choices\":[]}", "no_audio", "OpenRouter sent no audio."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.code.empty()) {
      EXPECT_EQ(OR::parseAudioStream(c.body).audio, "abc");
    } else {
      auto e = failure([&] { OR::parseAudioStream(c.body); });
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(OpenRouterCalls, AChatRecordsItsReportedCost) {
  TestFolder folder;
  Scripted service;
  // The ledger is pointed at a file in the test's own folder, so it starts empty and the count
  // below is exact.
  OR::OverridesScope scope({.transport = service.transport(), .ledger = folder / "spend.json"});
  const JSONValue body = {{"model", "google/gemini-3-flash"}, {"messages", JSONValue::array()}};
  service.steps = {
      {200, R"({"usage":{"cost":0.0021}})"}, {200, R"({"usage":{"cost":0}})"}, {200, R"({"usage":{"cost":0.5}})"}};
  // Three calls, one entry: the first costs 0.0021 and is recorded, the second reports a cost of
  // 0, and the third costs 0.5 but has no spend kind to be recorded under.
  OR::chat(body, "sk", SpendKind::looking);
  OR::chat(body, "sk", SpendKind::looking);
  OR::chat(body, "sk", std::nullopt);
  auto entries = SpendLedger::entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].estimate, 0.0021);
  EXPECT_EQ(entries[0].spend, 0.0021);
  EXPECT_EQ(entries[0].version, "google/gemini-3-flash");
  EXPECT_EQ(entries[0].kind, SpendKind::looking);
  EXPECT_EQ(entries[0].service, "openrouter");
  // Looking for the text from position 0 backwards can only match at the start, so this tests the
  // prefix.
  EXPECT_EQ(entries[0].id.rfind("spend-", 0), 0u);
  EXPECT_EQ(service.asked[0].url, OR::base() + "/chat/completions");
}

TEST(OpenRouterCalls, SpeechAndImages) {
  Scripted service;
  OR::OverridesScope scope({.transport = service.transport()});
  auto saved = OR::costLookups;
  // One entry allows one look-up of the generation record, and its 0.0 keeps the test from
  // waiting.
  OR::costLookups = {0.0};
  // Only the first step is used. The others stay in the script to show that speech without a
  // generation id asks nothing more, as the request count of 1 confirms.
  service.steps = {{200, "RIFF....", {{"content-type", "audio/wav"}}},
                   {200, R"({"data":{"total_cost":0.03}})"},  // the generation record's look-up
                   {200, "RIFF", {}}};
  auto spoken = OR::speech(JSONValue::object(), "sk");
  EXPECT_EQ(spoken.data, "RIFF....");
  EXPECT_EQ(spoken.type, "audio/wav");
  EXPECT_EQ(spoken.cost, std::nullopt);  // no generation id: no look-up
  EXPECT_EQ(service.asked.size(), 1u);
  // With the x-generation-id header present, the cost is fetched by a second request for that id.
  // Without a content-type header the type stays empty.
  service.steps = {{200, "RIFF", {{"x-generation-id", "gen-9"}}}, {200, R"({"data":{"total_cost":0.03}})"}};
  spoken = OR::speech(JSONValue::object(), "sk");
  EXPECT_EQ(spoken.type, "");
  EXPECT_EQ(spoken.cost, 0.03);
  EXPECT_EQ(service.asked.back().url, OR::base() + "/generation?id=gen-9");

  // The answer names no type, so the expected image/png is what the call fills in by itself.
  service.steps = {{200, json::dump(JSONValue{{"data", {{{"b64_json", b64("PNG")}}}}, {"usage", {{"cost", 0.04}}}})}};
  auto still = OR::image(JSONValue::object(), "sk");
  EXPECT_EQ(still.data, "PNG");
  EXPECT_EQ(still.type, "image/png");
  EXPECT_EQ(still.cost, 0.04);
  // A link in place of the data, an empty list, an empty item, bad base64 and text that isn't JSON
  // must all end in the same no_image error, not in a parser's own exception.
  for (const char* body : {R"({"data":[{"url":"https://x/y.png"}]})", R"({"data":[]})", R"({"data":[{}]})",
                           R"({"data":[{"b64_json":"@@"}]})", "not json"}) {
    SCOPED_TRACE(body);
    service.steps = {{200, body}};
    auto e = failure([] { OR::image(JSONValue::object(), "sk"); });
    EXPECT_EQ(e.code(), "no_image");
    EXPECT_EQ(e.message(), "OpenRouter sent no image.");
  }
  OR::costLookups = saved;
}

TEST(OpenRouterCalls, VideoJobsArePolledUntilTheyEnd) {
  Scripted service;
  OR::OverridesScope scope({.transport = service.transport(), .pollInterval = 0.01});
  // An answer with a status but no id can't be polled later, so submitting fails even though the
  // request itself succeeded.
  service.steps = {{200, R"({"status":"pending"})"}};
  EXPECT_EQ(failure([] { OR::submitVideo(JSONValue::object(), "sk"); }).message(), "OpenRouter didn’t start the shot.");
  // The job keeps the number of unsigned URLs, here three.
  service.steps = {{200, R"({"id":"v1","unsigned_urls":["a","b","c"]})"}};
  EXPECT_EQ(OR::submitVideo(JSONValue::object(), "sk").urls, 3);

  std::vector<std::string> seen;
  // Progress is called for every answered poll, the completed one included, so seen holds all
  // three states in order.
  auto progress = [&](const OR::VideoJob& job) { seen.push_back(job.status); };
  service.steps = {{200, R"({"id":"v1","status":"queued"})"},
                   {200, R"({"id":"v1","status":"in_progress"})"},
                   {200, R"({"id":"v1","status":"completed","usage":{"cost":1.2},"generation_id":"g"})"}};
  auto done = OR::waitForVideo("v1", "sk", 600, progress);
  EXPECT_EQ(seen, (std::vector<std::string>{"queued", "in_progress", "completed"}));
  EXPECT_EQ(done.cost, 1.2);
  EXPECT_EQ(done.generationID, "g");

  // Four failed polls then an answer go on; a failure, an answer, four more
  // go on too; five in a row end the wait with the fifth error.
  service.steps = {{-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {200, R"({"status":"running"})"},
                   {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {200, R"({"status":"completed"})"}};
  EXPECT_EQ(OR::waitForVideo("v1", "sk", 600, nullptr).status, "completed");
  // An HTTP error counts towards the run of five just as a dropped connection does. Its message is
  // passed on with the status in brackets.
  service.steps = {{-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {503, "{\"message\":\"busy\"}"}};
  EXPECT_EQ(failure([] { OR::waitForVideo("v1", "sk", 600, nullptr); }).message(), "OpenRouter said: busy (503)");

  // The service's reason goes into the sentence, and the closing full stop is added to it.
  service.steps = {{200, R"({"status":"failed","error":{"message":"Content refused"}})"}};
  EXPECT_EQ(failure([] { OR::waitForVideo("v1", "sk", 600, nullptr); }).message(),
            "OpenRouter couldn’t make the shot: Content refused.");
  // An expired job ends the wait as a failed shot, even with no error message in the answer.
  service.steps = {{200, R"({"status":"expired"})"}};
  EXPECT_EQ(failure([] { OR::waitForVideo("v1", "sk", 600, nullptr); }).code(), "shot_failed");
  // Past its limit while still running: the limit in whole minutes.
  service.steps = {{200, R"({"status":"running"})"}};
  auto late = failure([&] { OR::waitForVideo("v1", "sk", 0, nullptr); });
  EXPECT_EQ(late.code(), "shot_timeout");
  EXPECT_EQ(late.message(), "The shot took longer than 0 minutes.");
  EXPECT_EQ(OR::shotTooLong(600), "The shot took longer than 10 minutes.");
  // Minutes are cut, not rounded: 90 seconds is 1 minute, and the plural stays.
  EXPECT_EQ(OR::shotTooLong(90), "The shot took longer than 1 minutes.");

  // Fetching the finished video has three tries, so two drops followed by an answer succeed.
  service.steps = {{-1, ""}, {-1, ""}, {200, "MOOV"}};
  EXPECT_EQ(OR::videoContent("v1", 0, "sk"), "MOOV");
  EXPECT_EQ(service.asked.back().url, OR::base() + "/videos/v1/content?index=0");
  // The third drop uses up the last try, and the waiting "late" answer is never asked for.
  service.steps = {{-1, ""}, {-1, ""}, {-1, ""}, {200, "late"}};
  EXPECT_EQ(failure([] { OR::videoContent("v1", 0, "sk"); }).code(), "openrouter_unreachable");
}

TEST(OpenRouterCalls, AStopEndsAPollWaitAtOnce) {
  Scripted service;
  // The poll interval is 600 seconds, so the test can only finish quickly if the stop request
  // interrupts the wait between polls.
  OR::OverridesScope scope({.transport = service.transport(), .pollInterval = 600});
  service.steps = {{200, R"({"status":"running"})"}};
  std::stop_source stop;
  std::promise<KorvessanError> ended;
  // The wait runs on its own thread, wrapped in OR::carry, and must reach the scripted transport
  // from there. The promise hands the resulting error back to the test thread.
  std::thread waiter(OR::carry(
      [&] { ended.set_value(failure([&] { OR::waitForVideo("v1", "sk", 6000, nullptr, stop.get_token()); })); }));
  // Spins until the first request has been recorded, so the stop comes after polling has begun.
  // The lock is released at the end of each pass, which lets the transport take it.
  while (true) {
    std::lock_guard guard(service.lock);
    if (!service.asked.empty()) break;
  }
  stop.request_stop();
  // Blocks until the wait has ended. The thread still has to be joined, since destroying a
  // joinable std::thread terminates the program.
  EXPECT_EQ(ended.get_future().get().code(), "cancelled");
  waiter.join();
}

TEST(OpenRouterCalls, TheCostOfAGeneration) {
  Scripted service;
  OR::OverridesScope scope({.transport = service.transport()});
  auto saved = OR::costLookups;
  // Three entries allow three look-ups, all without delay.
  OR::costLookups = {0.0, 0.0, 0.0};
  std::vector<std::string> lines;
  // The observer writes to a local vector by reference, so it has to be removed before the test
  // returns.
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string& category, const std::string& message) {
    if (category == "made") lines.push_back(message);
  });
  // A reported cost above zero is taken as it is, with no request made. The cases below show that
  // zero and negative costs count as not reported, and that an empty id counts as no id.
  EXPECT_EQ(OR::cost(0.42, "gen", "sk"), 0.42);
  EXPECT_TRUE(service.asked.empty());
  EXPECT_EQ(OR::cost(std::nullopt, std::nullopt, "sk"), std::nullopt);
  EXPECT_EQ(OR::cost(0.0, "", "sk"), std::nullopt);
  // The first look-up fails with a 500 and the second finds 0.126, which the log shows as $0.13.
  service.steps = {{500, "{}"}, {200, R"({"data":{"total_cost":0.126}})"}};
  EXPECT_EQ(OR::cost(0.0, "gen", "sk"), 0.126);
  // When total_cost is null, usage is read in its place.
  service.steps = {{200, R"({"data":{"total_cost":null,"usage":0.02}})"}};
  EXPECT_EQ(OR::cost(-1.0, "gen", "sk"), 0.02);
  // An answer without data, one that isn't JSON and one with empty data use up all three look-ups,
  // and the result is no cost instead of an error.
  service.steps = {{200, "{}"}, {200, "not json"}, {200, R"({"data":{}})"}};
  EXPECT_EQ(OR::cost(std::nullopt, "gen", "sk"), std::nullopt);
  // An empty list means no look-up is made even with a generation id, so the request count must
  // not change.
  OR::costLookups = {};
  size_t before = service.asked.size();
  EXPECT_EQ(OR::cost(std::nullopt, "gen", "sk"), std::nullopt);
  EXPECT_EQ(service.asked.size(), before);
  KorvessanLog::setObserver(nullptr);
  // Six lines for seven calls: the first call had its cost already and logs nothing.
  EXPECT_EQ(lines, (std::vector<std::string>{"No cost came back and no record to look it up in; counting the estimate",
                                             "No cost came back and no record to look it up in; counting the estimate",
                                             "Cost read from the generation record: $0.13",
                                             "Cost read from the generation record: $0.02",
                                             "The generation record gave no cost; counting the estimate",
                                             "The generation record gave no cost; counting the estimate"}));
  OR::costLookups = saved;
}

TEST(OpenRouterCalls, TheCostReadIsLoggedWithAPointWhateverTheLocale) {
  Scripted service;
  OR::OverridesScope scope({.transport = service.transport()});
  auto saved = OR::costLookups;
  OR::costLookups = {0.0};
  std::vector<std::string> lines;
  KorvessanLog::setObserver([&](KorvessanLog::Level, const std::string& category, const std::string& message) {
    if (category == "made") lines.push_back(message);
  });
  {
    // Lives only for this block, around both the parsing and the logging. 1.256 must be read in
    // full and logged as $1.26, not $1,26.
    testing::CommaLocale comma;
    service.steps = {{200, R"({"data":{"total_cost":1.256}})"}};
    EXPECT_EQ(OR::cost(std::nullopt, "gen", "sk"), 1.256);
  }
  KorvessanLog::setObserver(nullptr);
  OR::costLookups = saved;
  EXPECT_EQ(lines, (std::vector<std::string>{"Cost read from the generation record: $1.26"}));
}

TEST(OpenRouterCalls, ModelListsAndKeyInformation) {
  Scripted service;
  OR::OverridesScope scope({.transport = service.transport(), .service = "korvessan.test.none"});
  // The second answer has an object where a list is expected, which must give an empty list and
  // not an error.
  service.steps = {{200, R"({"data":[{"id":"a"},{"id":"b"}]})"}, {200, R"({"data":{"id":"a"}})"}};
  EXPECT_EQ(OR::models("audio").size(), 2u);
  EXPECT_TRUE(OR::videoModels().empty());
  EXPECT_EQ(service.asked[0].url, OR::base() + "/models?output_modalities=audio");
  // Goes through the requests for both lists, since neither may carry a key.
  for (const auto& request : service.asked)
    for (const auto& [name, value] : request.headers) EXPECT_NE(name, "Authorization");

  // The null limit_remaining makes the remaining amount come from effective_budget, 7.5. The free
  // tier flag is absent and reads as false. The second answer is an array, not an object, and
  // gives a default KeyInfo without throwing.
  service.steps = {
      {200,
       R"({"data":{"label":"sk-or-v1-abc...","limit_remaining":null,"effective_budget":{"remaining_usd":7.5},"usage":2.5}})"},
      {200, "[]"}};
  OR::KeyInfo info = OR::keyInfo("sk");
  EXPECT_EQ(info.label, "sk-or-v1-abc...");
  EXPECT_EQ(info.remaining, 7.5);
  EXPECT_EQ(info.usage, 2.5);
  EXPECT_FALSE(info.isFreeTier);
  EXPECT_EQ(OR::keyInfo("sk"), OR::KeyInfo{});
}

}  // namespace
}  // namespace korvessan
