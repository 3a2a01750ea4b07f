// No word that was said is lost to the sound model's check, on every
// engine's path: the words each real engine hears in spoken takes where the
// check once dropped them, with the sound model on the machine, against the
// words the same engine hears with it off. Takes made from real voices and
// recordings (SaidTakes.hpp); the whole set is the said-words benchmark's.

#include "core/KorvessanError.hpp"
#include "media/HubModels.hpp"
#include "media/MediaFixtures.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/SaidTakes.hpp"
#include "media/speech/SpokenStretches.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace korvessan {
namespace said_words {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TestFolder;

// Takes a word was lost in: typing at the voice's level, a voice whose
// seconds average under the quiet level, a cartoon's "Let's go." the model
// takes for a cat, a chant, a tune at the voice's level, one short word,
// and a voice 4 dB under applause, which the model hears as the crowd alone
// in every second.
const std::vector<std::string> rows = {"typing 0", "quiet -50", "cartoon",    "chant",
                                       "tune 0",   "word Cut!", "applause +4"};
// pocketsphinx gives no sign of its own that a word was said: the words it
// makes up over applause alone, wind or traffic have posteriors near 1 and
// acoustic scores a frame as good as or better than a voice's under loud
// applause (0.65 and under), and language-model scores alike. So under
// applause heard in every second nothing keeps its words: the benchmark
// counts that loss.
const std::vector<std::string> pocketsphinxRows = {"typing 0", "quiet -50", "cartoon", "chant", "tune 0", "word Cut!"};

using Hear = std::function<std::vector<std::string>(const said::Take&, const fs::path&)>;

std::vector<std::string> wordsOf(const std::function<SourceTranscript()>& transcribe) {
  std::vector<std::string> out;
  try {
    for (const TranscriptWord& w : transcribe().words) out.push_back(w.text);
  } catch (const KorvessanError& e) {
    if (e.code() != "no_speech") throw;
  }
  return out;
}

// Each take heard with the sound model off, then with it on; `atOnce`
// hears the takes each on a thread of its own.
void keepsEveryWord(const Hear& hear, const fs::path& folder, const fs::path& soundModel, bool atOnce,
                    const std::vector<std::string>& chosen = rows) {
  const fs::path python = testing::pythonEnvironment().value_or(fs::path());
  said::Maker m{folder / "takes", python};
  fs::create_directories(m.folder);
  std::vector<said::Take> takes;
  for (const std::string& row : chosen) takes.push_back(said::take(m, row));
  auto all = [&](const std::string& way) {
    std::vector<std::vector<std::string>> heard(takes.size());
    std::vector<std::string> failed(takes.size());
    auto one = [&](size_t i) {
      try {
        heard[i] = hear(takes[i], folder / (way + std::to_string(i)));
      } catch (const std::exception& e) {
        failed[i] = e.what();
      }
    };
    std::vector<std::thread> runs;
    for (size_t i = 0; i < takes.size(); ++i)
      if (atOnce)
        runs.emplace_back(one, i);
      else
        one(i);
    for (std::thread& run : runs) run.join();
    for (size_t i = 0; i < takes.size(); ++i) EXPECT_EQ(failed[i], "") << takes[i].name;
    return heard;
  };
  std::vector<std::vector<std::string>> off, on;
  {
    ScopedEnv none("KORVESSAN_SOUND_MODEL", "none");
    off = all("off");
  }
  {
    ScopedEnv model("KORVESSAN_SOUND_MODEL", soundModel.string());
    on = all("on");
  }
  // A word said holds a letter or a digit: Whisper, decoding each run
  // afresh, writes a pause as "..." in one run and not in the next.
  auto spoken = [](const std::vector<std::string>& words) {
    return size_t(std::count_if(words.begin(), words.end(), [](const std::string& w) {
      return std::any_of(w.begin(), w.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || std::isalnum(u);
      });
    }));
  };
  size_t said = 0, kept = 0;
  for (size_t i = 0; i < takes.size(); ++i) {
    SCOPED_TRACE(takes[i].name);
    std::string without, with;
    for (const std::string& w : off[i]) without += w + " ";
    for (const std::string& w : on[i]) with += w + " ";
    const size_t before = spoken(off[i]), after = spoken(on[i]);
    said += before;
    kept += std::min(after, before);
    EXPECT_GE(after, before) << "off: " << without << "\non: " << with;
  }
  ASSERT_GT(said, 0u);
  EXPECT_GE(kept * 100, said * 99) << kept << " of " << said;
}

fs::path soundModel() {
  ScopedEnv fetched("KORVESSAN_SOUND_MODEL", std::nullopt);
  if (std::optional<fs::path> folder = SoundModel::installed()) return *folder;
  return SoundModel::install();
}

TEST(SaidWords, WhisperKeepsEveryWordSaid) {
  TestFolder folder;
  const fs::path model = soundModel();
  std::optional<fs::path> env = testing::pythonEnvironment();
  ASSERT_TRUE(env) << "The build folder's Python environment isn't there; scripts/install-deps makes it.";
  const testing::HubModel& tiny = testing::whisperTiny();
  ASSERT_FALSE(tiny.model.empty()) << tiny.reason;
  ScopedEnv path("PATH", (*env / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin"));
  keepsEveryWord(
      [&](const said::Take& take, const fs::path& into) {
        const MediaAsset asset = MediaInspector::inspect(take.file, std::nullopt);
        return wordsOf(
            [&] { return WhisperTranscriber::transcribe(asset, asset.audio[0].id, "en", tiny.model, into); });
      },
      folder.path(), model, true);
}

TEST(SaidWords, TheOnDeviceModelKeepsEveryWordSaid) {
  TestFolder folder;
  const fs::path model = soundModel();
  LocalTranscriber::installModel("en-US");
  keepsEveryWord(
      [&](const said::Take& take, const fs::path& into) {
        const MediaAsset asset = MediaInspector::inspect(take.file, std::nullopt);
        return wordsOf([&] { return LocalTranscriber::transcribe(asset, asset.audio[0].id, "en", into); });
      },
      folder.path(), model, false);
}

TEST(SaidWords, PocketsphinxKeepsEveryWordSaid) {
  TestFolder folder, hub;
  const fs::path model = soundModel();
  keepsEveryWord(
      [&](const said::Take& take, const fs::path& into) {
        // The speech model out of reach, once the takes are made with the voices fetched.
        ScopedEnv cache("HF_HUB_CACHE", hub.path().string());
        ScopedEnv endpoint("HF_ENDPOINT", "http://127.0.0.1:9");
        const MediaAsset asset = MediaInspector::inspect(take.file, std::nullopt);
        return wordsOf([&] { return LocalTranscriber::transcribe(asset, asset.audio[0].id, "en", into); });
      },
      folder.path(), model, false, pocketsphinxRows);
}

TranscriptWord wordAt(const std::string& text, double start, double end) {
  return TranscriptWord{text + std::to_string(start), text,
                        MediaRange(MediaTime::fromSeconds(start), MediaTime::fromSeconds(end - start))};
}

// The set's takes, made as a case asks for them, and two stretches of words
// on each: a word alone at the start, and a phrase where the voice is, one
// of whose words the recogniser is unsure of.
struct SaidWordsChecked : ::testing::Test {
  TestFolder folder;
  ScopedEnv model{"KORVESSAN_SOUND_MODEL", soundModel().string()};
  said::Maker m{folder.path() / "takes", testing::pythonEnvironment().value_or(fs::path())};
  const std::vector<TranscriptWord> words = {wordAt("oh", 0.1, 0.5), wordAt("the", 2.9, 3.2), wordAt("set", 3.3, 3.8),
                                             wordAt("and", 3.9, 4.2), wordAt("quiet", 4.3, 4.8)};
  void SetUp() override { fs::create_directories(m.folder); }
  static bool sure(const TranscriptWord& w) { return w.text != "and"; }
  std::vector<SoundIndexer::Said> said() const {
    std::vector<SoundIndexer::Said> out;
    for (const TranscriptWord& w : words) out.push_back({w.range.start.seconds(), w.range.end().seconds()});
    return out;
  }
};

// The check hears first one second of each stretch and the rest only of a
// stretch that second says no voice is in: what it keeps is what the rule
// keeps on the whole take heard.
TEST_F(SaidWordsChecked, TheSecondsTheCheckHearsKeepWhatTheWholeTakeWould) {
  size_t lost = 0, kept = 0;
  for (const char* row : {"alone", "applause +4", "typing 0", "none crowd", "none wind", "none siren"}) {
    SCOPED_TRACE(row);
    const said::Take take = said::take(m, row);
    std::vector<TranscriptWord> checked = words;
    SpokenStretches::keepSpoken(take.file, checked, {}, "the test", sure);
    const std::vector<SoundIndexer::Window> whole = SoundIndexer::classify(take.file, {}, said());
    const size_t seconds = whole.size();
    std::vector<TranscriptWord> ruled = words;
    SpokenStretches::keepSpoken(SpokenStretches::withoutAVoice(whole, seconds, false),
                                SpokenStretches::withoutAVoice(whole, seconds, true),
                                SpokenStretches::tracesOfAVoice(whole, seconds), ruled, sure);
    std::string a, b;
    for (const TranscriptWord& w : checked) a += w.text + " ";
    for (const TranscriptWord& w : ruled) b += w.text + " ";
    EXPECT_EQ(a, b);
    lost += words.size() - ruled.size();
    kept += ruled.size();
  }
  // Both ways are seen: words kept and words dropped.
  EXPECT_GT(lost, 0u);
  EXPECT_GT(kept, 0u);
}

// The model hears a take's sounding seconds while a recogniser hears its
// words; the check then finds every clip it asks for among them, heard as
// it would have heard them itself, and keeps the same words.
TEST_F(SaidWordsChecked, TheSecondsHeardWhileTheWordsAreRecognisedAreTheChecksOwn) {
  const std::vector<SoundIndexer::Said> said = SaidWordsChecked::said();
  auto same = [](const std::vector<SoundIndexer::Window>& a, const std::vector<SoundIndexer::Window>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i].start != b[i].start || a[i].label != b[i].label || a[i].labels != b[i].labels) return false;
    return true;
  };
  size_t lost = 0;
  for (const char* row : {"alone", "applause +4", "quiet -46", "typing 0", "none wind", "none crowd"}) {
    SCOPED_TRACE(row);
    const said::Take take = said::take(m, row);
    const std::vector<SoundIndexer::Window> fresh = SoundIndexer::classify(take.file, {}, said);
    const std::vector<bool> every(fresh.size(), true);
    // What the model is asked of the whole take, heard once.
    SoundModel::Recall asked;
    {
      SoundModel::Recalling within(asked);
      EXPECT_TRUE(same(SoundIndexer::classify(take.file, {}, said, every), fresh));
    }
    ASSERT_GT(asked.size(), 0u);

    SpokenStretches::HeardAhead ahead(take.file, {});
    ahead.wait();
    EXPECT_EQ(ahead.recall().size(), asked.size());
    {
      // Heard again from what was heard ahead: the same, and nothing new asked of the model.
      SoundModel::Recalling within(ahead.recall());
      EXPECT_TRUE(same(SoundIndexer::classify(take.file, {}, said, every), fresh));
    }
    EXPECT_EQ(ahead.recall().size(), asked.size());

    std::vector<TranscriptWord> alone = words, withAhead = words;
    SpokenStretches::keepSpoken(take.file, alone, {}, "the test", sure);
    SpokenStretches::keepSpoken(take.file, withAhead, {}, "the test", sure, &ahead);
    EXPECT_EQ(ahead.recall().size(), asked.size());
    std::string a, b;
    for (const TranscriptWord& w : alone) a += w.text + " ";
    for (const TranscriptWord& w : withAhead) b += w.text + " ";
    EXPECT_EQ(a, b);
    lost += words.size() - alone.size();
  }
  EXPECT_GT(lost, 0u);
}

}  // namespace said_words
}  // namespace korvessan
