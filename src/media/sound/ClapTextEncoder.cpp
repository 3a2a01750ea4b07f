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

void addResidual(float* y, const float* x, size_t n) {
  for (size_t i = 0; i < n; ++i) y[i] += x[i];
}

}  // namespace

struct ClapTextEncoder::Weights {
  Weights(const fs::path& folder, size_t longest) : tokenizer(folder, longest) {}
  RobertaTokenizer tokenizer;
  size_t hidden = 0, heads = 0, inner = 0, projected = 0;
  size_t pad = 0;
  float epsilon = 1e-12f;
  const float *word = nullptr, *position = nullptr, *type = nullptr, *embedGain = nullptr, *embedBias = nullptr;
  struct Layer {
    const float *q, *qb, *k, *kb, *v, *vb, *o, *ob, *attentionGain, *attentionBias, *up, *upBias, *down, *downBias,
        *outputGain, *outputBias;
  };
  std::vector<Layer> layers;
  const float *pooler = nullptr, *poolerBias = nullptr;
  const float *projectionIn = nullptr, *projectionInBias = nullptr, *projectionOut = nullptr,
              *projectionOutBias = nullptr;
  float scaleAudio = 1, scaleText = 1;
  std::vector<std::vector<float>> run(const std::vector<std::vector<int>>& texts) const;
};

ClapTextEncoder::ClapTextEncoder(const SafeTensors& f, const JSONValue& config, const fs::path& folder) {
  // Label sets are embedded on threads of our own, as speech is heard:
  // BLAS's own threads on top of them only wait on each other.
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
  if (hidden % heads != 0 || positions < 3 || pad > positions - 3 ||
      (!epsilon.is_null() && (!epsilon.is_number() || !(epsilon.get<double>() >= 0) || epsilon.get<double>() > 1)))
    throw textModelUnreadable("config.json is damaged");
  // No tensor shows how the width is shared among the heads: RoBERTa's
  // are 64 wide, and the weights were learnt so. Any other count runs and
  // gives wrong embeddings without a word.
  if (hidden != heads * 64) throw textModelUnreadable("config.json's num_attention_heads doesn't fit its text network");
  // The model ships exact GELU inside and ReLU between its projections; others would be other models.
  if (textConfigWord(text, "hidden_act", "gelu") != "gelu" ||
      textConfigWord(config, "projection_hidden_act", "relu") != "relu" ||
      textConfigWord(text, "position_embedding_type", "absolute") != "absolute")
    throw textModelUnreadable("config.json names a text model other than CLAP's RoBERTa");

  // Positions count on from the padding id, so those before it and the pad's own are never used.
  auto w = std::make_unique<Weights>(folder, positions - pad - 1);
  if (w->tokenizer.vocabularySize() > vocabulary)
    throw textModelUnreadable("vocab.json is larger than the model's vocabulary");
  // Positions count on from the padding id: another than the tokenizer's
  // shifts every position by as much, and runs without a word.
  if (const std::optional<int> named = w->tokenizer.padding(); named && size_t(*named) != pad)
    throw textModelUnreadable("config.json's pad_token_id isn't its tokenizer's");
  w->hidden = hidden;
  w->heads = heads;
  w->inner = inner;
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
  w->projectionIn = f.get("text_projection.linear1.weight", {projected, hidden});
  w->projectionInBias = f.get("text_projection.linear1.bias", {projected});
  w->projectionOut = f.get("text_projection.linear2.weight", {projected, projected});
  w->projectionOutBias = f.get("text_projection.linear2.bias", {projected});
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

// Texts are run together, their tokens stacked as the rows of one matrix: a
// short text's products read every weight for a handful of rows, so a dozen
// texts at once cost little more than one. Attention stays within each text.
std::vector<std::vector<float>> ClapTextEncoder::Weights::run(const std::vector<std::vector<int>>& texts) const {
  using nn::layerNorm;
  using nn::linear;
  const size_t n = texts.size(), H = hidden, headWidth = H / heads;
  std::vector<size_t> starts(n + 1, 0);
  size_t longest = 0;
  for (size_t i = 0; i < n; ++i) {
    starts[i + 1] = starts[i] + texts[i].size();
    longest = std::max(longest, texts[i].size());
  }
  const size_t rows = starts[n];
  std::vector<float> h(rows * H);
  for (size_t i = 0; i < n; ++i)
    for (size_t t = 0; t < texts[i].size(); ++t) {
      float* row = &h[(starts[i] + t) * H];
      const float* token = word + size_t(texts[i][t]) * H;
      const float* at = position + (pad + 1 + t) * H;
      for (size_t c = 0; c < H; ++c) row[c] = token[c] + type[c] + at[c];
    }
  layerNorm(h.data(), rows, H, embedGain, embedBias, epsilon);

  std::vector<float> x(n * H), q(rows * H), k(rows * H), v(rows * H), context(rows * H), a(rows * H), up(rows * inner),
      scores(longest * longest);
  const float scale = 1.0f / std::sqrt(float(headWidth));
  for (size_t l = 0; l < layers.size(); ++l) {
    const Layer& L = layers[l];
    // Only each text's first token is pooled: the last layer answers for those alone.
    const bool last = l + 1 == layers.size();
    const size_t asked = last ? n : rows;
    if (last)
      for (size_t i = 0; i < n; ++i) std::memcpy(&x[i * H], &h[starts[i] * H], H * sizeof(float));
    const float* X = last ? x.data() : h.data();
    linear(X, asked, H, H, L.q, L.qb, H, q.data());
    linear(h.data(), rows, H, H, L.k, L.kb, H, k.data());
    linear(h.data(), rows, H, H, L.v, L.vb, H, v.data());
    for (size_t i = 0; i < n; ++i) {
      const size_t T = texts[i].size(), from = last ? i : starts[i], count = last ? 1 : T;
      for (size_t head = 0; head < heads; ++head) {
        const size_t at = head * headWidth;
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(count), int(T), int(headWidth), scale,
                    &q[from * H + at], int(H), &k[starts[i] * H + at], int(H), 0.0f, scores.data(), int(T));
        nn::softmax(scores.data(), count, T);
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(count), int(headWidth), int(T), 1.0f, scores.data(),
                    int(T), &v[starts[i] * H + at], int(H), 0.0f, &context[from * H + at], int(H));
      }
    }
    linear(context.data(), asked, H, H, L.o, L.ob, H, a.data());
    addResidual(a.data(), X, asked * H);
    layerNorm(a.data(), asked, H, L.attentionGain, L.attentionBias, epsilon);
    linear(a.data(), asked, H, H, L.up, L.upBias, inner, up.data());
    nn::gelu(up.data(), asked * inner);
    linear(up.data(), asked, inner, inner, L.down, L.downBias, H, h.data());
    addResidual(h.data(), a.data(), asked * H);
    layerNorm(h.data(), asked, H, L.outputGain, L.outputBias, epsilon);
  }

  // h now holds each text's first token, one row a text.
  std::vector<float> pooled(n * H), between(n * projected), out(n * projected);
  linear(h.data(), n, H, H, pooler, poolerBias, H, pooled.data());
  for (float& value : pooled) value = std::tanh(value);
  linear(pooled.data(), n, H, H, projectionIn, projectionInBias, projected, between.data());
  for (float& value : between) value = std::max(value, 0.0f);
  linear(between.data(), n, projected, projected, projectionOut, projectionOutBias, projected, out.data());
  std::vector<std::vector<float>> embeddings(n);
  for (size_t i = 0; i < n; ++i) {
    const float* row = &out[i * projected];
    double norm = 0;
    for (size_t c = 0; c < projected; ++c) norm += double(row[c]) * row[c];
    const float inverse = float(1.0 / std::max(std::sqrt(norm), 1e-12));
    embeddings[i].resize(projected);
    for (size_t c = 0; c < projected; ++c) embeddings[i][c] = row[c] * inverse;
  }
  return embeddings;
}

std::vector<float> ClapTextEncoder::embed(const std::string& text) const {
  return std::move(w_->run({w_->tokenizer.ids(text)}).front());
}

std::vector<std::vector<float>> ClapTextEncoder::embed(const std::vector<std::string>& texts) const {
  const Weights& w = *w_;
  std::vector<std::vector<int>> ids(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) ids[i] = w.tokenizer.ids(texts[i]);
  // A label set is what a process's first look waits on, so every core
  // takes a share. Groups of at most a few dozen texts keep each thread's
  // working memory to some ten megabytes, and as many groups for each thread
  // keep none waiting on the last.
  constexpr size_t most = 32, cores = 16;
  const size_t workers = std::min<size_t>({texts.size(), std::max(1u, std::thread::hardware_concurrency()), cores});
  const size_t groups = texts.empty() ? 0 : workers * ((texts.size() + most * workers - 1) / (most * workers));
  std::vector<std::vector<float>> out(texts.size());
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::exception_ptr failure;
  auto work = [&] {
    for (size_t g; (g = next++) < groups;) {
      const size_t from = texts.size() * g / groups, to = texts.size() * (g + 1) / groups;
      try {
        std::vector<std::vector<float>> made =
            w.run(std::vector<std::vector<int>>(ids.begin() + long(from), ids.begin() + long(to)));
        for (size_t i = from; i < to; ++i) out[i] = std::move(made[i - from]);
      } catch (...) {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
        next = groups;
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
