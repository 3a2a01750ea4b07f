/*
 * Follows the check of made pictures and shots from the choice of frames and questions, through
 * the verdict drawn from the answers, to a whole check put to two models. The early tests call
 * single steps with plain values; the later ones run ffmpeg and ffprobe, which must be installed.
 * In the last test a scripted transport answers in place of the service, and its steps share one
 * spend ledger and one list of asked models. Their order therefore matters: the recorded costs are
 * counted before an extra entry lifts the month to its cap.
 */
#include "../../cli/Subprocess.hpp"
#include "core/made/OpenRouter.hpp"
#include "core/store/SharedSettings.hpp"
#include "media/made/MadeChecker.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;
using Verdict = MadeCheck::Verdict;

// Fills in only the choice for each question id, so frames judged from this reply have no
// confidence. Questions left out of the map are simply unanswered.
Decisions::Reply replyOf(std::map<std::string, std::string> choices, std::optional<double> cost = std::nullopt) {
  Decisions::Reply reply;
  for (auto& [id, choice] : choices) reply.answers[id] = Decisions::Answer{choice, {}, std::nullopt};
  reply.version = "openai/gpt-6-luna-decisions";
  reply.cost = cost;
  return reply;
}

TEST(MadeChecker, MomentsKindsAndQuestions) {
  struct Case {
    double duration;
    std::vector<double> moments;
  };
  // Up to 0.2 seconds, or with a duration that isn't a number, one frame at 0 is enough. Longer
  // ones give the four quarter points and then a moment 0.1 before the end: 10 gives 9.9, and 0.21
  // gives 0.11, which stays last in the list although 0.1575 is later.
  for (const Case& c : {Case{0.2, {0}}, Case{0.21, {0, 0.0525, 0.105, 0.1575, 0.11}}, Case{10, {0, 2.5, 5, 7.5, 9.9}},
                        Case{std::nan(""), {0}}}) {
    SCOPED_TRACE(c.duration);
    auto got = MadeChecker::moments(c.duration);
    ASSERT_EQ(got.size(), c.moments.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.moments[i], 1e-12);
  }
  std::vector<MadeKind> checked;
  // Goes through the enum's whole name table, so a kind added there that gets checked shows up as
  // a mismatch below.
  for (auto [kind, name] : EnumNames<MadeKind>::names)
    if (MadeChecker::checks(kind)) checked.push_back(kind);
  EXPECT_EQ(checked, (std::vector<MadeKind>{MadeKind::still, MadeKind::shot, MadeKind::extension, MadeKind::bridge,
                                            MadeKind::changedShot}));

  // A description of nothing but white space counts as none: no text part quotes it, and no
  // question asks about it.
  auto still = MadeChecker::request(MadeKind::still, "  \n", {0}, {"JPEG"});
  ASSERT_EQ(still.state.size(), 2u);
  EXPECT_EQ(still.state[0], Decisions::Part::text("A still made for a film:"));
  EXPECT_EQ(still.state[1], Decisions::Part::image("JPEG"));
  EXPECT_EQ(still.questions.size(), 1u);
  EXPECT_EQ(still.questions.at("look1").instructions,
            "Look only at the picture. Is anything in it broken the way made pictures break?");

  auto shot = MadeChecker::request(MadeKind::shot, " a dog runs\n", {0, 2.5, 5, 7.5, 9.9}, {"1", "2", "3", "4", "5"});
  std::vector<std::string> texts;
  for (const auto& part : shot.state)
    if (part.kind == Decisions::Part::Kind::text) texts.push_back(part.value);
  // Times are rounded to whole seconds with halves going up, so 2.5 reads 0:03 and 9.9 reads 0:10.
  // The description is quoted after the frames, with its outer white space trimmed.
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "5 frames of one shot made for a film, in order.", "Frame 1 of 5, at 0:00, the start:",
                       "Frame 2 of 5, at 0:03:", "Frame 3 of 5, at 0:05:", "Frame 4 of 5, at 0:08:",
                       "Frame 5 of 5, at 0:10, the end:", "It was made from this description: “a dog runs”"}));
  // Five look questions, one for each frame, plus morph, same and asked: the ids that the first
  // case of the next test answers.
  EXPECT_EQ(shot.questions.size(), 8u);
  EXPECT_EQ(shot.questions.at("look3").instructions,
            "Look only at frame 3 of 5. Is anything in it broken the way made pictures break?");
  EXPECT_EQ(shot.questions.at("morph").choices[1].second,
            "Something changes shape or turns into something else, appears from nothing, vanishes, or melts between "
            "frames, and the description doesn't ask for it.");
  EXPECT_EQ(shot.questions.at("same").instructions,
            "Compare frame 1 with frame 5. Is anyone in them still the same person, and is it still the same place?");
  // With no description, the choice loses its closing clause about what the description asks for.
  EXPECT_EQ(MadeChecker::questions(MadeKind::shot, "", 5).at("morph").choices[1].second,
            "Something changes shape or turns into something else, appears from nothing, vanishes, or melts between "
            "frames.");
}

TEST(MadeChecker, AnswersBecomeAVerdictWithItsFindings) {
  struct Case {
    const char* name;
    std::vector<double> moments;
    std::map<std::string, std::string> choices;
    Verdict verdict;
    std::vector<std::string> findings;
    std::string shortLine;
  };
  // In the second list 0, 0.25 and 0.5 round to 0:00, 0:00 and 0:01. Equal times aren't merged, so
  // a finding can name the same second twice.
  const std::vector<double> ten = {0, 2.5, 5, 7.5, 9.9}, one = {0, 0.25, 0.5, 0.75, 0.9};
  // The worst answer sets the verdict, and a missing answer or an unknown label such as "Broken"
  // or "fine" counts as clean. Findings name all the frames at fault, while the short line names
  // the first broken one only, and no time at all when the fault isn't in a single frame. A
  // still's findings leave out times, as it has just one moment.
  const Case cases[] = {
      {"two broken frames and part of the ask",
       ten,
       {{"look1", "broken"},
        {"look2", "clean"},
        {"look3", "broken"},
        {"look4", "clean"},
        {"look5", "clean"},
        {"morph", "moves"},
        {"same", "same"},
        {"asked", "partly"}},
       Verdict::broken,
       {"Something looks broken at 0:00 and 0:05", "It shows only part of what was asked."},
       "Looks broken at 0:00"},
      {"three minor frames of a second",
       one,
       {{"look1", "minor"}, {"look2", "minor"}, {"look3", "minor"}},
       Verdict::minor,
       {"Slightly off at 0:00, 0:00 and 0:01"},
       "Slightly off"},
      {"a broken still",
       {0},
       {{"look1", "broken"}},
       Verdict::broken,
       {"Something in it looks broken."},
       "Looks broken at 0:00"},
      {"a minor still",
       {0},
       {{"look1", "minor"}},
       Verdict::minor,
       {"It looks slightly off in places."},
       "Slightly off"},
      {"labels read exactly", {0}, {{"look1", "Broken"}}, Verdict::clean, {}, "Looks clean"},
      {"not what was asked",
       {0},
       {{"look1", "fine"}, {"asked", "no"}},
       Verdict::broken,
       {"It doesn’t show what was asked."},
       "Looks broken"},
      {"morphs and drifts",
       ten,
       {{"morph", "morphs"}, {"same", "drifted"}},
       Verdict::broken,
       {"Something changes shape or appears from nothing instead of moving.",
        "A person or the place turns into someone or somewhere else by the end."},
       "Looks broken"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MadeCheck made = MadeChecker::check(replyOf(c.choices, 0.01), c.moments, 1700000000);
    EXPECT_EQ(made.verdict, c.verdict);
    EXPECT_EQ(made.findings, c.findings);
    EXPECT_EQ(made.shortLine(), c.shortLine);
    EXPECT_EQ(made.frames.size(), c.moments.size());
    // Set whatever the verdict is, on broken results too.
    EXPECT_TRUE(made.shadow);
    EXPECT_EQ(made.spend, 0.01);
    EXPECT_EQ(decode<MadeCheck>(encode(made)), made);
  }
  // look1 has no answer, so the first frame is clean and only the second is named, 9.9 as 0:10.
  // For the editor 2.4999 is rounded to 2.5, and a missing confidence leaves no key behind.
  MadeCheck shown = MadeChecker::check(replyOf({{"look2", "broken"}}), {2.4999, 9.9}, 0);
  EXPECT_FALSE(shown.frames[0].confidence);
  EXPECT_EQ(shown.forEditor(),
            (JSONValue{{"verdict", "broken"},
                       {"findings", {"Something looks broken at 0:10"}},
                       {"shadow", true},
                       {"frames", {{{"at", 2.5}, {"verdict", "clean"}}, {{"at", 9.9}, {"verdict", "broken"}}}}}));
  EXPECT_FALSE(MadeCheck::holdsBack);
}

// ffprobe's width and height of a picture.
std::string sizeOf(const std::string& bytes, const fs::path& folder) {
  fs::path file = folder / "probe.jpg";
  std::ofstream(file, std::ios::binary) << bytes;
  // ffprobe looks at the content, not the extension, so the codec tells whether the bytes really
  // are JPEG. It prints fields in its own order, codec first, whatever the order asked for here.
  return subprocess::runProgram({"ffprobe", "-v", "error", "-show_entries", "stream=width,height,codec_name", "-of",
                                 "csv=p=0", file.string()},
                                "")
      .out;
}

std::string picture(const fs::path& folder, const std::string& size) {
  fs::path file = folder / ("frame-" + size + ".png");
  // Draws one frame of a test pattern. -y is needed because calls with the same size write to the
  // same file, and ffmpeg won't overwrite it unasked.
  subprocess::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=" + size + ":d=0.04",
                          "-frames:v", "1", file.string()},
                         "");
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(MadeChecker, SmallFramesAreEnlargedForTheModels) {
  TestFolder folder;
  // The longer side grows to 1024 and the shape is kept: 320 × 3.2 = 1024 and 180 × 3.2 = 576. The
  // enlarged picture comes back as JPEG although a PNG went in.
  EXPECT_EQ(sizeOf(MadeChecker::fitted(picture(folder.path(), "320x180"), 1024), folder.path()), "mjpeg,1024,576\n");
  const std::string large = picture(folder.path(), "1024x576");
  // Already large enough, so the very same bytes come back, still PNG. Bytes that can't be decoded
  // are passed through in the same way, without an error.
  EXPECT_EQ(MadeChecker::fitted(large, 1024), large);
  EXPECT_EQ(MadeChecker::fitted("not a picture", 1024), "not a picture");
}

// Each model answers from its own script; what every ask carried is kept.
struct Models {
  // Guards the script and the list while a check runs, since the models may be asked from several
  // threads. The test itself changes byModel only between checks.
  std::mutex lock;
  std::map<std::string, std::pair<int, std::string>> byModel;
  std::vector<std::string> asked;
  // The returned function keeps a pointer to this object, so the object must outlive each scope
  // that uses the transport.
  OpenRouter::Transport transport() {
    return [this](const OpenRouter::HTTPRequest& request, std::stop_token) {
      std::string model = JSONValue::parse(*request.body)["model"];
      std::lock_guard guard(lock);
      asked.push_back(model);
      // at() throws for a model without a script, so an unexpected ask can't pass unnoticed.
      auto [status, body] = byModel.at(model);
      return OpenRouter::HTTPResponse{body, status, {}};
    };
  }
};

TEST(MadeChecker, AWholeCheckAsksEveryModelAtOnce) {
  TestFolder folder;
  // Kept so that the end of the test can put the process-wide settings back for the tests that
  // follow.
  auto saved = SharedSettings::defaults();
  SharedSettings::setDefaults(std::make_shared<SettingsStore>(folder / "settings.json"));
  Models models;
  const std::string ok = R"({"answers":{"look1":{"choice":"clean"}},"usage":{"cost":0.003}})";
  // Key, ledger and limits are all replaced for the life of this scope, so the user's own key and
  // spending stay out of the test.
  OpenRouter::OverridesScope scope({.transport = models.transport(),
                                    .key = "sk-or-test",
                                    .ledger = folder / "spend.json",
                                    .limits = SpendLimits{5, 50.0}});
  std::vector<double> read;
  // The duration is 10 seconds, yet the still is expected to be read at 0 alone: its kind decides,
  // not the length reported here.
  MadeChecker::Reading reading{[](const fs::path&) { return std::optional<double>(10); },
                               [&](const fs::path&, double at, bool isImage, int maxDimension) {
                                 EXPECT_EQ(maxDimension, 1024);
                                 EXPECT_TRUE(isImage);
                                 read.push_back(at);
                                 return picture(folder.path(), "320x240");
                               }};
  // The order of this list matters: when both answer, the first one's check leads and the other
  // goes to others. Failures are reported in the same order.
  const std::vector<std::string> both = Decisions::frameVersions;
  struct Case {
    const char* name;
    std::pair<int, std::string> luna, jev;
    std::string first;
    size_t others;
    std::string failure;
  };
  // One good answer is enough, and a failed model is simply left out of others. A reply with
  // status 200 but no answers counts as a failure too, so the last case has none left and the two
  // reasons are joined into one message.
  const Case cases[] = {
      {"only the second answers", {500, "{}"}, {200, ok}, "typesafe/jev-1.14", 0, ""},
      {"both answer", {200, ok}, {200, ok}, "openai/gpt-6-luna-decisions", 1, ""},
      {"neither",
       {401, R"({"error":{"message":"No auth"}})"},
       {200, "{}"},
       "",
       0,
       "openai/gpt-6-luna-decisions: OpenRouter said: No auth (401) typesafe/jev-1.14: OpenRouter sent no answers."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models.byModel = {{both[0], c.luna}, {both[1], c.jev}};
    if (c.failure.empty()) {
      auto checked =
          MadeChecker::check(folder / "still.png", MadeKind::still, "", "film-1", "turnover-1", both, reading);
      EXPECT_EQ(checked.check.version, c.first);
      EXPECT_EQ(checked.others.size(), c.others);
    } else {
      try {
        MadeChecker::check(folder / "still.png", MadeKind::still, "", "film-1", "turnover-1", both, reading);
        ADD_FAILURE() << "checked";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "unchecked");
        EXPECT_EQ(e.message(), c.failure);
      }
    }
  }
  // Without a key every ask fails before it is sent, once the frames are read.
  {
    // No key is given, and the service name is one under which none is expected to be found.
    OpenRouter::OverridesScope keyless({.transport = models.transport(),
                                        .service = "korvessan.test.none",
                                        .ledger = folder / "spend.json",
                                        .limits = SpendLimits{5, 50.0}});
    size_t before = models.asked.size();
    try {
      MadeChecker::check(folder / "still.png", MadeKind::still, "", std::nullopt, std::nullopt, both, reading);
      ADD_FAILURE() << "checked without a key";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.message(),
                "openai/gpt-6-luna-decisions: Add an OpenRouter key in Settings › Engines. typesafe/jev-1.14: Add an "
                "OpenRouter key in Settings › Engines.");
    }
    EXPECT_EQ(models.asked.size(), before);
  }
  // Three cases and the keyless check, with one frame each: the frame is read once for a check and
  // shared by both models, not read again for each.
  EXPECT_EQ(read, (std::vector<double>{0, 0, 0, 0}));
  // Each ask recorded its own cost: one, two, none.
  auto entries = SpendLedger::entries();
  ASSERT_EQ(entries.size(), 3u);
  for (const auto& e : entries) {
    EXPECT_EQ(e.kind, SpendKind::checking);
    // The film id passed to the check reaches each entry. The keyless check passed none, so an
    // entry from it would fail here.
    EXPECT_EQ(e.filmID, "film-1");
  }

  // At the month's cap nothing is read or asked; just under it, the check goes ahead.
  SpendEntry spent;
  spent.id = "spend-cap";
  // Dated now, so that it counts towards the current month.
  spent.at = static_cast<double>(std::time(nullptr));
  spent.kind = SpendKind::shot;
  spent.service = "openrouter";
  spent.version = "v";
  // The three answers above cost 0.003 each, 0.009 together, so this entry brings the month to 50,
  // past the 49.99 allowed below.
  spent.estimate = 50 - 0.009;
  spent.spend = 50 - 0.009;
  SpendLedger::record(spent);
  size_t asked = models.asked.size();
  try {
    OpenRouter::OverridesScope capped(
        {.transport = models.transport(), .ledger = folder / "spend.json", .limits = SpendLimits{5, 49.99}});
    MadeChecker::check(folder / "still.png", MadeKind::still, "", std::nullopt, std::nullopt, both, reading);
    ADD_FAILURE() << "checked past the cap";
  } catch (const KorvessanError& e) {
    // A code of its own, unlike the "unchecked" of models that failed, so callers can tell a
    // reached limit from a failed check.
    EXPECT_EQ(e.code(), "spend_cap");
    EXPECT_EQ(e.message(), "This month’s limit is reached.");
  }
  EXPECT_EQ(models.asked.size(), asked);
  SharedSettings::setDefaults(saved);
}

}  // namespace
}  // namespace korvessan
