// The sound model for real: laion/clap-htsat-fused fetched by name from the
// hub into its cache, hearing recordings that Debian's packages ship (their
// names say what they are: OpenTTD's "Applause" and "Old bus start", Sonic
// Pi's guitar chord and choir, the freedesktop theme's camera shutter) and
// speech espeak-ng speaks. Each case says why its answer is the right one.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/HubStandIn.hpp"
#include "media/MediaFixtures.hpp"
#include "media/footage/HubCache.hpp"
#include "media/index/SoundIndexer.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/library/LibraryMeasuring.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/ClapTextEncoder.hpp"
#include "media/sound/SoundFixtures.hpp"
#include "media/sound/SoundModel.hpp"
#include "media/studies/VideoStudying.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <set>
#include <thread>

namespace korvessan {
namespace {

namespace fs = std::filesystem;
using testing::ffmpeg;
using testing::ScopedEnv;
using testing::TestFolder;

const fs::path sonicPi = "/usr/share/sonic-pi/samples";
const fs::path freedesktop = "/usr/share/sounds/freedesktop/stereo";

// One sound of OpenTTD's sound set, which keeps its WAV files one after
// another in a catalogue: a table of offsets and sizes, then each entry's
// name and its RIFF file.
fs::path openSFX(const std::string& name, const fs::path& folder) {
  std::ifstream in("/usr/share/games/openttd/baseset/opensfx/opensfx.cat", std::ios::binary);
  if (!in) throw KorvessanError("test_media_missing", "OpenTTD's sounds (openttd-opensfx) aren't installed.");
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto word = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, all.data() + at, 4);
    return v;
  };
  const size_t entries = word(0) / 8;
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = word(i * 8) & 0x7fffffff, size = word(i * 8 + 4);
    const size_t length = uint8_t(all[at]);
    const std::string title = all.substr(at + 1, length);
    if (title.rfind("\"" + name + "\"", 0) != 0) continue;
    std::string stem = name;
    std::replace_if(
        stem.begin(), stem.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '-');
    const fs::path file = folder / (stem + ".wav");
    std::ofstream(file, std::ios::binary).write(all.data() + at + 1 + length, std::streamsize(size - 1 - length));
    return file;
  }
  throw KorvessanError("test_media_missing", name + " isn't among OpenTTD's sounds.");
}

// The file as 48 kHz mono, so recordings can be put together by time.
fs::path at48k(const fs::path& from, const fs::path& to) {
  ffmpeg({"-i", from.string(), "-ac", "1", "-ar", "48000", to.string()});
  return to;
}

MediaAsset takeOf(const fs::path& file) {
  MediaAsset take = MediaInspector::inspect(file, std::nullopt);
  take.id = "take-" + file.stem().string();
  take.name = file.stem().string();
  return take;
}

fs::path spoken(const fs::path& file, const std::string& words) {
  const fs::path raw = file.string() + ".espeak.wav";
  testing::runProgram({"espeak-ng", "-w", raw.string(), words});
  return at48k(raw, file);
}

// The first two seconds of a guitar chord, struck over and over.
fs::path guitarLoop(const fs::path& file, double seconds) {
  ffmpeg({"-i", (sonicPi / "guit_em9.flac").string(), "-af",
          "atrim=0:2,aloop=loop=-1:size=96000,atrim=0:" + std::to_string(seconds), "-ac", "1", "-ar", "48000",
          file.string()});
  return file;
}

double covered(const std::vector<IndexSound>& sounds, SoundKind kind) {
  double total = 0;
  for (const IndexSound& s : sounds)
    if (s.kind == kind) total += s.end - s.start;
  return total;
}

std::string described(const std::vector<IndexSound>& sounds) {
  std::string out;
  for (const IndexSound& s : sounds)
    out += fmt::format("{}–{} {} ({}, {:.2f}); ", s.start, s.end, s.label, int(s.kind), s.confidence);
  return out;
}

struct SoundModelHeard : ::testing::Test {
  ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  void SetUp() override {
    try {
      SoundModel::install();
    } catch (const KorvessanError& e) {
      FAIL() << SoundModel::repository << " couldn't be had from the hub: " << e.message();
    }
  }
  TestFolder folder;
  // A folder of links to the installed model's files, named `name`.
  fs::path linkedCopy(const std::string& name) {
    const fs::path whole = *SoundModel::installed();
    const fs::path copy = folder / name;
    fs::create_directories(copy);
    for (const std::string& f : SoundModel::files()) fs::create_symlink(fs::canonical(whole / f), copy / f);
    return copy;
  }
};

// Each take is one recording: the index's kind for most of its time is
// what the recording is of.
TEST_F(SoundModelHeard, TakesAreIndexedByWhatIsHeardInThem) {
  const struct {
    const char* what;
    std::function<fs::path(const fs::path&)> make;
    SoundKind kind;
  } cases[] = {
      // An enthusiastic audience clapping and cheering, 3.7 s.
      {"applause", [](const fs::path& f) { return at48k(openSFX("Applause", f), f / "applause.wav"); },
       SoundKind::applause},
      // An old bus's engine starting and pulling away, then a truck's.
      {"traffic",
       [](const fs::path& f) {
         const fs::path out = f / "traffic.wav";
         ffmpeg({"-i", openSFX("Old bus start", f).string(), "-i",
                 openSFX("Truck/old bus start, pull away", f).string(), "-filter_complex",
                 "[0:a][1:a]concat=n=2:v=0:a=1,aformat=channel_layouts=mono,aresample=48000", out.string()});
         return out;
       },
       SoundKind::traffic},
      // A voice reading two sentences.
      {"speech",
       [](const fs::path& f) {
         return spoken(f / "speech.wav",
                       "The director walked onto the set and asked everyone to be quiet. We shoot the scene "
                       "again from the top.");
       },
       SoundKind::speech},
      // A guitar chord struck again every two seconds.
      {"music", [](const fs::path& f) { return guitarLoop(f / "guitar.wav", 8); }, SoundKind::music},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const MediaAsset take = takeOf(c.make(folder.path()));
    const SoundIndexer::Analysis heard = SoundIndexer::analyze(take, folder / "Audio");
    const double seconds = take.duration.seconds();
    EXPECT_GE(covered(heard.sounds, c.kind), seconds * 0.6) << described(heard.sounds);
    for (const IndexSound& s : heard.sounds) EXPECT_EQ(s.assetID, take.id);
  }
}

// A bird's call is named as itself, a sound no kind's rule names, and is
// left out of the index rather than taken for its nearest named sound.
TEST_F(SoundModelHeard, ASoundNoRuleNamesIsNamedAsItselfAndLeftOut) {
  const fs::path call = at48k(openSFX("Tropical: Bird (1)", folder.path()), folder / "bird.wav");
  const MediaAsset take = takeOf(call);
  const fs::path decoded = AudioProcessor::extract(take, take.audio.front().id, folder / "Audio");
  size_t named = 0;
  const std::vector<SoundIndexer::Window> windows = SoundIndexer::classify(decoded);
  for (const SoundIndexer::Window& w : windows) named += w.label == "bird";
  EXPECT_GE(named * 3, windows.size() * 2);
  const SoundIndexer::Analysis heard = SoundIndexer::analyze(take, folder / "Audio");
  double indexed = 0;
  for (const IndexSound& s : heard.sounds)
    if (s.kind != SoundKind::silence) indexed += s.end - s.start;
  EXPECT_LE(indexed, 1.0) << described(heard.sounds);
}

// Speech, three seconds of digital silence, then applause: the quiet is
// silence, and each stretch's edges stand within a second of where its
// sound starts and stops, though every second is heard with its neighbours.
TEST_F(SoundModelHeard, AQuietStretchBetweenTwoSoundsIsSilenceAndTheEdgesHold) {
  const fs::path speech = spoken(folder / "speech.wav", "Quiet on set, please. Rolling, and action.");
  const fs::path applause = at48k(openSFX("Applause", folder.path()), folder / "applause.wav");
  const double spokenFor = MediaInspector::inspect(speech, std::nullopt).duration.seconds();
  const fs::path take = folder / "take.wav";
  ffmpeg({"-i", speech.string(), "-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono:d=3", "-i", applause.string(),
          "-filter_complex", "[0:a][1:a][2:a]concat=n=3:v=0:a=1", take.string()});
  const SoundIndexer::Analysis heard = SoundIndexer::analyze(takeOf(take), folder / "Audio");
  SCOPED_TRACE(described(heard.sounds));
  const IndexSound* quiet = nullptr;
  const IndexSound* clapping = nullptr;
  for (const IndexSound& s : heard.sounds) {
    if (s.kind == SoundKind::silence && s.end - s.start >= 1) quiet = &s;
    if (s.kind == SoundKind::applause) clapping = &s;
  }
  ASSERT_TRUE(quiet);
  ASSERT_TRUE(clapping);
  EXPECT_EQ(quiet->label, "silence");
  EXPECT_NEAR(quiet->start, spokenFor, 1.0);
  EXPECT_NEAR(quiet->end, spokenFor + 3, 1.0);
  EXPECT_NEAR(clapping->start, spokenFor + 3, 1.0);
  EXPECT_GE(covered(heard.sounds, SoundKind::speech), spokenFor - 2);
}

// Every label comes with a confidence of its own, most confident first, so
// several sounds can be heard in one second: a choir over a guitar names
// both, as instruments the studies read from 0.3 on.
TEST_F(SoundModelHeard, ASecondNamesEveryLabelAndTwoSoundsAtOnce) {
  const fs::path mix = folder / "choir and guitar.wav";
  ffmpeg({"-i", (sonicPi / "guit_em9.flac").string(), "-stream_loop", "5", "-i", (sonicPi / "ambi_choir.flac").string(),
          "-filter_complex",
          "[0:a]aformat=channel_layouts=mono,aresample=48000[a];[1:a]aformat=channel_layouts=mono,aresample=48000[b];"
          "[a][b]amix=inputs=2:duration=first",
          "-t", "6", mix.string()});
  const std::vector<SoundIndexer::Window> windows =
      SoundIndexer::classify(AudioProcessor::extract(takeOf(mix), takeOf(mix).audio.front().id, folder / "Audio"));
  ASSERT_EQ(windows.size(), 6u);
  bool both = false;
  for (size_t i = 0; i < windows.size(); ++i) {
    const SoundIndexer::Window& w = windows[i];
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(w.start, double(i));
    EXPECT_DOUBLE_EQ(w.end, double(i + 1));
    ASSERT_EQ(w.labels.size(), SoundModel::labels().size());
    EXPECT_EQ(w.labels.front().label, w.label);
    EXPECT_EQ(w.labels.front().confidence, w.confidence);
    EXPECT_TRUE(std::is_sorted(w.labels.begin(), w.labels.end(),
                               [](const auto& a, const auto& b) { return a.confidence > b.confidence; }));
    for (const SoundIndexer::Label& l : w.labels) {
      EXPECT_GE(l.confidence, 0);
      EXPECT_LE(l.confidence, 1);
    }
    const VideoStudying::Heard second = VideoStudying::second(w.labels);
    EXPECT_GE(second.music, 0.4);
    if (second.instruments.count("guitar") && (second.instruments.count("choir") || second.instruments.count("vocals")))
      both = true;
  }
  EXPECT_TRUE(both);
}

struct LibraryHeard : SoundModelHeard {
  fs::path cache = folder / "Cache";
};

// A guitar chord struck every two seconds is music with its guitar; a
// choir sung over it, the louder of the two, is music with vocals; a camera's shutter is an effect
// named by its sound.
TEST_F(LibraryHeard, MusicItsInstrumentsAndVocalsAndAnEffectsName) {
  const fs::path guitar = guitarLoop(folder / "guitar.wav", 10);
  const auto [chord, chordKind] = LibraryMeasuring::sound(guitar, cache, false);
  EXPECT_EQ(chordKind, ShelfItem::Kind::music);
  ASSERT_TRUE(chord.instruments);
  EXPECT_NE(std::find(chord.instruments->begin(), chord.instruments->end(), "guitar"), chord.instruments->end());
  EXPECT_EQ(chord.vocals, false);

  const fs::path sung = folder / "sung.wav";
  ffmpeg({"-i", guitar.string(), "-stream_loop", "5", "-i", (sonicPi / "ambi_choir.flac").string(), "-filter_complex",
          "[1:a]aformat=channel_layouts=mono,aresample=48000,volume=2.5[b];[0:a][b]amix=inputs=2:duration=first",
          sung.string()});
  const auto [song, songKind] = LibraryMeasuring::sound(sung, cache, false);
  EXPECT_EQ(songKind, ShelfItem::Kind::music);
  EXPECT_EQ(song.vocals, true);

  const fs::path shutter = at48k(freedesktop / "camera-shutter.oga", folder / "shutter.wav");
  const auto [effect, effectKind] = LibraryMeasuring::sound(shutter, cache, false);
  EXPECT_EQ(effectKind, ShelfItem::Kind::effect);
  ASSERT_TRUE(effect.sounds);
  ASSERT_FALSE(effect.sounds->empty());
  EXPECT_EQ(effect.sounds->front(), "camera shutter");
}

// A reference video cuts from red to blue at 3 s, where a camera's shutter
// sounds: the study finds the cut and the effect on it.
TEST_F(SoundModelHeard, AStudyFindsAnEffectOnACut) {
  const fs::path shutter = at48k(freedesktop / "camera-shutter.oga", folder / "shutter.wav");
  const fs::path video = folder / "reference.mp4";
  cutFromRedToBlueOn(video, shutter, 3, 6);
  const VideoStudy study =
      VideoStudying::study(video, folder / "study", folder / "Cache", std::nullopt, std::nullopt, std::nullopt,
                           std::vector<std::string>{}, std::vector<TranscriptWord>{});
  ASSERT_TRUE(study.sound);
  ASSERT_TRUE(study.sound->effects);
  bool onCut = false;
  for (const VideoStudy::Effect& e : *study.sound->effects)
    if (e.sound == "camera shutter" && e.onCut == true) onCut = true;
  EXPECT_TRUE(onCut);
}

// What is fetched of the repository is all that is read: a folder of those
// files alone is a whole model.
TEST_F(SoundModelHeard, TheFilesFetchedAreAllTheModelReads) {
  const fs::path fetched = linkedCopy("fetched");
  const SoundModel fromFetched(fetched);
  std::vector<float> samples(SoundModel::rate);
  const std::vector<std::vector<float>> heard = fromFetched.confidences({std::span<const float>(samples)});
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard.front().size(), SoundModel::labels().size());
}

// How many of the log's last lines hold `words`, once the logging thread has written any.
size_t linesSaying(const std::string& words) {
  size_t said = 0;
  for (int i = 0; i < 100 && said == 0; ++i) {
    for (const std::string& line : KorvessanLog::tail(200)) said += line.find(words) != std::string::npos;
    if (said == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return said;
}

float farthest(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return INFINITY;
  float most = 0;
  for (size_t i = 0; i < a.size(); ++i) most = std::max(most, std::abs(a[i] - b[i]));
  return most;
}

// A label set is made once for a copy of the model and kept beside it: the
// next process reads the very rows made, and a kept file that is damaged,
// cut short, not one at all or made for another copy of the model is made
// again (said once in the log) and written whole in its place. Two made at
// once both hold the embeddings the text encoder gives each sentence alone.
// The label embeddings are made six times over here, each of the labels'
// sentences through the text encoder, minutes of processor work on a loaded
// machine: a suite of its own, with the longer limit.
struct SoundModelKeptLabels : SoundModelHeard {};

TEST_F(SoundModelKeptLabels, LabelEmbeddingsAreKeptAndAFileThatDoesntFitIsMadeAgain) {
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "log").string()};
  const fs::path copy = linkedCopy("copy");
  const fs::path kept = SoundModel::keptLabelEmbeddings(copy);
  ASSERT_EQ(kept.parent_path(), copy);
  ASSERT_FALSE(fs::exists(kept));

  // Two loading the copy at once make them once: the second reads the
  // first's file, so one file is written beside it to be moved in.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, copy.c_str(), IN_CREATE), 0);
  auto making = [&] { return std::async(std::launch::async, [&] { return std::make_unique<SoundModel>(copy); }); };
  auto first = making(), second = making();
  const std::unique_ptr<SoundModel> a = first.get(), b = second.get();
  std::set<std::string> written;
  alignas(inotify_event) char events[1 << 16];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;)
    for (const char* at = events; at < events + got;) {
      const auto* e = reinterpret_cast<const inotify_event*>(at);
      if (e->len > 0 && std::string(e->name).starts_with("." + kept.filename().string() + ".")) written.insert(e->name);
      at += sizeof(inotify_event) + e->len;
    }
  ::close(watch);
  EXPECT_EQ(written.size(), 1u) << "the label embeddings were made by both: " << ::testing::PrintToString(written);
  const std::vector<float> made = a->labelEmbeddings();
  const size_t width = a->width();
  ASSERT_EQ(width, 512u);
  EXPECT_LE(farthest(b->labelEmbeddings(), made), 1e-6f);

  // Every eighth label's texts, each sentence through the text encoder on
  // its own and their mean taken here.
  {
    SafeTensors weights(copy / "model.safetensors", "sound_model_unreadable");
    std::ifstream in(copy / "config.json");
    const std::string config((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ClapTextEncoder encoder(weights, json::parse(config), copy);
    size_t row = 0, checked = 0;
    for (size_t l = 0; l < SoundModel::labels().size(); ++l)
      for (const std::string& text : SoundModel::labels()[l].texts) {
        if (l % 8 == 0) {
          std::vector<std::string> said;
          for (std::string sentence : SoundModel::sentences())
            said.push_back(sentence.replace(sentence.find("{}"), 2, text));
          std::vector<double> sum(width, 0.0);
          for (const std::vector<float>& e : encoder.embed(said))
            for (size_t c = 0; c < width; ++c) sum[c] += e[c];
          double norm = 0;
          for (double v : sum) norm += v * v;
          std::vector<float> expected;
          for (double v : sum) expected.push_back(float(v / std::sqrt(norm)));
          SCOPED_TRACE(text);
          EXPECT_LE(
              farthest(std::vector<float>(made.begin() + long(row * width), made.begin() + long((row + 1) * width)),
                       expected),
              1e-6f);
          ++checked;
        }
        ++row;
      }
    EXPECT_EQ(row * width, made.size());
    EXPECT_GE(checked, 25u);
  }

  // Kept whole, with nothing written beside it left behind.
  ASSERT_TRUE(fs::is_regular_file(kept));
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(copy)) names.insert(e.path().filename().string());
  std::set<std::string> expectedNames(SoundModel::files().begin(), SoundModel::files().end());
  expectedNames.insert(kept.filename().string());
  EXPECT_EQ(names, expectedNames);
  std::ifstream in(kept, std::ios::binary);
  const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  struct stat before {};
  ASSERT_EQ(::stat(kept.c_str(), &before), 0);
  EXPECT_EQ(SoundModel(copy).labelEmbeddings(), made);
  struct stat after {};
  ASSERT_EQ(::stat(kept.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "a file that fits was written again";

  const struct Case {
    const char* name;
    std::function<void()> damage;
    const char* said;
  } cases[] = {
      {"cut short", [&] { fs::resize_file(kept, good.size() / 2); }, "it is cut short"},
      // A value's lowest bits: only the file's digest tells.
      {"one value changed",
       [&] {
         std::string bytes = good;
         bytes[bytes.size() / 2] ^= 0x10;
         std::ofstream(kept, std::ios::binary | std::ios::trunc) << bytes;
       },
       "it is damaged"},
      {"not one of them", [&] { std::ofstream(kept, std::ios::trunc) << "{\"labels\": []}\n"; },
       "isn\u2019t a file of label embeddings"},
      // The copy's config.json a file of its own: the copy is another, and
      // what was kept for it before isn't its.
      {"another copy's",
       [&] {
         std::ofstream(kept, std::ios::binary | std::ios::trunc) << good;
         fs::remove(copy / "config.json");
         fs::copy_file(*SoundModel::installed() / "config.json", copy / "config.json");
       },
       "it was made for another copy or other labels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    EXPECT_LE(farthest(SoundModel(copy).labelEmbeddings(), made), 1e-6f);
    EXPECT_EQ(linesSaying(c.said), 1u);
    // Made again and written whole: the next reads it.
    ASSERT_EQ(::stat(kept.c_str(), &before), 0);
    EXPECT_LE(farthest(SoundModel(copy).labelEmbeddings(), made), 1e-6f);
    ASSERT_EQ(::stat(kept.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file made again wasn't read";
  }
  // Cut short again, it is made again without a second word.
  fs::resize_file(kept, good.size() / 3);
  EXPECT_LE(farthest(SoundModel(copy).labelEmbeddings(), made), 1e-6f);
  EXPECT_EQ(linesSaying("it is cut short"), 1u);
}

// A loader that finds another making a copy's labels waits for its file,
// but not for good: one held by a holder that never lets go (stopped,
// stuck) makes them itself once its wait is over.
TEST_F(SoundModelKeptLabels, AMakingHeldForGoodIsWaitedForAWhileAndThenMadeAfresh) {
  const fs::path copy = linkedCopy("held");
  const int held = ::open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0) << std::strerror(errno);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0) << std::strerror(errno);
  ScopedEnv wait{"KORVESSAN_LABELS_WAIT_SECONDS", "1"};
  std::unique_ptr<SoundModel> model;
  ASSERT_NO_THROW(model = std::make_unique<SoundModel>(copy));
  EXPECT_EQ(model->labelEmbeddings().size() % model->width(), 0u);
  EXPECT_FALSE(model->labelEmbeddings().empty());
  EXPECT_TRUE(fs::is_regular_file(SoundModel::keptLabelEmbeddings(copy)));
  ::close(held);
}

// A process killed while it wrote the kept embeddings leaves its hidden
// file beside them: the next process to load the copy removes it, and
// leaves another program's write under way and any other file be.
TEST_F(SoundModelHeard, AKeptFileAnEndedProcessLeftHalfWrittenIsRemoved) {
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "log").string()};
  const fs::path copy = linkedCopy("copy");
  const fs::path kept = SoundModel::keptLabelEmbeddings(copy);
  ASSERT_EQ(kept.parent_path(), copy);
  auto hidden = [&](const fs::path& beside, pid_t pid) {
    return "." + beside.filename().string() + "." + std::to_string(pid) + "-5A1E0C4B-2D7F-4E3A-9B61-0C8D2F4A6E19.tmp";
  };
  // A writer killed half way through its file.
  int written[2];
  ASSERT_EQ(::pipe(written), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(written[0]);
    const fs::path half = copy / hidden(kept, ::getpid());
    const int fd = ::open(half.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const char begun[] = "KVSLABE1 half of it";
    const bool wrote = fd >= 0 && ::write(fd, begun, sizeof begun) == ssize_t(sizeof begun);
    const char said = wrote ? '1' : '0';
    if (::write(written[1], &said, 1) != 1) ::_exit(2);
    ::kill(::getpid(), SIGKILL);
    ::_exit(3);
  }
  ::close(written[1]);
  char said = 0;
  ASSERT_EQ(::read(written[0], &said, 1), 1);
  ::close(written[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  ASSERT_EQ(said, '1');
  const fs::path left = copy / hidden(kept, writer);
  ASSERT_TRUE(fs::is_regular_file(left));
  // This process is alive: it stands for another program writing now.
  const fs::path underWay = copy / hidden(kept, ::getpid());
  std::ofstream(underWay) << "KVSLABE1 being written";
  // Another file's, by the same ended process: not the kept file's to remove.
  const fs::path otherFiles = copy / hidden(copy / "config.json", writer);
  std::ofstream(otherFiles) << "{}";

  const SoundModel model(copy);
  EXPECT_EQ(model.width(), 512u);
  std::set<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(copy)) names.insert(e.path().filename().string());
  std::set<std::string> expected(SoundModel::files().begin(), SoundModel::files().end());
  expected.insert({kept.filename().string(), underWay.filename().string(), otherFiles.filename().string()});
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(fs::is_regular_file(kept));
}

// A whole copy of the model.
fs::path copyOf(const fs::path& whole, const fs::path& copy) {
  fs::create_directories(copy);
  for (const std::string& f : SoundModel::files())
    fs::copy_file(whole / f, copy / f, fs::copy_options::overwrite_existing);
  return copy;
}

// A copy of the model cut short is refused as cut short, never half read,
// and takes are heard without it. Named by KORVESSAN_SOUND_MODEL, it is
// said to be what is heard without while the variable names it.
TEST_F(SoundModelHeard, ACopyCutShortIsRefusedAndTakesAreHeardWithout) {
  const fs::path whole = *SoundModel::installed();
  const fs::path copy = folder / "copy";
  const size_t size = fs::file_size(whole / "model.safetensors");
  copyOf(whole, copy);
  // By its last byte, at half, in its first tensors, in its header.
  for (const size_t keep : {size - 1, size / 2, size_t(4) << 20, size_t(1000)}) {
    SCOPED_TRACE(keep);
    fs::resize_file(copy / "model.safetensors", keep);
    try {
      SoundModel broken(copy);
      ADD_FAILURE() << "a copy cut short was read";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), "The sound model in " + copy.string() + " can't be read: model.safetensors is cut short.");
    }
  }
  ScopedEnv named{"KORVESSAN_SOUND_MODEL", copy.string()};
  std::string why;
  EXPECT_EQ(SoundModel::shared(false, {}, &why), nullptr);
  EXPECT_EQ(why, "The sound model in " + copy.string() +
                     " can't be read: model.safetensors is cut short. Only music, speech and noise are heard while "
                     "KORVESSAN_SOUND_MODEL names it.");
  const fs::path speech = spoken(folder / "speech.wav", "We shoot the scene again from the top.");
  EXPECT_EQ(SoundIndexer::classify(speech).front().labels.size(), 3u);
}

// Where a tensor's values begin in a safetensors file.
uint64_t valuesOf(const fs::path& file, const std::string& tensor) {
  std::ifstream in(file, std::ios::binary);
  uint64_t length = 0;
  in.read(reinterpret_cast<char*>(&length), 8);
  std::string header(length, '\0');
  in.read(header.data(), std::streamsize(length));
  return 8 + length + json::parse(header)[tensor]["data_offsets"][0].get<uint64_t>();
}

// Puts the 32-bit word at the byte `at`, and says the one it replaced.
uint32_t putWord(const fs::path& file, uint64_t at, uint32_t word) {
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  uint32_t was = 0;
  f.seekg(std::streamoff(at));
  f.read(reinterpret_cast<char*>(&was), 4);
  f.seekp(std::streamoff(at));
  f.write(reinterpret_cast<const char*>(&word), 4);
  return was;
}

uint32_t bitsOf(float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// One weight that isn't a finite number, wherever it is, makes every score
// alike (every second "speech"): such a copy is refused, as is one whose
// finite numbers give sound that doesn't come out as numbers.
TEST_F(SoundModelHeard, AModelWithAWeightThatIsntAFiniteNumberIsRefused) {
  const fs::path copy = copyOf(*SoundModel::installed(), folder / "copy");
  const fs::path weights = copy / "model.safetensors";
  const std::string notFinite = " holds a weight that isn't a finite number";
  const struct {
    const char* what;
    std::string tensor;
    size_t index;
    uint32_t bits;
    std::string why;
  } cases[] = {
      {"not a number in the audio projection's bias", "audio_projection.linear2.bias", 7, 0x7fc00000u,
       "audio_projection.linear2.bias" + notFinite},
      {"minus not a number in the text projection's bias", "text_projection.linear1.bias", 0, 0xffc00000u,
       "text_projection.linear1.bias" + notFinite},
      {"infinity in a weight of the text network", "text_model.encoder.layer.5.attention.self.query.weight", 1000,
       0x7f800000u, "text_model.encoder.layer.5.attention.self.query.weight" + notFinite},
      {"minus infinity in the input's batch norm", "audio_model.audio_encoder.batch_norm.running_var", 3, 0xff800000u,
       "audio_model.audio_encoder.batch_norm.running_var" + notFinite},
      {"a signalling not-a-number in the word embeddings", "text_model.embeddings.word_embeddings.weight", 0,
       0x7f800001u, "text_model.embeddings.word_embeddings.weight" + notFinite},
      {"a negative variance in the input's batch norm", "audio_model.audio_encoder.batch_norm.running_var", 3,
       bitsOf(-1.0f), "its audio encoder gives no usable embedding"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t at = valuesOf(weights, c.tensor) + 4 * c.index;
    const uint32_t was = putWord(weights, at, c.bits);
    try {
      SoundModel broken(copy);
      ADD_FAILURE() << "a model with a weight that isn't a finite number was read";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), "The sound model in " + copy.string() + " can't be read: " + c.why + ".");
    }
    putWord(weights, at, was);
  }
}

// A copy refused once is not read again for every take while its files are
// as they were (their sizes and times): mended in place with its time put
// back, it is still refused; once its time says it changed, it is read
// again and used.
TEST_F(SoundModelHeard, ACopyRefusedIsNotReadAgainWhileItsFilesAreAsTheyWere) {
  const fs::path copy = copyOf(*SoundModel::installed(), folder / "copy");
  const fs::path weights = copy / "model.safetensors";
  const uint64_t at = valuesOf(weights, "audio_projection.linear2.bias");
  const uint32_t was = putWord(weights, at, 0x7fc00000u);
  struct stat before {};
  ASSERT_EQ(::stat(weights.c_str(), &before), 0);
  ScopedEnv named{"KORVESSAN_SOUND_MODEL", copy.string()};
  const std::string refusal = "The sound model in " + copy.string() +
                              " can't be read: audio_projection.linear2.bias holds a weight that isn't a finite "
                              "number. Only music, speech and noise are heard while KORVESSAN_SOUND_MODEL names it.";
  std::string why;
  EXPECT_EQ(SoundModel::shared(false, {}, &why), nullptr);
  EXPECT_EQ(why, refusal);
  putWord(weights, at, was);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, weights.c_str(), times, 0), 0);
  for (int take = 0; take < 3; ++take) {
    SCOPED_TRACE(take);
    why.clear();
    EXPECT_EQ(SoundModel::shared(false, {}, &why), nullptr);
    EXPECT_EQ(why, refusal);
  }
  const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
  ASSERT_EQ(::utimensat(AT_FDCWD, weights.c_str(), later, 0), 0);
  why.clear();
  EXPECT_NE(SoundModel::shared(false, {}, &why), nullptr) << why;
}

// A copy the machine couldn't open (too many files open) was not found
// wanting: the next take reads it again, and hears with it once it opens.
TEST_F(SoundModelHeard, ACopyTheMachineCouldntOpenIsReadAgainOnceItCan) {
  const fs::path copy = linkedCopy("copy");
  ScopedEnv named{"KORVESSAN_SOUND_MODEL", copy.string()};
  std::string why;
  {
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &was), 0);
    // Every descriptor below the lowest free one is open, so no file opens.
    const int lowest = ::dup(0);
    ASSERT_GE(lowest, 0);
    ::close(lowest);
    rlimit none = was;
    none.rlim_cur = rlim_t(lowest);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool heard = SoundModel::shared(false, {}, &why) != nullptr;
    ::setrlimit(RLIMIT_NOFILE, &was);
    EXPECT_FALSE(heard);
  }
  EXPECT_TRUE(why.starts_with("The sound model in " + copy.string() + " can't be read now: ")) << why;
  EXPECT_NE(why.find("can't be opened while the program has too many files open."), std::string::npos) << why;
  why.clear();
  EXPECT_NE(SoundModel::shared(false, {}, &why), nullptr) << why;
}

// Under a limit on the address space, such as 1,500 MB, or one that leaves
// no room for a thread's stack, the model is none with why, as for any copy
// that can't be had now, and the call throws nothing: takes are then heard
// without it. (A child process holds the limit.)
TEST_F(SoundModelHeard, UnderATightAddressSpaceTheModelIsNoneWithWhyAndNothingIsThrown) {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  const uint64_t used = pages * uint64_t(::sysconf(_SC_PAGESIZE));
  const struct {
    const char* name;
    uint64_t space;
    bool none;  // the model can't be had under it
  } cases[] = {
      {"1,500 MB", uint64_t(1500) << 20, used + (uint64_t(64) << 20) > (uint64_t(1500) << 20)},
      {"no room for a thread's stack", used + (uint64_t(1) << 20), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path copy = linkedCopy(std::string("tight-") + std::to_string(&c - cases));
    ScopedEnv named{"KORVESSAN_SOUND_MODEL", copy.string()};
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(out[0]);
      const rlimit space{rlim_t(c.space), RLIM_INFINITY};
      std::string said;
      if (::setrlimit(RLIMIT_AS, &space) != 0) {
        said = "no limit";
      } else {
        try {
          std::string why;
          said = SoundModel::shared(false, {}, &why) ? "a model" : "none: " + why;
        } catch (const KorvessanError& e) {
          said = "threw " + e.code() + ": " + e.message();
        } catch (const std::exception& e) {
          said = std::string("threw ") + e.what();
        }
      }
      (void)!::write(out[1], said.data(), said.size());
      ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char chunk[4096];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;) said.append(chunk, size_t(n));
    ::close(out[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with signal " << WTERMSIG(status);
    SCOPED_TRACE(said);
    EXPECT_FALSE(said.starts_with("threw"));
    if (c.none) {
      EXPECT_TRUE(said.starts_with("none: "));
      EXPECT_GT(said.size(), 20u);
    } else {
      EXPECT_TRUE(said == "a model" || said.starts_with("none: "));
    }
  }
}

// Without the model (no copy in the cache and no hub to fetch it from) the
// voice detector and pitch tracker hear the take, and the log says why once.
TEST(SoundModelMissing, TakesAreHeardWithoutItAndTheLogSaysWhyOnce) {
  TestFolder folder;
  ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  ScopedEnv hub{"HF_HUB_CACHE", (folder / "hub").string()};
  ScopedEnv endpoint{"HF_ENDPOINT", "http://127.0.0.1:9"};
  ScopedEnv logs{"KORVESSAN_LOG_DIR", (folder / "log").string()};
  std::string why;
  EXPECT_EQ(SoundModel::shared(true, {}, &why), nullptr);
  const std::string sentence = "The sound model laion/clap-htsat-fused couldn\u2019t be fetched";
  EXPECT_NE(why.find(sentence), std::string::npos) << why;
  const fs::path speech = spoken(folder / "speech.wav", "We shoot the scene again from the top.");
  for (int take = 0; take < 3; ++take) {
    const std::vector<SoundIndexer::Window> windows = SoundIndexer::classify(speech);
    ASSERT_FALSE(windows.empty());
    EXPECT_EQ(windows.front().labels.size(), 3u);
  }
  EXPECT_EQ(SoundIndexer::labels(), (std::vector<std::string>{"music", "speech", "noise"}));
  size_t said = 0;
  for (int i = 0; i < 100 && said == 0; ++i) {
    for (const std::string& line : KorvessanLog::tail(50)) said += line.find(sentence) != std::string::npos;
    if (said == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(said, 1u);
}

// A look asking for the sound model on a thread of its own: what it was
// answered, or how it failed.
struct Look {
  std::stop_source stop;
  std::string why;
  std::shared_ptr<const SoundModel> model;
  std::optional<KorvessanError> failure;
  std::future<void> ended;
  Look() {
    ended = std::async(std::launch::async, [this] {
      try {
        model = SoundModel::shared(true, stop.get_token(), &why);
      } catch (const KorvessanError& e) {
        failure = e;
      }
    });
  }
  bool endsSoon() { return ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready; }
};

// Whether a download holds the part it writes (its lock), and so goes on.
bool held(const fs::path& part) {
  const int fd = ::open(part.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

// Two looks wait on one fetch of the sound model, held by a hub that sends
// a little and then nothing. The look cancelled ends at once while the
// fetch goes on for the other, which gets what the fetch brought (here a
// copy that isn't a model, so said as one that can't be read, not as one
// that couldn't be fetched). When every look waiting has let go, the fetch
// stops: its part is let go while the hub still holds the answer.
TEST(SoundModelFetch, ALookCancelledWhileAnotherFetchesEndsAndTheFetchStopsWhenNoneWantsIt) {
  std::map<std::string, std::string> files;
  for (const std::string& f : SoundModel::files())
    files[f] = f == "model.safetensors" ? std::string(600'000, 'w') : "{}";
  testing::HubStandIn hub({{SoundModel::repository, files}});
  ScopedEnv model{"KORVESSAN_SOUND_MODEL", std::nullopt};
  ScopedEnv endpoint{"HF_ENDPOINT", hub.endpoint()};
  for (const bool oneStays : {true, false}) {
    SCOPED_TRACE(oneStays ? "one look stays" : "both looks let go");
    TestFolder folder;
    ScopedEnv cache{"HF_HUB_CACHE", (folder / "hub").string()};
    const fs::path part = HubCache::repository(SoundModel::repository) / "blobs" /
                          (testing::HubStandIn::tag("model.safetensors", files["model.safetensors"]) + ".incomplete");
    hub.hold();
    {
      std::lock_guard guard(hub.lock);
      hub.sent = 0;
    }
    Look first;
    // The small config.json is whole and the weights' answer has begun: the fetch waits on the hub.
    ASSERT_TRUE(hub.waitForSent(3));
    Look second;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    second.stop.request_stop();
    const bool secondEnded = second.endsSoon();
    if (!oneStays) first.stop.request_stop();
    const bool firstEnded = !oneStays && first.endsSoon();
    bool partLetGo = false;
    for (int i = 0; i < 200 && !oneStays && !partLetGo; ++i) {
      partLetGo = !held(part);
      if (!partLetGo) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool fetchHeld = held(part);
    hub.release();
    ASSERT_TRUE(first.endsSoon());
    ASSERT_TRUE(secondEnded) << "the cancelled look waited on the fetch";
    ASSERT_TRUE(second.failure);
    EXPECT_EQ(second.failure->code(), "cancelled");
    if (oneStays) {
      EXPECT_TRUE(fetchHeld) << "the fetch stopped with a look still wanting it";
      ASSERT_FALSE(first.failure) << first.failure->message();
      EXPECT_EQ(first.model, nullptr);
      EXPECT_NE(first.why.find("can't be read"), std::string::npos) << first.why;
      EXPECT_TRUE(HubCache::snapshot(SoundModel::repository, SoundModel::files()));
    } else {
      EXPECT_TRUE(firstEnded);
      ASSERT_TRUE(first.failure);
      EXPECT_EQ(first.failure->code(), "cancelled");
      EXPECT_TRUE(partLetGo) << "the fetch went on with no look wanting it";
      EXPECT_FALSE(HubCache::snapshot(SoundModel::repository, SoundModel::files()));
    }
  }
}

}  // namespace
}  // namespace korvessan
