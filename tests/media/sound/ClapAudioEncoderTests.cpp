// The sound model's audio half. For real: laion/clap-htsat-fused fetched by
// name from the hub, hearing clips ffmpeg makes, against what the model's
// reference implementation made of the same clips (the fixture file). And on
// a model of the same tensors, all zero, written here: what it refuses.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/MediaFixtures.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/sound/ClapAudioEncoder.hpp"
#include "support/TestFolder.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <thread>

namespace korvessan {
namespace clapAudioTests {

namespace fs = std::filesystem;
using testing::TestFolder;

// The clips, as ffmpeg's sources make them at 48 kHz.
struct Clip {
  std::string name, source;
};
const std::vector<Clip>& clips() {
  static const std::vector<Clip> all{
      {"chord", "aevalsrc=0.2*sin(2*PI*440*t)+0.2*sin(2*PI*554.37*t)+0.2*sin(2*PI*659.25*t):s=48000:d=2"},
      {"noise", "anoisesrc=d=1.5:c=pink:r=48000:a=0.3:seed=7"},
      {"beeps", "aevalsrc=0.5*sin(2*PI*(200+900*t)*t)*lt(mod(t\\,0.25)\\,0.12):s=48000:d=3.3"}};
  return all;
}

std::vector<float> made(const TestFolder& folder, const Clip& clip) {
  const fs::path file = folder / (clip.name + ".f32");
  testing::ffmpeg({"-f", "lavfi", "-i", clip.source, "-f", "f32le", "-acodec", "pcm_f32le", file.string()});
  std::ifstream in(file, std::ios::binary);
  std::vector<float> samples(fs::file_size(file) / sizeof(float));
  in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * sizeof(float)));
  return samples;
}

// The reference's values: "embedding <clip>" and "features <clip> <frame>".
std::map<std::string, std::vector<float>> reference() {
  std::ifstream in(fs::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/clap-audio-reference.txt");
  std::map<std::string, std::vector<float>> values;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind, clip, key;
    words >> kind >> clip;
    key = kind + " " + clip;
    if (kind == "features") {
      std::string frame;
      words >> frame;
      key += " " + frame;
    }
    for (float v; words >> v;) values[key].push_back(v);
  }
  return values;
}

double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    ab += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return ab / std::sqrt(aa * bb);
}

double largestDifference(const std::vector<float>& a, const std::vector<float>& b) {
  double most = a.size() == b.size() ? 0 : std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) most = std::max(most, std::abs(double(a[i]) - b[i]));
  return most;
}

// The audio network's configuration as config.json gives it.
JSONValue config() {
  return json::parse(R"({"projection_dim": 512, "audio_config": {
    "depths": [2, 2, 6, 2], "num_attention_heads": [4, 8, 16, 32], "patch_embeds_hidden_size": 96,
    "window_size": 8, "spec_size": 256, "num_mel_bins": 64, "patch_size": 4, "patch_stride": [4, 4],
    "mlp_ratio": 4.0, "hidden_size": 768, "hidden_act": "gelu", "projection_hidden_act": "relu",
    "enable_fusion": true, "fusion_type": null, "enable_patch_layer_norm": true, "flatten_patch_embeds": true,
    "patch_embed_input_channels": 1, "qkv_bias": true, "layer_norm_eps": 1e-05, "projection_dim": 512}})");
}

struct Tensor {
  std::string name;
  std::vector<size_t> shape;
};

// Every tensor the audio network and its projection read.
std::vector<Tensor> audioTensors() {
  const std::string p = "audio_model.audio_encoder.";
  std::vector<Tensor> t;
  for (const char* n : {"weight", "bias", "running_mean", "running_var"}) t.push_back({p + "batch_norm." + n, {64}});
  t.push_back({p + "patch_embed.proj.weight", {96, 1, 4, 4}});
  for (const char* n : {"proj.bias", "norm.weight", "norm.bias"}) t.push_back({p + "patch_embed." + n, {96}});
  const size_t depths[] = {2, 2, 6, 2};
  for (size_t s = 0; s < 4; ++s) {
    const size_t c = 96u << s, heads = 4u << s;
    for (size_t l = 0; l < depths[s]; ++l) {
      const std::string b = p + "layers." + std::to_string(s) + ".blocks." + std::to_string(l) + ".";
      for (const char* n : {"query", "key", "value"}) {
        t.push_back({b + "attention.self." + n + ".weight", {c, c}});
        t.push_back({b + "attention.self." + n + ".bias", {c}});
      }
      t.push_back({b + "attention.self.relative_position_bias_table", {225, heads}});
      t.push_back({b + "attention.output.dense.weight", {c, c}});
      t.push_back({b + "attention.output.dense.bias", {c}});
      for (const char* n : {"layernorm_before.weight", "layernorm_before.bias", "layernorm_after.weight",
                            "layernorm_after.bias", "output.dense.bias"})
        t.push_back({b + n, {c}});
      t.push_back({b + "intermediate.dense.weight", {4 * c, c}});
      t.push_back({b + "intermediate.dense.bias", {4 * c}});
      t.push_back({b + "output.dense.weight", {c, 4 * c}});
    }
    if (s < 3) {
      const std::string m = p + "layers." + std::to_string(s) + ".downsample.";
      t.push_back({m + "norm.weight", {4 * c}});
      t.push_back({m + "norm.bias", {4 * c}});
      t.push_back({m + "reduction.weight", {2 * c, 4 * c}});
    }
  }
  t.push_back({p + "norm.weight", {768}});
  t.push_back({p + "norm.bias", {768}});
  t.push_back({"audio_projection.linear1.weight", {512, 768}});
  t.push_back({"audio_projection.linear2.weight", {512, 512}});
  for (const char* n : {"linear1.bias", "linear2.bias"}) t.push_back({std::string("audio_projection.") + n, {512}});
  return t;
}

// A weights file of these tensors, all zero (the file's sparse), cut to
// `keep` bytes when that is given.
fs::path writeModel(const fs::path& file, const std::vector<Tensor>& tensors, size_t keep = 0) {
  JSONValue header = JSONValue::object();
  size_t at = 0;
  for (const Tensor& t : tensors) {
    size_t bytes = sizeof(float);
    for (size_t d : t.shape) bytes *= d;
    header[t.name] = {{"dtype", "F32"}, {"shape", t.shape}, {"data_offsets", {at, at + bytes}}};
    at += bytes;
  }
  std::string text = json::dump(header);
  text.append((8 - text.size() % 8) % 8, ' ');
  {
    std::ofstream out(file, std::ios::binary);
    const uint64_t length = text.size();
    out.write(reinterpret_cast<const char*>(&length), 8);
    out << text;
  }
  fs::resize_file(file, keep ? keep : 8 + text.size() + at);
  return file;
}

// A stand-in of the model's weights, all zero: it reads as the real one does.
struct ClapAudioZeroModel : ::testing::Test {
  TestFolder folder;
  SafeTensors weights{writeModel(folder / "model.safetensors", audioTensors()), "sound_model_unreadable"};
  ClapAudioEncoder encoder{weights, config(), 2};
};

// Features are the model's own sound processing, whatever its weights: the
// reference's at frames where the clip starts, where it starts over, in a
// gap of silence, where the last whole repeat meets the silence after it,
// and at the very end.
TEST_F(ClapAudioZeroModel, FeaturesAreTheReferencesLogMelFrames) {
  const std::map<std::string, std::vector<float>> expected = reference();
  const std::vector<float> beeps = made(folder, clips()[2]);
  const std::vector<float> features = encoder.features(beeps.data(), beeps.size());
  ASSERT_EQ(features.size(), ClapAudioEncoder::frames * ClapAudioEncoder::bins);
  size_t compared = 0;
  for (const auto& [key, values] : expected) {
    if (!key.starts_with("features beeps ")) continue;
    const size_t frame = std::stoul(key.substr(15));
    SCOPED_TRACE("frame " + std::to_string(frame));
    ASSERT_EQ(values.size(), ClapAudioEncoder::bins);
    const std::vector<float> mine(features.begin() + long(frame * ClapAudioEncoder::bins),
                                  features.begin() + long((frame + 1) * ClapAudioEncoder::bins));
    EXPECT_LE(largestDifference(mine, values), 1e-3);
    ++compared;
  }
  EXPECT_EQ(compared, 8u);
  // A clip of exactly 10 s is heard once through: its last frame is its own, not silence.
  std::vector<float> whole(ClapAudioEncoder::longest);
  for (size_t i = 0; i < whole.size(); ++i) whole[i] = 0.3f * float(std::sin(0.05 * double(i)));
  const std::vector<float> full = encoder.features(whole.data(), whole.size());
  EXPECT_GT(full.back(), -100.0f);
}

TEST_F(ClapAudioZeroModel, RefusesClipsItCannotHear) {
  const std::vector<float> fine(100, 0.1f), empty, tooLong(ClapAudioEncoder::longest + 1, 0.1f);
  std::vector<float> broken(100, 0.1f);
  broken[50] = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    const std::vector<float>& clip;
    std::string message;
  };
  for (const Case& c :
       {Case{"empty", empty, "A sound clip to classify has no samples."},
        Case{"longer than 10 s", tooLong, "A sound clip to classify is longer than the sound model's 10 seconds."},
        Case{"not a number", broken, "A sound clip to classify holds a sample that isn't a number."}}) {
    SCOPED_TRACE(c.what);
    for (int how = 0; how < 2; ++how) {
      try {
        if (how == 0)
          encoder.features(c.clip.data(), c.clip.size());
        else
          encoder.embed({fine, c.clip});
        ADD_FAILURE() << "heard";
      } catch (const KorvessanError& e) {
        EXPECT_EQ(e.code(), "invalid_clip");
        EXPECT_EQ(e.message(), c.message);
      }
    }
  }
  EXPECT_TRUE(encoder.embed({}).empty());
  std::stop_source stop;
  stop.request_stop();
  try {
    encoder.embed({fine, fine, fine}, stop.get_token());
    ADD_FAILURE() << "not cancelled";
  } catch (const KorvessanError& e) {
    EXPECT_EQ(e.code(), "cancelled");
  }
}

// A model that isn't this one, in its weights or its configuration, is
// refused whole with a sentence naming what is wrong.
TEST(ClapAudioModelFiles, AModelOfAnotherShapeIsRefused) {
  TestFolder folder;
  const std::vector<Tensor> all = audioTensors();
  const std::string query = "audio_model.audio_encoder.layers.2.blocks.3.attention.self.query.weight";
  struct Case {
    std::string what;
    std::vector<Tensor> tensors;
    size_t keep = 0;
    JSONValue config;
    std::string why;
  };
  std::vector<Case> cases;
  {
    Case c{"a tensor of another shape", all, 0, config(), query + " isn't in it as expected"};
    for (Tensor& t : c.tensors)
      if (t.name == query) t.shape = {384, 383};
    cases.push_back(c);
  }
  {
    Case c{"a tensor missing", all, 0, config(), "audio_projection.linear2.bias isn't in it as expected"};
    std::erase_if(c.tensors, [](const Tensor& t) { return t.name == "audio_projection.linear2.bias"; });
    cases.push_back(c);
  }
  // Cut short in the middle of the third stage: said to be cut short, not
  // as the first tensor it lost.
  cases.push_back({"a file cut short", all, 30'000'000, config(), "model.safetensors is cut short"});
  {
    Case c{"a larger network", all, 0, config(),
           "its audio_config isn't the HTS-AT audio network of laion/clap-htsat-fused"};
    c.config["audio_config"]["depths"] = {2, 2, 12, 2};
    cases.push_back(c);
  }
  for (const double eps : {-1.0, 1e300}) {
    Case c{fmt::format("a layer norm's epsilon of {}", eps), all, 0, config(), "config.json is damaged"};
    c.config["audio_config"]["layer_norm_eps"] = eps;
    cases.push_back(c);
  }
  cases.push_back({"a configuration of another model", all, 0,
                   json::parse(R"({"model_type": "wav2vec2", "hidden_size": 768})"),
                   "config.json has no audio_config"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = writeModel(folder / "model.safetensors", c.tensors, c.keep);
    try {
      SafeTensors weights(file, "sound_model_unreadable");
      ClapAudioEncoder encoder(weights, c.config);
      ADD_FAILURE() << "read";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), c.why);
    }
  }
}

// A pipe or a folder in the weights' place is refused at once, never
// waited on: a writer that comes to the pipe later (which lets a reader
// waiting at it go on) finds nobody there.
TEST(ClapAudioModelFiles, APipeOrAFolderInTheWeightsPlaceIsRefusedAtOnce) {
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a pipe" : "a folder");
    TestFolder folder;
    const fs::path file = folder / "model.safetensors";
    if (pipe)
      ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    else
      fs::create_directories(file);
    std::atomic<bool> done{false}, waitedOn{false};
    std::thread writer([&] {
      if (!pipe) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      for (int i = 0; i < 200 && !done; ++i) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          continue;
        }
        waitedOn = true;
        ::close(fd);
        return;
      }
    });
    try {
      SafeTensors weights(file, "sound_model_unreadable");
      ADD_FAILURE() << "read";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), "model.safetensors isn't a file");
    }
    done = true;
    writer.join();
    EXPECT_FALSE(waitedOn) << "the weights were waited on";
  }
}

// The real model, fetched by name into the hub's cache as the program fetches it.
struct ClapAudioReal : ::testing::Test {
  static inline std::optional<fs::path> snapshot;
  static inline std::string reason;
  static void SetUpTestSuite() {
    try {
      snapshot = HubCache::fetch("laion/clap-htsat-fused", {"config.json", "model.safetensors"});
    } catch (const KorvessanError& e) {
      reason = e.message();
    }
  }
  void SetUp() override {
    if (!snapshot) FAIL() << "laion/clap-htsat-fused couldn't be had from the hub: " << reason;
  }
  JSONValue modelConfig() const {
    std::ifstream in(*snapshot / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    return json::parse(text.str());
  }
};

// Three clips heard at once give the reference's embeddings, each in its
// place; one heard alone on one thread gives the very same numbers.
TEST_F(ClapAudioReal, EmbeddingsAreTheReferences) {
  TestFolder folder;
  SafeTensors weights(*snapshot / "model.safetensors", "sound_model_unreadable");
  const ClapAudioEncoder encoder(weights, modelConfig());
  EXPECT_EQ(encoder.dimensions(), 512u);
  std::vector<std::vector<float>> sound;
  for (const Clip& clip : clips()) sound.push_back(made(folder, clip));
  const std::vector<std::vector<float>> heard = encoder.embed({sound[0], sound[1], sound[2]});
  ASSERT_EQ(heard.size(), 3u);
  const std::map<std::string, std::vector<float>> expected = reference();
  // The leading values, written out, as the reference gave them.
  const std::map<std::string, std::vector<float>> leading{
      {"chord", {-0.0347553f, 0.0108760f, 0.0174597f, -0.0268450f}},
      {"noise", {-0.0295605f, -0.0246225f, -0.0342768f, 0.0050142f}},
      {"beeps", {-0.0206881f, 0.0362200f, 0.0202933f, -0.0116037f}}};
  for (size_t i = 0; i < clips().size(); ++i) {
    const std::string& name = clips()[i].name;
    SCOPED_TRACE(name);
    ASSERT_EQ(heard[i].size(), 512u);
    for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(heard[i][k], leading.at(name)[k], 1e-3) << k;
    const std::vector<float>& full = expected.at("embedding " + name);
    EXPECT_LE(largestDifference(heard[i], full), 1e-3);
    EXPECT_GE(cosine(heard[i], full), 0.9999);
    EXPECT_NEAR(cosine(heard[i], heard[i]), 1.0, 1e-6);
  }
  // Unlike sounds are told apart as the reference tells them.
  EXPECT_NEAR(cosine(heard[0], heard[1]), cosine(expected.at("embedding chord"), expected.at("embedding noise")), 1e-3);
  const ClapAudioEncoder alone(weights, modelConfig(), 1);
  EXPECT_EQ(alone.embed({sound[2]})[0], heard[2]);
}

}  // namespace clapAudioTests
}  // namespace korvessan
