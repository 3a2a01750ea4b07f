// The sound model's text half for real: laion/clap-htsat-fused fetched by
// name from the hub into its cache, its labels' embeddings against those the
// model's published code gives (fixtures/clap-text-embeddings.json, made with
// transformers 5.27.1's ClapModel.get_text_features), and the refusals of
// weights and configs that aren't the model's, on small models of the same
// form written by the test.

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/footage/HubCache.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/sound/ClapTextEncoder.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace korvessan {
namespace clap_text_encoder_tests {
namespace {

namespace fs = std::filesystem;
using testing::TestFolder;

// The fixture fetches these by name and the tests open them under the same names in the returned
// folder. The last five include the four tokenizer files, which the small-model tests copy out
// separately.
const std::vector<std::string> modelFiles = {
    "config.json", "merges.txt", "model.safetensors", "special_tokens_map.json", "tokenizer_config.json", "vocab.json"};

// Reads the bytes as they are, with no newline translation. A file that can't be opened gives an
// empty string and no error, so the failure shows up in whatever parses the result.
std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Sums in double, as hundreds of float products would lose digits the tolerances need. It walks
// a's length, so b must be at least as long: callers compare sizes first. A vector of zeros gives
// 0/0, a NaN, which fails either comparison made on it.
double cosine(const std::vector<float>& a, const std::vector<float>& b) {
  double dot = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    dot += double(a[i]) * b[i];
    aa += double(a[i]) * a[i];
    bb += double(b[i]) * b[i];
  }
  return dot / std::sqrt(aa * bb);
}

// The Euclidean length, which is 1 for a normalised embedding.
double length(const std::vector<float>& v) {
  double sum = 0;
  for (float x : v) sum += double(x) * x;
  return std::sqrt(sum);
}

// Gives each test the folder with the model's files. A fatal failure in SetUp keeps the test body
// from running, so no test goes on with an empty folder when the fetch fails.
struct ClapTextEncoderTest : ::testing::Test {
  fs::path folder;
  void SetUp() override {
    try {
      folder = HubCache::fetch("laion/clap-htsat-fused", modelFiles);
    } catch (const KorvessanError& e) {
      FAIL() << "laion/clap-htsat-fused couldn't be had from the hub: " << e.message();
    }
  }
  // Parses the file afresh on each call, so a test may change what it gets without touching
  // another's config.
  JSONValue config() const { return json::parse(contents(folder / "config.json")); }
};

TEST_F(ClapTextEncoderTest, EmbedsLabelsAsTheModelsOwnCodeDoes) {
  // The second argument is the same string the refusal tests expect as the error's code.
  SafeTensors weights(folder / "model.safetensors", "sound_model_unreadable");
  ClapTextEncoder encoder(weights, config(), folder);
  EXPECT_EQ(encoder.width(), 512u);
  const JSONValue reference =
      json::parse(contents(fs::path(KORVESSAN_SOURCE_DIR) / "tests/media/fixtures/clap-text-embeddings.json"));
  // Without a lower bound, a reference file with no labels would pass the loop below with nothing
  // compared.
  ASSERT_GE(json::member(reference, "embeddings").size(), 3u);
  for (const auto& [label, vector] : json::member(reference, "embeddings").items()) {
    SCOPED_TRACE(label);
    const std::vector<float> expected = vector.get<std::vector<float>>();
    const std::vector<float> got = encoder.embed(label);
    // Must stop the test on a mismatch, since the comparisons below index expected by got's
    // length.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_NEAR(length(got), 1.0, 1e-5);
    // The cosine checks the direction as a whole and the next line each component. In a unit
    // vector of 512 components a typical one is about 1/sqrt(512) = 0.044, so 1e-4 allows roughly
    // a quarter of a percent of it.
    EXPECT_GE(cosine(got, expected), 0.9999);
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-4) << i;
  }
  // What the model learnt to multiply a sound's cosines with texts by, and a text's with sounds.
  EXPECT_NEAR(encoder.logitScale(), 27.846237, 1e-4);
  // The two expected scales lie far further apart than the tolerance, so returning one in the
  // other's place fails.
  EXPECT_NEAR(encoder.textLogitScale(), 14.285714, 1e-4);
}

TEST_F(ClapTextEncoderTest, ABatchGivesEachTextItsOwnEmbeddingInOrder) {
  SafeTensors weights(folder / "model.safetensors", "sound_model_unreadable");
  ClapTextEncoder encoder(weights, config(), folder);
  // Lengths differ widely, so a long text's influence on a shorter neighbour would show. The empty
  // text, the non-ASCII one and the repeated label (places 0 and 3) must each keep their place:
  // nothing may be dropped or merged.
  const std::vector<std::string> texts = {
      "the sound of applause", "",       "wind in the trees", "the sound of applause", "caf\u00e9 chatter",
      "a dog barking",         "traffic"};
  const std::vector<std::vector<float>> batch = encoder.embed(texts);
  ASSERT_EQ(batch.size(), texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    const std::vector<float> alone = encoder.embed(texts[i]);
    ASSERT_EQ(batch[i].size(), alone.size());
    for (size_t k = 0; k < alone.size(); ++k) EXPECT_NEAR(batch[i][k], alone[k], 1e-6) << k;
  }
  // Different labels are different points.
  EXPECT_LT(cosine(batch[0], batch[2]), 0.99);
  // The type is spelt out to pick the batch overload. No texts give no embeddings, not an error.
  EXPECT_TRUE(encoder.embed(std::vector<std::string>{}).empty());
}

// A text past 512 tokens is read as its first 510 and </s>, which a shorter
// text gives whole.
TEST_F(ClapTextEncoderTest, ATextPastTheModelsLengthIsReadAsItsBeginning) {
  SafeTensors weights(folder / "model.safetensors", "sound_model_unreadable");
  ClapTextEncoder encoder(weights, config(), folder);
  // The phrase is four tokens, so longer has 200 * 4 = 800 and is cut. first has 127 * 4 + 2 =
  // 510, which with <s> and </s> makes exactly 512: the longest text that goes in whole. Both
  // should therefore reach the network as the same ids.
  std::string longer, first;
  for (int i = 0; i < 200; ++i) longer += "the sound of rain ";
  for (int i = 0; i < 127; ++i) first += "the sound of rain ";
  first += "the sound";
  const std::vector<float> cut = encoder.embed(longer), whole = encoder.embed(first);
  ASSERT_EQ(cut.size(), whole.size());
  for (size_t k = 0; k < cut.size(); ++k) EXPECT_NEAR(cut[k], whole[k], 1e-6) << k;
}

// The real weights checked against a config that says otherwise of them:
// a wider layer than the tensors hold, 768 heads where the weights were
// learnt in 12, and a padding id other than the tokenizer's (both of which
// would run, and give wrong embeddings).
TEST_F(ClapTextEncoderTest, WeightsOfOtherShapesThanTheConfigsAreRefused) {
  SafeTensors weights(folder / "model.safetensors", "sound_model_unreadable");
  // Each case sets one key of text_config. Twelve heads of 64 make a width of 768, which 6 and 768
  // also divide evenly (into 128 and 1), and the tensors' shapes are the same for any number of
  // heads, so only a check on the head's width can refuse them.
  const struct {
    const char* key;
    int value;
    std::string why;
  } cases[] = {
      {"intermediate_size", 4096, "text_model.encoder.layer.0.intermediate.dense.weight isn't in it as expected"},
      {"num_attention_heads", 768, "config.json's num_attention_heads doesn't fit its text network"},
      {"num_attention_heads", 6, "config.json's num_attention_heads doesn't fit its text network"},
      // Positions count on from the padding id, which the tokenizer names 1.
      {"pad_token_id", 0, "config.json's pad_token_id isn't its tokenizer's"},
      {"pad_token_id", 2, "config.json's pad_token_id isn't its tokenizer's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    JSONValue other = config();
    // As a config.json says it.
    other["text_config"][c.key] = json::parse(std::to_string(c.value));
    try {
      // The refusal has to come from the constructor, before anything is embedded.
      ClapTextEncoder encoder(weights, other, folder);
      ADD_FAILURE() << "weights of other shapes loaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      // Compares the whole message, so a refusal for some other reason doesn't pass for the
      // expected one.
      EXPECT_EQ(e.message(), c.why);
    }
  }
}

// A small model of the same form: the real tokenizer, two layers of width
// 128, in two heads of RoBERTa's 64.
struct SmallModel {
  // The tests change config and tensors separately, so that the two disagree in one chosen point.
  JSONValue config;
  // Each tensor's name and shape; the values are made up in write(). The map keeps names sorted,
  // which fixes the order of the data in the file.
  std::map<std::string, std::vector<size_t>> tensors;

  // Changes only the sizes of the real config. Everything else, such as the activations and the
  // padding id, stays as the encoder requires it.
  explicit SmallModel(JSONValue real) : config(std::move(real)) {
    JSONValue& text = config["text_config"];
    text["hidden_size"] = 128;
    text["num_attention_heads"] = 2;
    text["intermediate_size"] = 16;
    text["num_hidden_layers"] = 2;
    // Positions count on from the padding id 1, so the first used is 2 and the last 39: 38 tokens
    // fit, <s> and </s> included.
    text["max_position_embeddings"] = 40;
    config["projection_dim"] = 4;
    const size_t vocabulary = 50265;
    const std::string e = "text_model.embeddings.";
    tensors[e + "word_embeddings.weight"] = {vocabulary, 128};
    tensors[e + "position_embeddings.weight"] = {40, 128};
    tensors[e + "token_type_embeddings.weight"] = {1, 128};
    tensors[e + "LayerNorm.weight"] = {128};
    tensors[e + "LayerNorm.bias"] = {128};
    for (int l = 0; l < 2; ++l) {
      const std::string p = "text_model.encoder.layer." + std::to_string(l) + ".";
      for (const char* part :
           {"attention.self.query", "attention.self.key", "attention.self.value", "attention.output.dense"}) {
        tensors[p + part + ".weight"] = {128, 128};
        tensors[p + part + ".bias"] = {128};
      }
      tensors[p + "attention.output.LayerNorm.weight"] = {128};
      tensors[p + "attention.output.LayerNorm.bias"] = {128};
      // A linear layer's weight is stored as outputs by inputs: this one takes 128 to 16, and
      // output.dense brings 16 back to 128.
      tensors[p + "intermediate.dense.weight"] = {16, 128};
      tensors[p + "intermediate.dense.bias"] = {16};
      tensors[p + "output.dense.weight"] = {128, 16};
      tensors[p + "output.dense.bias"] = {128};
      tensors[p + "output.LayerNorm.weight"] = {128};
      tensors[p + "output.LayerNorm.bias"] = {128};
    }
    tensors["text_model.pooler.dense.weight"] = {128, 128};
    tensors["text_model.pooler.dense.bias"] = {128};
    tensors["text_projection.linear1.weight"] = {4, 128};
    tensors["text_projection.linear1.bias"] = {4};
    tensors["text_projection.linear2.weight"] = {4, 4};
    tensors["text_projection.linear2.bias"] = {4};
    // An empty shape is a scalar. It still holds one value, as the product over no dimensions in
    // write() is 1. A shape of {1} is a different thing and is refused.
    tensors["logit_scale_a"] = {};
    tensors["logit_scale_t"] = {};
  }

  // The weights as a safetensors file, small values from a fixed sequence.
  void write(const fs::path& file) const {
    // The file is an 8-byte header length, a JSON header, then the raw data. The header can only
    // be written once the data is built, since it holds each tensor's offsets, counted from the
    // start of the data and not of the file.
    JSONValue header = JSONValue::object();
    std::string data;
    uint32_t state = 12345;
    for (const auto& [name, shape] : tensors) {
      size_t count = 1;
      for (size_t d : shape) count *= d;
      const size_t start = data.size();
      for (size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        // The shifted state is 0 to 65535, the remainder 0 to 2000, so values run from -0.2 to
        // 0.2. The first state is 87628868, which shifts to 1337 and gives 337 / 5000 = 0.0674.
        const float value = float(int(state >> 16) % 2001 - 1000) / 5000.0f;
        data.append(reinterpret_cast<const char*>(&value), sizeof value);
      }
      header[name] = {{"dtype", "F32"}, {"shape", shape}, {"data_offsets", {start, data.size()}}};
    }
    std::string text = json::dump(header);
    // Rounds the header up to a multiple of 8 with spaces, which JSON allows at its end: 13 bytes
    // become 16. The size must be taken after this, or the data would be looked for too early.
    text.resize((text.size() + 7) / 8 * 8, ' ');
    const uint64_t size = text.size();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(&size), 8);
    out << text << data;
  }
};

TEST_F(ClapTextEncoderTest, ASmallModelOfTheSameFormRuns) {
  // The small weights go beside copies of the tokenizer files, leaving the hub's cache untouched.
  TestFolder scratch;
  for (const char* name : {"merges.txt", "special_tokens_map.json", "tokenizer_config.json", "vocab.json"})
    fs::copy_file(folder / name, scratch / name);
  SmallModel small(config());
  small.write(scratch / "model.safetensors");
  SafeTensors weights(scratch / "model.safetensors", "sound_model_unreadable");
  ClapTextEncoder encoder(weights, small.config, scratch.path());
  // The width comes from projection_dim, not from the hidden size of 128.
  EXPECT_EQ(encoder.width(), 4u);
  // Past its 38 positions a text is cut, never read past the table's end.
  std::string longer;
  // About 200 tokens, against room for 38.
  for (int i = 0; i < 50; ++i) longer += "the sound of rain ";
  for (const std::string& text : {std::string("the sound of applause"), longer}) {
    SCOPED_TRACE(text.size());
    const std::vector<float> v = encoder.embed(text);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(length(v), 1.0, 1e-5);
  }
}

TEST_F(ClapTextEncoderTest, WeightsAndConfigsNotTheModelsAreRefused) {
  TestFolder scratch;
  for (const char* name : {"merges.txt", "special_tokens_map.json", "tokenizer_config.json", "vocab.json"})
    fs::copy_file(folder / name, scratch / name);
  const std::string layer1 = "text_model.encoder.layer.1.";
  struct Case {
    std::string why;
    std::function<void(SmallModel&)> change;
    bool cut = false;  // the file cut short after the change
  };
  // Each case spoils one point of the model that loads in the test above. Head counts fail in two
  // ways: 128 and 1 divide the width of 128 but give heads of 1 and 128, not 64, while 3 doesn't
  // divide it at all and counts as damage. A padding id of 38 would leave only position 39, too
  // few for <s> and </s>.
  const std::vector<Case> cases = {
      {layer1 + "intermediate.dense.weight isn't in it as expected",
       [&](SmallModel& m) {
         m.tensors[layer1 + "intermediate.dense.weight"] = {16, 129};
       }},
      {"text_projection.linear2.bias isn't in it as expected",
       [](SmallModel& m) { m.tensors.erase("text_projection.linear2.bias"); }},
      {"logit_scale_a isn't in it as expected", [](SmallModel& m) { m.tensors["logit_scale_a"] = {1}; }},
      {"model.safetensors has more text layers than config.json names",
       [](SmallModel& m) {
         // Layers 0 and 1 are complete, so this one tensor of a third layer is all that's wrong.
         m.tensors["text_model.encoder.layer.2.output.dense.weight"] = {128, 16};
       }},
      // A file cut short is said to be, whichever tensors it lost.
      {"model.safetensors is cut short", [](SmallModel&) {}, true},
      // No tensor shows the heads: RoBERTa's are 64 wide.
      {"config.json's num_attention_heads doesn't fit its text network",
       [](SmallModel& m) { m.config["text_config"]["num_attention_heads"] = 128; }},
      {"config.json's num_attention_heads doesn't fit its text network",
       [](SmallModel& m) { m.config["text_config"]["num_attention_heads"] = 1; }},
      {"config.json isn't a CLAP model's", [](SmallModel& m) { m.config["model_type"] = "clip"; }},
      {"config.json isn't a CLAP model's", [](SmallModel& m) { m.config["text_config"] = "roberta"; }},
      {"config.json names a text model other than CLAP's RoBERTa",
       [](SmallModel& m) { m.config["text_config"]["hidden_act"] = "gelu_new"; }},
      {"config.json names a text model other than CLAP's RoBERTa",
       [](SmallModel& m) { m.config["projection_hidden_act"] = "gelu"; }},
      {"config.json is damaged", [](SmallModel& m) { m.config["text_config"]["num_attention_heads"] = 3; }},
      {"config.json is damaged", [](SmallModel& m) { m.config["text_config"]["hidden_size"] = -128; }},
      {"config.json is damaged", [](SmallModel& m) { m.config["text_config"]["hidden_size"] = 1e30; }},
      {"config.json is damaged", [](SmallModel& m) { m.config["text_config"]["pad_token_id"] = 38; }},
      {"config.json is damaged",
       [](SmallModel& m) { m.config["text_config"]["pad_token_id"] = std::numeric_limits<uint64_t>::max(); }},
      {"config.json is damaged", [](SmallModel& m) { m.config["text_config"]["layer_norm_eps"] = -1; }},
      {"vocab.json is larger than the model's vocabulary",
       [](SmallModel& m) {
         // Config and table are shrunk together so that they agree, leaving the tokenizer's 50265
         // entries as the only mismatch.
         m.config["text_config"]["vocab_size"] = 1000;
         m.tensors["text_model.embeddings.word_embeddings.weight"] = {1000, 128};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SmallModel small(config());
    c.change(small);
    const fs::path file = scratch / "model.safetensors";
    small.write(file);
    // The data ends with linear2's bias (16 bytes) and weight (64), so 100 bytes take both and the
    // last 20 of linear1's weight.
    if (c.cut) fs::resize_file(file, fs::file_size(file) - 100);
    try {
      // Stands inside the try because either constructor may be the one to refuse.
      SafeTensors weights(file, "sound_model_unreadable");
      ClapTextEncoder encoder(weights, small.config, scratch.path());
      ADD_FAILURE() << "a model not the sound model's loaded";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), "sound_model_unreadable");
      EXPECT_EQ(e.message(), c.why);
    }
  }
}

}  // namespace
}  // namespace clap_text_encoder_tests
}  // namespace korvessan
