/*
 * Turns mono 16 kHz samples into timed lower-case words with a wav2vec2 network computed through
 * BLAS. The constructor checks the model's shape and lays out its weights once; after that they
 * are only read, and each call works in buffers of its own. `words` cuts the sound into
 * overlapping windows and gives each to `frames`, which runs the convolutions, the position step
 * and the transformer layers and returns the likeliest character of each frame. `words` then folds
 * those characters into words, using the blank and delimiter ids found in the vocabulary.
 */
#include "media/speech/Wav2Vec2.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "media/neural/Layers.hpp"
#include "media/neural/ModelFolder.hpp"
#include "media/neural/SafeTensors.hpp"

#include <cblas.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// What is wrong; the model's constructor says which model and what to do.
KorvessanError speechUnreadable(const std::string& why) {
  // Builds the error without throwing it. The constructor's handler looks for this code to add
  // which model is damaged, so a failure under another code passes through without that.
  return KorvessanError("speech_model_unreadable", why);
}

JSONValue parsedModelFile(const fs::path& file) {
  // Read outside the try, so a file that can't be read keeps its own error and only a parse
  // failure is renamed as damage.
  const std::string text = nn::readModelFile(file, "speech_model_unreadable");
  try {
    return json::parse(text);
  } catch (const KorvessanError&) {
    throw speechUnreadable(file.filename().string() + " is damaged");
  }
}

}  // namespace

namespace {

using nn::gelu;
using nn::layerNorm;
using nn::linear;

// Activations are time by channel, row by row.
using Matrix = std::vector<float>;

// A convolution over time-major input: output row t reads `width` values
// from row t·stride on. Its windows overlap, which BLAS can't be given as one
// matrix, so they are copied out a block of rows at a time.
void convolve(const float* x, size_t rows, size_t width, size_t stride, const float* w, const float* b, size_t out,
              float* y) {
  // Bounds the copy: the first convolution of a 30 s window has 95,999 output rows, but no more
  // than 512 of them are held as patches at once.
  constexpr size_t block = 512;
  std::vector<float> patches(std::min(rows, block) * width);
  for (size_t first = 0; first < rows; first += block) {
    const size_t n = std::min(block, rows - first);
    // `stride` and `width` count floats, not rows, so for input of several channels the caller
    // multiplies both by the channel count.
    for (size_t t = 0; t < n; ++t) std::memcpy(&patches[t * width], x + (first + t) * stride, width * sizeof(float));
    linear(patches.data(), n, width, width, w, b, out, y + first * out);
  }
}

// `heads` times `headWidth` must equal `hidden` (12 · 64 = 768), since the heads are neighbouring
// columns of one matrix.
constexpr size_t hidden = 768, heads = 12, headWidth = 64, inner = 3072, layers = 12, features = 512;
constexpr size_t posWidth = 128, posGroups = 16;
constexpr size_t kernels[7] = {10, 3, 3, 3, 3, 2, 2};
// The strides multiply to 320 samples, which at 16 kHz is the 0.02 s of `frameSeconds`. The word
// times rest on that match.
constexpr size_t strides[7] = {5, 2, 2, 2, 2, 2, 2};

}  // namespace

// Everything the network reads. Tensors used as they are stored stay plain pointers got from
// `file`; those whose order or scale had to change are copies in `conv` and `position`.
struct Wav2Vec2::Weights {
  explicit Weights(const fs::path& path) : file(path, "speech_model_unreadable") {}
  // Kept as long as the pointers got from it, which nothing here frees.
  SafeTensors file;
  // The convolutions' weights as (out, width, in), so a window of
  // time-major input is one row of a product.
  std::vector<Matrix> conv;
  const float* groupGain = nullptr;
  const float* groupBias = nullptr;
  const float* projectionNormGain = nullptr;
  const float* projectionNormBias = nullptr;
  const float* projection = nullptr;
  const float* projectionBias = nullptr;
  std::vector<Matrix> position;  // per group: (48 out, 128 width, 48 in), its weight norm applied
  const float* positionBias = nullptr;
  const float* encoderGain = nullptr;
  const float* encoderBias = nullptr;
  // One transformer layer: the query, key, value and output projections with their biases, the
  // norm after attention, the two feed-forward products (768 to 3072 and back) and the final norm.
  struct Layer {
    const float *q, *qb, *k, *kb, *v, *vb, *o, *ob, *normGain, *normBias, *up, *upBias, *down, *downBias, *finalGain,
        *finalBias;
  };
  std::vector<Layer> layer;
  const float* head = nullptr;
  const float* headBias = nullptr;
  size_t vocabulary = 0;
  std::vector<std::string> tokens;  // by id
  // With no "|" in the vocabulary the delimiter stays -1, which no frame's id equals, so a
  // window's characters then run together as one word.
  int blank = 0, delimiter = -1;
};

Wav2Vec2::Wav2Vec2(const fs::path& folder) try {
  // Takes are heard several at once, each on one thread: BLAS's own threads
  // on top of them spun on a busy processor four times as long.
  nn::oneBlasThread();
  JSONValue config = parsedModelFile(folder / "config.json");
  // A key that is missing or not a number reads as 0, which fails the size checks below like a
  // wrong size does.
  auto number = [&](const char* key) {
    return json::member(config, key).is_number() ? json::member(config, key).get<size_t>() : 0;
  };
  // `frames` is written for this one shape: fixed sizes, normalising after each residual sum, and
  // a per-channel norm after the first convolution alone. A model set up otherwise would need
  // different steps, so it is refused here.
  if (number("hidden_size") != hidden || number("num_hidden_layers") != layers ||
      number("num_attention_heads") != heads || number("intermediate_size") != inner ||
      json::member(config, "do_stable_layer_norm") == true ||
      json::asString(json::member(config, "feat_extract_norm")).value_or("") != "group")
    throw speechUnreadable("it isn't a wav2vec2 base model for characters");
  JSONValue vocab = parsedModelFile(folder / "vocab.json");
  auto w = std::make_unique<Weights>(folder / "model.safetensors");
  w->vocabulary = number("vocab_size");
  w->tokens.assign(w->vocabulary, "");
  // Ids outside the vocabulary are passed over, a negative one too, since it becomes a huge
  // size_t. An id with no name keeps an empty string, which `words` skips.
  for (const auto& [token, id] : vocab.items())
    if (id.is_number_integer() && id.get<size_t>() < w->vocabulary) w->tokens[id.get<size_t>()] = token;
  for (size_t i = 0; i < w->tokens.size(); ++i) {
    if (w->tokens[i] == "<pad>") w->blank = int(i);
    if (w->tokens[i] == "|") w->delimiter = int(i);
  }

  const SafeTensors& f = w->file;
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  for (size_t l = 0; l < 7; ++l) {
    const size_t in = l == 0 ? 1 : features, width = kernels[l];
    const float* raw = f.get(fe + std::to_string(l) + ".conv.weight", {features, in, width});
    Matrix m(features * width * in);
    // Swaps the last two axes so the channels of one time step lie together, as they do in the
    // activations. In the second layer (512 in, width 3), output 0, input 2, step 1 moves from 0·3
    // + 2·3 + 1 = 7 to 1·512 + 2 = 514.
    for (size_t o = 0; o < features; ++o)
      for (size_t i = 0; i < in; ++i)
        for (size_t k = 0; k < width; ++k) m[(o * width + k) * in + i] = raw[(o * in + i) * width + k];
    w->conv.push_back(std::move(m));
  }
  w->groupGain = f.get(fe + "0.layer_norm.weight", {features});
  w->groupBias = f.get(fe + "0.layer_norm.bias", {features});
  w->projectionNormGain = f.get("wav2vec2.feature_projection.layer_norm.weight", {features});
  w->projectionNormBias = f.get("wav2vec2.feature_projection.layer_norm.bias", {features});
  w->projection = f.get("wav2vec2.feature_projection.projection.weight", {hidden, features});
  w->projectionBias = f.get("wav2vec2.feature_projection.projection.bias", {hidden});

  const size_t per = hidden / posGroups;
  const float* g = f.get("wav2vec2.encoder.pos_conv_embed.conv.weight_g", {1, 1, posWidth});
  const float* v = f.get("wav2vec2.encoder.pos_conv_embed.conv.weight_v", {hidden, per, posWidth});
  // Weight norm: the kernel is stored as a direction `v` and a gain `g` for each of the 128 time
  // steps. The norm of a step runs over all 768 outputs and their inputs, so it must be summed in
  // full before the weights are split into groups.
  std::vector<double> norms(posWidth, 0.0);
  for (size_t o = 0; o < hidden; ++o)
    for (size_t i = 0; i < per; ++i)
      for (size_t k = 0; k < posWidth; ++k)
        norms[k] += double(v[(o * per + i) * posWidth + k]) * v[(o * per + i) * posWidth + k];
  for (size_t group = 0; group < posGroups; ++group) {
    Matrix m(per * posWidth * per);
    // Applies gain over norm and swaps the axes as for the other convolutions, so each group's
    // kernel is ready for `convolve`.
    for (size_t o = 0; o < per; ++o)
      for (size_t i = 0; i < per; ++i)
        for (size_t k = 0; k < posWidth; ++k)
          m[(o * posWidth + k) * per + i] =
              float(g[k] * v[((group * per + o) * per + i) * posWidth + k] / std::sqrt(norms[k]));
    w->position.push_back(std::move(m));
  }
  w->positionBias = f.get("wav2vec2.encoder.pos_conv_embed.conv.bias", {hidden});
  w->encoderGain = f.get("wav2vec2.encoder.layer_norm.weight", {hidden});
  w->encoderBias = f.get("wav2vec2.encoder.layer_norm.bias", {hidden});
  for (size_t l = 0; l < layers; ++l) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(l) + ".";
    Weights::Layer x{};
    x.q = f.get(p + "attention.q_proj.weight", {hidden, hidden});
    x.qb = f.get(p + "attention.q_proj.bias", {hidden});
    x.k = f.get(p + "attention.k_proj.weight", {hidden, hidden});
    x.kb = f.get(p + "attention.k_proj.bias", {hidden});
    x.v = f.get(p + "attention.v_proj.weight", {hidden, hidden});
    x.vb = f.get(p + "attention.v_proj.bias", {hidden});
    x.o = f.get(p + "attention.out_proj.weight", {hidden, hidden});
    x.ob = f.get(p + "attention.out_proj.bias", {hidden});
    x.normGain = f.get(p + "layer_norm.weight", {hidden});
    x.normBias = f.get(p + "layer_norm.bias", {hidden});
    x.up = f.get(p + "feed_forward.intermediate_dense.weight", {inner, hidden});
    x.upBias = f.get(p + "feed_forward.intermediate_dense.bias", {inner});
    x.down = f.get(p + "feed_forward.output_dense.weight", {hidden, inner});
    x.downBias = f.get(p + "feed_forward.output_dense.bias", {hidden});
    x.finalGain = f.get(p + "final_layer_norm.weight", {hidden});
    x.finalBias = f.get(p + "final_layer_norm.bias", {hidden});
    w->layer.push_back(x);
  }
  w->head = f.get("lm_head.weight", {w->vocabulary, hidden});
  w->headBias = f.get("lm_head.bias", {w->vocabulary});
  // Set last, so `w_` holds weights only once every tensor has been found.
  w_ = std::move(w);
} catch (const KorvessanError& e) {
  // A handler around the whole constructor, so failures from the JSON files and from the weights
  // get the same wording, with the folder. Other codes go on unchanged.
  if (e.code() == "speech_model_unreadable") throw nn::damagedModel(folder, e, "on-device speech model");
  throw;
}

// Defined here because the unique_ptr can destroy `Weights` only where the type is complete.
Wav2Vec2::~Wav2Vec2() = default;

std::vector<Wav2Vec2::Frame> Wav2Vec2::frames(const float* samples, size_t count,
                                              const std::function<void(double)>& step) const {
  // The convolutions take about a fifth of a window's work, the twelve layers the rest.
  auto done = [&](double share) {
    if (step) step(share);
  };
  const Weights& w = *w_;
  // One frame needs 400 samples: the lengths go 79, 39, 19, 9, 4, 2, 1. With 399 the last layer
  // would get one row for a kernel of two, and the unsigned subtraction would wrap round.
  if (count < 400) return {};
  // The model hears sound scaled to no mean and unit variance.
  double mean = 0, square = 0;
  for (size_t i = 0; i < count; ++i) mean += samples[i];
  mean /= double(count);
  for (size_t i = 0; i < count; ++i) square += (samples[i] - mean) * (samples[i] - mean);
  // The small term keeps a window of pure silence from dividing by zero; its samples all come out
  // as 0.
  const double scale = 1.0 / std::sqrt(square / double(count) + 1e-7);
  Matrix x(count);
  for (size_t i = 0; i < count; ++i) x[i] = float((samples[i] - mean) * scale);

  size_t length = count, in = 1;
  for (size_t l = 0; l < 7; ++l) {
    // Only whole windows count, with no padding: 30 s, or 480,000 samples, ends as 1,499 frames
    // after the seven layers.
    const size_t out = (length - kernels[l]) / strides[l] + 1;
    Matrix y(out * features);
    // These layers have no bias. A window is `kernels[l]` neighbouring rows of `in` values, hence
    // both factors.
    convolve(x.data(), out, kernels[l] * in, strides[l] * in, w.conv[l].data(), nullptr, features, y.data());
    if (l == 0) {
      // Each channel normalised over time.
      for (size_t c = 0; c < features; ++c) {
        double m = 0, s = 0;
        for (size_t t = 0; t < out; ++t) m += y[t * features + c];
        m /= double(out);
        for (size_t t = 0; t < out; ++t) s += (y[t * features + c] - m) * (y[t * features + c] - m);
        // A channel that never changes has no variance; the added term makes it come out as the
        // channel's bias instead of a division by zero.
        const double k = 1.0 / std::sqrt(s / double(out) + 1e-5);
        for (size_t t = 0; t < out; ++t)
          y[t * features + c] = float((y[t * features + c] - m) * k) * w.groupGain[c] + w.groupBias[c];
      }
    }
    gelu(y.data(), y.size());
    x = std::move(y);
    length = out;
    in = features;
    done(0.2 * double(l + 1) / 7);
  }
  const size_t T = length;
  layerNorm(x.data(), T, features, w.projectionNormGain, w.projectionNormBias);
  Matrix h(T * hidden);
  linear(x.data(), T, features, features, w.projection, w.projectionBias, hidden, h.data());

  // Position from a wide grouped convolution over the frames.
  {
    // 16 groups of 48 channels, each convolved with its own weights. With 64 rows of zeros in
    // front, output t sees frames t - 64 to t + 63.
    const size_t per = hidden / posGroups, pad = posWidth / 2;
    Matrix padded((T + posWidth) * per), out(T * per), position(T * hidden);
    for (size_t group = 0; group < posGroups; ++group) {
      std::fill(padded.begin(), padded.end(), 0.0f);
      for (size_t t = 0; t < T; ++t)
        std::memcpy(&padded[(t + pad) * per], &h[t * hidden + group * per], per * sizeof(float));
      // A stride of one frame, and exactly T outputs: the even kernel would fit once more in the
      // padded rows, and that extra output is left out so positions line up with frames.
      convolve(padded.data(), T, posWidth * per, per, w.position[group].data(), w.positionBias + group * per, per,
               out.data());
      for (size_t t = 0; t < T; ++t)
        std::memcpy(&position[t * hidden + group * per], &out[t * per], per * sizeof(float));
    }
    gelu(position.data(), position.size());
    for (size_t i = 0; i < h.size(); ++i) h[i] += position[i];
  }
  layerNorm(h.data(), T, hidden, w.encoderGain, w.encoderBias);

  // Shared by all layers, each overwriting what the last one left. `scores` grows with the square
  // of the frames, about 2.2 million floats for 30 s, which is one reason long sound is cut into
  // windows.
  Matrix q(T * hidden), k(T * hidden), v(T * hidden), context(T * hidden), scores(T * T), up(T * inner), y(T * hidden);
  const float scale2 = 1.0f / std::sqrt(float(headWidth));
  size_t layersDone = 0;
  for (const Weights::Layer& L : w.layer) {
    linear(h.data(), T, hidden, hidden, L.q, L.qb, hidden, q.data());
    linear(h.data(), T, hidden, hidden, L.k, L.kb, hidden, k.data());
    linear(h.data(), T, hidden, hidden, L.v, L.vb, hidden, v.data());
    for (size_t a = 0; a < heads; ++a) {
      // Each head works in place on its own 64 columns, stepping over the other heads by a row
      // length of 768. The scale is 1/√64 = 0.125, and the results land side by side in `context`,
      // so nothing has to be joined.
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(T), int(T), int(headWidth), scale2,
                  q.data() + a * headWidth, int(hidden), k.data() + a * headWidth, int(hidden), 0.0f, scores.data(),
                  int(T));
      nn::softmax(scores.data(), T, T);
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(T), int(headWidth), int(T), 1.0f, scores.data(),
                  int(T), v.data() + a * headWidth, int(hidden), 0.0f, context.data() + a * headWidth, int(hidden));
    }
    linear(context.data(), T, hidden, hidden, L.o, L.ob, hidden, y.data());
    // The sum comes before the norm, here and after the feed-forward step; the constructor refuses
    // models that normalise first.
    for (size_t i = 0; i < h.size(); ++i) h[i] += y[i];
    layerNorm(h.data(), T, hidden, L.normGain, L.normBias);
    linear(h.data(), T, hidden, hidden, L.up, L.upBias, inner, up.data());
    gelu(up.data(), up.size());
    linear(up.data(), T, inner, inner, L.down, L.downBias, hidden, y.data());
    for (size_t i = 0; i < h.size(); ++i) h[i] += y[i];
    layerNorm(h.data(), T, hidden, L.finalGain, L.finalBias);
    done(0.2 + 0.8 * double(++layersDone) / double(w.layer.size()));
  }
  Matrix logits(T * w.vocabulary);
  linear(h.data(), T, hidden, hidden, w.head, w.headBias, w.vocabulary, logits.data());
  std::vector<Frame> best(T);
  for (size_t t = 0; t < T; ++t) {
    const float* row = logits.data() + t * w.vocabulary;
    const float* top = std::max_element(row, row + w.vocabulary);
    double sum = 0;
    // The softmax probability of the best character alone. Subtracting the top score keeps each
    // term at 1 or below, so nothing overflows: scores of 5 and 3 give 1 / (1 + 0.135), about
    // 0.88.
    for (size_t c = 0; c < w.vocabulary; ++c) sum += std::exp(double(row[c] - *top));
    best[t] = {int(top - row), float(1 / sum)};
  }
  return best;
}

std::vector<Wav2Vec2::Word> Wav2Vec2::words(const std::vector<float>& samples, std::stop_token stop,
                                            const std::function<void(double)>& progress) const {
  const Weights& w = *w_;
  // In samples: windows of 480,000 that start 448,000, or 28 s, apart.
  constexpr size_t window = 30 * rate, overlap = 2 * rate, hop = window - overlap;
  std::vector<Word> out;
  // Below any share, so that a first share of 0 is told too.
  double told = -1;
  auto tell = [&](double share) {
    if (!progress || share <= told) return;
    told = share;
    progress(share);
  };
  for (size_t begin = 0; begin < samples.size(); begin += hop) {
    // Looked at between windows only, so a stop asked for during a window takes effect once that
    // window has been computed.
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The sound work was cancelled.");
    const size_t count = std::min(window, samples.size() - begin);
    // Windows overlap: a share already told is not told again.
    std::vector<Frame> best = frames(samples.data() + begin, count, [&](double share) {
      tell(std::min(1.0, (double(begin) + share * double(count)) / double(samples.size())));
    });
    const double offset = double(begin) / rate;
    // A word belongs to the window whose middle part holds its start.
    const double keepFrom = begin == 0 ? -1.0 : offset + double(overlap) / 2 / rate;
    // Neighbouring windows meet halfway through their overlap: the first keeps starts before 29 s,
    // and the second, from 28 s, keeps those from 29 s on. A start is kept by just one side of the
    // cut, and the last window has no upper limit.
    const double keepTo = begin + count >= samples.size() ? 1e300 : offset + double(hop + overlap / 2) / rate;
    std::string text;
    // Frame numbers within this window, -1 while no word is open. Starting from the blank lets the
    // very first frame count as a new character.
    int first = -1, last = -1, previous = w.blank;
    double belief = 0;
    int named = 0;  // frames naming the word's characters
    auto finish = [&] {
      if (!text.empty()) {
        // The end is the far edge of the last frame: in the window at 28 s, frames 60 to 74 give
        // 29.2 s to 29.5 s.
        const double start = offset + first * frameSeconds, end = offset + (last + 1) * frameSeconds;
        if (start >= keepFrom && start < keepTo) out.push_back({text, start, end, belief / std::max(named, 1)});
      }
      // Cleared even when the word was left to the neighbouring window, or its letters would run
      // into the next word.
      text.clear();
      first = last = -1;
      belief = 0;
      named = 0;
    };
    // CTC decoding: a character repeated in neighbouring frames is one letter, and a blank between
    // two makes them separate. Frames h, e, l, l, blank, l, o therefore spell "hello"; without the
    // blank they would spell "helo".
    for (size_t t = 0; t < best.size(); ++t) {
      const int id = best[t].token;
      if (id == w.delimiter) {
        finish();
      } else if (id != w.blank && id != previous) {
        const std::string& token = w.tokens[size_t(id)];
        // Leaves out ids without a name and markers such as "<pad>", which would otherwise be
        // spelled into the word.
        if (!token.empty() && token.front() != '<') {
          for (char c : token) text += char(std::tolower(static_cast<unsigned char>(c)));
          if (first < 0) first = int(t);
          last = int(t);
          belief += best[t].probability;
          ++named;
        }
      } else if (id == previous && id != w.blank && first >= 0) {
        last = int(t);  // a character held over several frames
        // Held frames weigh in the mean like the first one: a letter named at 0.9 and then 0.7
        // gives 0.8. Blank frames add nothing to it.
        belief += best[t].probability;
        ++named;
      }
      // Kept for blanks and delimiters too; without that, a double letter, or a word starting with
      // the letter the last one ended on, would lose a letter.
      previous = id;
    }
    // The window's last word may have no delimiter after it.
    finish();
    // `frames` reports nothing for a window too short to hold a frame, so the window's end is told
    // here; after a longer one this share is already told and is dropped.
    tell(double(begin + count) / double(samples.size()));
    // Without this, a 29 s sound would be heard again from 28 s. It also means a later window
    // always has more than the 2 s of overlap left to hear.
    if (begin + count >= samples.size()) break;
  }
  return out;
}

}  // namespace korvessan
