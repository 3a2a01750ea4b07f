#include "media/sound/ClapTextEncoder.hpp"

#include "core/KorvessanError.hpp"
#include "media/neural/Layers.hpp"
#include "media/neural/SafeTensors.hpp"
#include "media/sound/RobertaTokenizer.hpp"

#include <cblas.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

KorvessanError textModelUnreadable(const std::string& why) {
  return KorvessanError("sound_model_unreadable", why);
}

// A count the config gives, or the model's default when it gives none.
// Bounded, so that no product of sizes wraps.
size_t textConfigCount(const JSONValue& config, const char* key, size_t fallback, size_t most = size_t(1) << 24) {
  const JSONValue& v = json::member(config, key);
  if (v.is_null()) return fallback;
  if (!v.is_number_integer() || v.get<int64_t>() < 1 || v.get<uint64_t>() > most)
    throw textModelUnreadable("config.json is damaged");
  return v.get<size_t>();
}

std::string textConfigWord(const JSONValue& config, const char* key, const char* fallback) {
  const JSONValue& v = json::member(config, key);
  if (v.is_null()) return fallback;
  if (!v.is_string()) throw textModelUnreadable("config.json is damaged");
  return v.get<std::string>();
}

// Each row turned into its softmax.
void textAttentionSoftmax(float* x, size_t rows, size_t width) {
  for (size_t r = 0; r < rows; ++r) {
    float* row = x + r * width;
    const float top = *std::max_element(row, row + width);
    double sum = 0;
    for (size_t c = 0; c < width; ++c) sum += (row[c] = std::exp(row[c] - top));
    const float inverse = float(1.0 / sum);
    for (size_t c = 0; c < width; ++c) row[c] *= inverse;
  }
}

void addResidual(float* y, const float* x, size_t n) {
  for (size_t i = 0; i < n; ++i) y[i] += x[i];
}

}  // namespace

struct ClapTextEncoder::Weights {
  Weights(const fs::path& folder, size_t longest) : tokenizer(folder, longest) {}
  RobertaTokenizer tokenizer;
  size_t hidden = 0, heads = 0, inner = 0, vocabulary = 0, positions = 0, projected = 0;
  size_t pad = 0;
  float epsilon = 1e-12f;
  const float *word = nullptr, *position = nullptr, *type = nullptr, *embedGain = nullptr, *embedBias = nullptr;
  struct Layer {
    const float *q, *qb, *k, *kb, *v, *vb, *o, *ob, *attentionGain, *attentionBias, *up, *upBias, *down, *downBias,
        *outputGain, *outputBias;
  };
  std::vector<Layer> layers;
  const float *pooler = nullptr, *poolerBias = nullptr;
  const float *first = nullptr, *firstBias = nullptr, *second = nullptr, *secondBias = nullptr;
  float scaleAudio = 1, scaleText = 1;
};

ClapTextEncoder::ClapTextEncoder(const SafeTensors& f, const JSONValue& config, const fs::path& folder) {
  // Texts are embedded several at once, each on one thread, as speech is
  // heard: BLAS's own threads on top of them only wait on each other.
  static std::once_flag single;
  std::call_once(single, [] { openblas_set_num_threads(1); });
  const JSONValue& text = json::member(config, "text_config");
  if (json::asString(json::member(config, "model_type")).value_or("") != "clap" || !text.is_object() ||
      textConfigWord(text, "model_type", "clap_text_model") != "clap_text_model")
    throw textModelUnreadable("config.json isn't a CLAP model's");
  const size_t hidden = textConfigCount(text, "hidden_size", 768, 1 << 16),
               layers = textConfigCount(text, "num_hidden_layers", 12, 1024),
               heads = textConfigCount(text, "num_attention_heads", 12, 1 << 16),
               inner = textConfigCount(text, "intermediate_size", 3072, 1 << 20),
               vocabulary = textConfigCount(text, "vocab_size", 50265),
               positions = textConfigCount(text, "max_position_embeddings", 514),
               types = textConfigCount(text, "type_vocab_size", 1),
               projected = textConfigCount(config, "projection_dim", 512, 1 << 16);
  const JSONValue& padding = json::member(text, "pad_token_id");
  const size_t pad = padding.is_null() ? 1 : padding.is_number_unsigned() ? padding.get<size_t>() : positions;
  const JSONValue& epsilon = json::member(text, "layer_norm_eps");
  if (hidden % heads != 0 || pad + 3 > positions || (!epsilon.is_null() && !epsilon.is_number()))
    throw textModelUnreadable("config.json is damaged");
  // The model ships exact GELU inside and ReLU between its projections; others would be other models.
  if (textConfigWord(text, "hidden_act", "gelu") != "gelu" ||
      textConfigWord(config, "projection_hidden_act", "relu") != "relu" ||
      textConfigWord(text, "position_embedding_type", "absolute") != "absolute")
    throw textModelUnreadable("config.json names a text model other than CLAP's RoBERTa");

  // Positions count on from the padding id, so those before it and the pad's own are never used.
  auto w = std::make_unique<Weights>(folder, positions - pad - 1);
  if (w->tokenizer.vocabularySize() > vocabulary)
    throw textModelUnreadable("vocab.json is larger than the model's vocabulary");
  w->hidden = hidden;
  w->heads = heads;
  w->inner = inner;
  w->vocabulary = vocabulary;
  w->positions = positions;
  w->projected = projected;
  w->pad = pad;
  if (!epsilon.is_null()) w->epsilon = epsilon.get<float>();

  const std::string e = "text_model.embeddings.";
  w->word = f.get(e + "word_embeddings.weight", {vocabulary, hidden});
  w->position = f.get(e + "position_embeddings.weight", {positions, hidden});
  // Every token is of the first type.
  w->type = f.get(e + "token_type_embeddings.weight", {types, hidden});
  w->embedGain = f.get(e + "LayerNorm.weight", {hidden});
  w->embedBias = f.get(e + "LayerNorm.bias", {hidden});
  for (size_t l = 0; l < layers; ++l) {
    const std::string p = "text_model.encoder.layer." + std::to_string(l) + ".";
    Weights::Layer x{};
    x.q = f.get(p + "attention.self.query.weight", {hidden, hidden});
    x.qb = f.get(p + "attention.self.query.bias", {hidden});
    x.k = f.get(p + "attention.self.key.weight", {hidden, hidden});
    x.kb = f.get(p + "attention.self.key.bias", {hidden});
    x.v = f.get(p + "attention.self.value.weight", {hidden, hidden});
    x.vb = f.get(p + "attention.self.value.bias", {hidden});
    x.o = f.get(p + "attention.output.dense.weight", {hidden, hidden});
    x.ob = f.get(p + "attention.output.dense.bias", {hidden});
    x.attentionGain = f.get(p + "attention.output.LayerNorm.weight", {hidden});
    x.attentionBias = f.get(p + "attention.output.LayerNorm.bias", {hidden});
    x.up = f.get(p + "intermediate.dense.weight", {inner, hidden});
    x.upBias = f.get(p + "intermediate.dense.bias", {inner});
    x.down = f.get(p + "output.dense.weight", {hidden, inner});
    x.downBias = f.get(p + "output.dense.bias", {hidden});
    x.outputGain = f.get(p + "output.LayerNorm.weight", {hidden});
    x.outputBias = f.get(p + "output.LayerNorm.bias", {hidden});
    w->layers.push_back(x);
  }
  // A file with a layer past those the config names is another model.
  if (f.has("text_model.encoder.layer." + std::to_string(layers) + ".output.dense.weight"))
    throw textModelUnreadable("model.safetensors has more text layers than config.json names");
  w->pooler = f.get("text_model.pooler.dense.weight", {hidden, hidden});
  w->poolerBias = f.get("text_model.pooler.dense.bias", {hidden});
  w->first = f.get("text_projection.linear1.weight", {projected, hidden});
  w->firstBias = f.get("text_projection.linear1.bias", {projected});
  w->second = f.get("text_projection.linear2.weight", {projected, projected});
  w->secondBias = f.get("text_projection.linear2.bias", {projected});
  w->scaleAudio = std::exp(*f.get("logit_scale_a", {}));
  w->scaleText = std::exp(*f.get("logit_scale_t", {}));
  if (!std::isfinite(w->scaleAudio) || !std::isfinite(w->scaleText))
    throw textModelUnreadable("model.safetensors holds a logit scale that isn't a number");
  w_ = std::move(w);
}

ClapTextEncoder::~ClapTextEncoder() = default;

size_t ClapTextEncoder::width() const {
  return w_->projected;
}

float ClapTextEncoder::logitScale() const {
  return w_->scaleAudio;
}

float ClapTextEncoder::textLogitScale() const {
  return w_->scaleText;
}

std::vector<float> ClapTextEncoder::embed(const std::string& text) const {
  using nn::layerNorm;
  using nn::linear;
  const Weights& w = *w_;
  const std::vector<int> ids = w.tokenizer.ids(text);
  const size_t T = ids.size(), H = w.hidden, headWidth = H / w.heads;
  std::vector<float> h(T * H);
  for (size_t t = 0; t < T; ++t) {
    float* row = &h[t * H];
    const float* token = w.word + size_t(ids[t]) * H;
    const float* position = w.position + (w.pad + 1 + t) * H;
    for (size_t c = 0; c < H; ++c) row[c] = token[c] + w.type[c] + position[c];
  }
  layerNorm(h.data(), T, H, w.embedGain, w.embedBias, w.epsilon);

  std::vector<float> q(T * H), k(T * H), v(T * H), context(T * H), scores(T * T), a(T * H), up(T * w.inner),
      down(T * H);
  const float scale = 1.0f / std::sqrt(float(headWidth));
  for (size_t l = 0; l < w.layers.size(); ++l) {
    const Weights::Layer& L = w.layers[l];
    // Only the first token's state is pooled: the last layer answers for it alone.
    const size_t R = l + 1 == w.layers.size() ? 1 : T;
    linear(h.data(), R, H, H, L.q, L.qb, H, q.data());
    linear(h.data(), T, H, H, L.k, L.kb, H, k.data());
    linear(h.data(), T, H, H, L.v, L.vb, H, v.data());
    for (size_t head = 0; head < w.heads; ++head) {
      const size_t at = head * headWidth;
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(R), int(T), int(headWidth), scale, q.data() + at, int(H),
                  k.data() + at, int(H), 0.0f, scores.data(), int(T));
      textAttentionSoftmax(scores.data(), R, T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(R), int(headWidth), int(T), 1.0f, scores.data(),
                  int(T), v.data() + at, int(H), 0.0f, context.data() + at, int(H));
    }
    linear(context.data(), R, H, H, L.o, L.ob, H, a.data());
    addResidual(a.data(), h.data(), R * H);
    layerNorm(a.data(), R, H, L.attentionGain, L.attentionBias, w.epsilon);
    linear(a.data(), R, H, H, L.up, L.upBias, w.inner, up.data());
    nn::gelu(up.data(), R * w.inner);
    linear(up.data(), R, w.inner, w.inner, L.down, L.downBias, H, down.data());
    addResidual(down.data(), a.data(), R * H);
    layerNorm(down.data(), R, H, L.outputGain, L.outputBias, w.epsilon);
    std::memcpy(h.data(), down.data(), R * H * sizeof(float));
  }

  std::vector<float> pooled(H), first(w.projected), out(w.projected);
  linear(h.data(), 1, H, H, w.pooler, w.poolerBias, H, pooled.data());
  for (float& x : pooled) x = std::tanh(x);
  linear(pooled.data(), 1, H, H, w.first, w.firstBias, w.projected, first.data());
  for (float& x : first) x = std::max(x, 0.0f);
  linear(first.data(), 1, w.projected, w.projected, w.second, w.secondBias, w.projected, out.data());
  double norm = 0;
  for (float x : out) norm += double(x) * x;
  const float inverse = float(1.0 / std::max(std::sqrt(norm), 1e-12));
  for (float& x : out) x *= inverse;
  return out;
}

std::vector<std::vector<float>> ClapTextEncoder::embed(const std::vector<std::string>& texts) const {
  std::vector<std::vector<float>> out(texts.size());
  const size_t workers = std::min<size_t>({texts.size(), std::max(1u, std::thread::hardware_concurrency()), 4});
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::exception_ptr failure;
  auto work = [&] {
    for (size_t i; (i = next++) < texts.size();) {
      try {
        out[i] = embed(texts[i]);
      } catch (...) {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
        next = texts.size();
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  if (failure) std::rethrow_exception(failure);
  return out;
}

}  // namespace korvessan
