#include "media/sound/ClapAudioEncoder.hpp"

#include "core/KorvessanError.hpp"
#include "core/support/Shortage.hpp"
#include "media/neural/Layers.hpp"
#include "media/sound/FFTWPlanLock.hpp"
#include "media/threads/SpreadLoop.hpp"

#include <cblas.h>
#include <fftw3.h>
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace korvessan {

// Named for the file: its neighbours in a unit of the build keep their own.
namespace clapAudio {

// What is wrong, in the words the weights file's own failures use; whoever
// opened the model says which it is and what to do.
KorvessanError unreadable(const std::string& why) {
  return KorvessanError("sound_model_unreadable", why);
}

using Matrix = std::vector<float>;

// The sound as the model was trained on it: 1024-sample frames every 480
// samples (10 ms), their power on 64 mel bands from 50 Hz to 14 kHz, in dB.
constexpr size_t fftSize = 1024, hop = 480, spectrumSize = fftSize / 2 + 1;
constexpr size_t frames = ClapAudioEncoder::frames, bins = ClapAudioEncoder::bins;
constexpr size_t longest = ClapAudioEncoder::longest;
constexpr double lowest = 50, highest = 14000;

// The network: the features stretched to 1024 frames and laid out as a
// 256 × 256 picture, four rows of 256 frames one above the other, cut into
// 4 × 4 patches; then four Swin stages in 8 × 8 windows, each stage half the
// side and twice the width of the one before.
constexpr size_t stretched = 1024, side = 256, patch = 4, window = 8, area = window * window;
constexpr size_t headWidth = 24, stages = 4;
constexpr size_t depths[stages] = {2, 2, 6, 2};
constexpr size_t widths[stages] = {96, 192, 384, 768};
constexpr size_t headsOf[stages] = {4, 8, 16, 32};
constexpr size_t grid = side / patch;  // patches a side at the first stage
constexpr size_t tokens = grid * grid;
constexpr size_t hidden = widths[stages - 1];

// Swin's relative position of two places of a window, as its bias table rows.
size_t relative(size_t p, size_t q) {
  const size_t rp = p / window, cp = p % window, rq = q / window, cq = q % window;
  return (rp + window - 1 - rq) * (2 * window - 1) + (cp + window - 1 - cq);
}

struct Model {
  // The features' stretch from 1001 frames to 1024: four neighbours and
  // their cubic weights per frame made, as the model's bicubic resampling
  // (corners aligned, A = −0.75) gives them in single precision.
  struct Tap {
    size_t from[4];
    float weight[4];
  };
  std::vector<Tap> stretch;
  std::vector<double> hann;
  // The mel bands' triangles: each band's first spectral bin and weights.
  struct Band {
    size_t first = 0;
    std::vector<double> weights;
  };
  std::vector<Band> bands;
  fftw_plan plan = nullptr;

  float melScale[bins], melShift[bins];  // the input's batch norm, folded
  const float *patchWeight, *patchBias, *patchGain, *patchNormBias;
  struct Block {
    const float *gain, *bias, *q, *qb, *k, *kb, *v, *vb, *o, *ob, *gain2, *bias2, *up, *upBias, *down, *downBias;
    Matrix position;  // heads × area × area
  };
  struct Stage {
    size_t width = 0, heads = 0, side = 0;
    std::vector<Block> blocks;
    // Token order window by window, plain and with the half-window shift.
    std::vector<uint32_t> plain, shifted;
    // The shifted windows' mask (windows × area × area), −100 between
    // places the shift brought together from apart; and which windows have one.
    Matrix mask;
    std::vector<bool> masked;
    const float *mergeGain = nullptr, *mergeBias = nullptr, *merge = nullptr;
  };
  Stage stage[stages];
  const float *finalGain, *finalBias, *up, *upBias, *out, *outBias;
  size_t dimensions = 0;
  float epsilon = 1e-5f;

  Model() = default;
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
  ~Model() {
    if (!plan) return;
    std::lock_guard guard(fftwPlanLock());
    fftw_destroy_plan(plan);
  }
};

// One thread's working memory, sized for the first stage, the largest. It
// is mapped apart from the heap, so that it goes back to the system when
// the work is done: freed to the allocator, each thread's share stayed
// with the thread's arena, and every new pool of threads added its own.
struct Work {
  static constexpr size_t width = tokens * widths[0];
  float *x, *t, *q, *k, *v, *context, *up, *scores, *picture, *mel;
  double *sound, *frame, *power;
  fftw_complex* spectrum;

  Work() {
    const size_t floats = 6 * width + 4 * width + area * area + stretched * bins + frames * bins;
    const size_t doubles = longest + fftSize + fftSize + spectrumSize;
    bytes_ = floats * sizeof(float) + doubles * sizeof(double) + spectrumSize * sizeof(fftw_complex) + 64;
    void* at = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) throw Shortage::ofMemory();
    base_ = at;
    // Doubles and the spectrum first, on the mapping's page alignment, as FFTW's plan wants them.
    char* next = static_cast<char*>(at);
    auto take = [&](size_t count, size_t size) {
      void* p = next;
      next += (count * size + 63) / 64 * 64;
      return p;
    };
    spectrum = static_cast<fftw_complex*>(take(spectrumSize, sizeof(fftw_complex)));
    frame = static_cast<double*>(take(fftSize, sizeof(double)));
    sound = static_cast<double*>(take(longest + fftSize, sizeof(double)));
    power = static_cast<double*>(take(spectrumSize, sizeof(double)));
    for (float** m : {&x, &t, &q, &k, &v, &context}) *m = static_cast<float*>(take(width, sizeof(float)));
    up = static_cast<float*>(take(4 * width, sizeof(float)));
    scores = static_cast<float*>(take(area * area, sizeof(float)));
    picture = static_cast<float*>(take(stretched * bins, sizeof(float)));
    mel = static_cast<float*>(take(frames * bins, sizeof(float)));
  }
  ~Work() { ::munmap(base_, bytes_); }
  Work(const Work&) = delete;
  Work& operator=(const Work&) = delete;

private:
  void* base_ = nullptr;
  size_t bytes_ = 0;
};

// Checks that the configuration describes this network; the layer norms'
// epsilon and the embedding's length are read from it.
void checkConfig(const JSONValue& config, float& epsilon, size_t& dimensions) {
  const JSONValue& audio = json::member(config, "audio_config");
  if (!audio.is_object()) throw unreadable("config.json has no audio_config");
  auto is = [&](const char* key, const JSONValue& want) { return json::equal(json::member(audio, key), want); };
  const bool same = is("depths", {2, 2, 6, 2}) && is("num_attention_heads", {4, 8, 16, 32}) &&
                    is("patch_embeds_hidden_size", 96) && is("window_size", int(window)) &&
                    is("spec_size", int(side)) && is("num_mel_bins", int(bins)) && is("patch_size", int(patch)) &&
                    (is("patch_stride", {4, 4}) || is("patch_stride", 4)) && is("mlp_ratio", 4) &&
                    is("hidden_size", int(hidden)) && is("hidden_act", "gelu") && is("projection_hidden_act", "relu") &&
                    is("enable_fusion", true) && json::member(audio, "fusion_type").is_null() &&
                    is("enable_patch_layer_norm", true) && is("flatten_patch_embeds", true) &&
                    is("patch_embed_input_channels", 1) && is("qkv_bias", true);
  if (!same) throw unreadable("its audio_config isn't the HTS-AT audio network of laion/clap-htsat-fused");
  // A negative or huge epsilon runs and makes every embedding not a number.
  const double eps = json::asDouble(json::member(audio, "layer_norm_eps")).value_or(1e-5);
  if (!(eps >= 0 && eps <= 1)) throw unreadable("config.json is damaged");
  epsilon = float(eps);
  const JSONValue& size = json::member(audio, "projection_dim").is_null() ? json::member(config, "projection_dim")
                                                                          : json::member(audio, "projection_dim");
  const int64_t n = size.is_number_integer() ? size.get<int64_t>() : 0;
  if (n < 1 || n > 8192) throw unreadable("config.json gives no size of embedding");
  dimensions = size_t(n);
}

void checkClip(const float* samples, size_t count) {
  if (count == 0) throw KorvessanError("invalid_clip", "A sound clip to classify has no samples.");
  if (count > longest)
    throw KorvessanError("invalid_clip", "A sound clip to classify is longer than the sound model's 10 seconds.");
  for (size_t i = 0; i < count; ++i)
    if (!std::isfinite(samples[i]))
      throw KorvessanError("invalid_clip", "A sound clip to classify holds a sample that isn't a number.");
}

void add(float* x, const float* y, size_t count) {
#pragma omp simd
  for (size_t i = 0; i < count; ++i) x[i] += y[i];
}

// Reads the weights and makes what the network's fixed steps need.
void load(Model& w, const SafeTensors& f, const JSONValue& config) {
  checkConfig(config, w.epsilon, w.dimensions);

  // The bicubic stretch, in the single precision the model's resampling computes in.
  {
    constexpr float a = -0.75f;
    const float scale = float(frames - 1) / float(stretched - 1);
    for (size_t i = 0; i < stretched; ++i) {
      const float real = scale * float(i);
      const int64_t at = std::min(int64_t(std::floor(real)), int64_t(frames) - 1);
      const float t = std::clamp(real - float(at), 0.0f, 1.0f);
      auto near = [&](float x) { return ((a + 2) * x - (a + 3)) * x * x + 1; };
      auto far = [&](float x) { return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a; };
      Model::Tap tap{};
      tap.weight[0] = far(t + 1);
      tap.weight[1] = near(t);
      const float rest = 1 - t;
      tap.weight[2] = near(rest);
      tap.weight[3] = far(rest + 1);
      for (int j = 0; j < 4; ++j) tap.from[j] = size_t(std::clamp<int64_t>(at - 1 + j, 0, int64_t(frames) - 1));
      w.stretch.push_back(tap);
    }
  }
  // The periodic Hann window and the HTK mel triangles, in double as the
  // model's feature extractor makes them.
  w.hann.resize(fftSize);
  for (size_t n = 0; n < fftSize; ++n) w.hann[n] = 0.5 - 0.5 * std::cos(2 * M_PI * double(n) / double(fftSize));
  {
    auto mel = [](double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); };
    const double from = mel(lowest), to = mel(highest), step = (to - from) / double(bins + 1);
    std::vector<double> edges(bins + 2);
    for (size_t i = 0; i < edges.size(); ++i) {
      const double m = i + 1 == edges.size() ? to : from + double(i) * step;
      edges[i] = 700.0 * (std::pow(10.0, m / 2595.0) - 1.0);
    }
    const double binWidth = double(ClapAudioEncoder::rate / 2) / double(spectrumSize - 1);
    for (size_t b = 0; b < bins; ++b) {
      Model::Band band;
      bool started = false;
      for (size_t k = 0; k < spectrumSize; ++k) {
        const double hz = double(k) * binWidth;
        const double down = -(edges[b] - hz) / (edges[b + 1] - edges[b]);
        const double up = (edges[b + 2] - hz) / (edges[b + 2] - edges[b + 1]);
        const double weight = std::max(0.0, std::min(down, up));
        if (weight > 0 && !started) {
          band.first = k;
          started = true;
        }
        if (started) band.weights.push_back(weight);
      }
      while (!band.weights.empty() && band.weights.back() == 0) band.weights.pop_back();
      w.bands.push_back(std::move(band));
    }
  }

  const std::string p = "audio_model.audio_encoder.";
  {
    const float* gain = f.get(p + "batch_norm.weight", {bins});
    const float* bias = f.get(p + "batch_norm.bias", {bins});
    const float* mean = f.get(p + "batch_norm.running_mean", {bins});
    const float* variance = f.get(p + "batch_norm.running_var", {bins});
    for (size_t b = 0; b < bins; ++b) {
      w.melScale[b] = gain[b] / std::sqrt(variance[b] + 1e-5f);
      w.melShift[b] = bias[b] - mean[b] * w.melScale[b];
    }
  }
  w.patchWeight = f.get(p + "patch_embed.proj.weight", {widths[0], 1, patch, patch});
  w.patchBias = f.get(p + "patch_embed.proj.bias", {widths[0]});
  w.patchGain = f.get(p + "patch_embed.norm.weight", {widths[0]});
  w.patchNormBias = f.get(p + "patch_embed.norm.bias", {widths[0]});

  size_t n = grid;
  for (size_t s = 0; s < stages; ++s) {
    Model::Stage& st = w.stage[s];
    const size_t c = widths[s], h = headsOf[s];
    st.width = c;
    st.heads = h;
    st.side = n;
    // A stage as small as one window is one window, unshifted.
    const size_t shift = n > window ? window / 2 : 0;
    const size_t across = n / window;
    for (size_t shifted = 0; shifted < 2; ++shifted) {
      std::vector<uint32_t>& order = shifted ? st.shifted : st.plain;
      const size_t by = shifted ? shift : 0;
      for (size_t wr = 0; wr < across; ++wr)
        for (size_t wc = 0; wc < across; ++wc)
          for (size_t a = 0; a < window; ++a)
            for (size_t b = 0; b < window; ++b)
              order.push_back(uint32_t(((wr * window + a + by) % n) * n + (wc * window + b + by) % n));
    }
    if (shift > 0) {
      auto region = [&](size_t i) { return size_t(i >= n - window) + size_t(i >= n - shift); };
      st.mask.assign(across * across * area * area, 0.0f);
      st.masked.assign(across * across, false);
      for (size_t win = 0; win < across * across; ++win) {
        const size_t wr = win / across, wc = win % across;
        for (size_t pa = 0; pa < area; ++pa)
          for (size_t pb = 0; pb < area; ++pb) {
            const size_t ra = region(wr * window + pa / window) * 3 + region(wc * window + pa % window);
            const size_t rb = region(wr * window + pb / window) * 3 + region(wc * window + pb % window);
            if (ra != rb) {
              st.mask[(win * area + pa) * area + pb] = -100.0f;
              st.masked[win] = true;
            }
          }
      }
    }
    for (size_t l = 0; l < depths[s]; ++l) {
      const std::string b = p + "layers." + std::to_string(s) + ".blocks." + std::to_string(l) + ".";
      Model::Block x{};
      x.gain = f.get(b + "layernorm_before.weight", {c});
      x.bias = f.get(b + "layernorm_before.bias", {c});
      x.q = f.get(b + "attention.self.query.weight", {c, c});
      x.qb = f.get(b + "attention.self.query.bias", {c});
      x.k = f.get(b + "attention.self.key.weight", {c, c});
      x.kb = f.get(b + "attention.self.key.bias", {c});
      x.v = f.get(b + "attention.self.value.weight", {c, c});
      x.vb = f.get(b + "attention.self.value.bias", {c});
      x.o = f.get(b + "attention.output.dense.weight", {c, c});
      x.ob = f.get(b + "attention.output.dense.bias", {c});
      x.gain2 = f.get(b + "layernorm_after.weight", {c});
      x.bias2 = f.get(b + "layernorm_after.bias", {c});
      x.up = f.get(b + "intermediate.dense.weight", {4 * c, c});
      x.upBias = f.get(b + "intermediate.dense.bias", {4 * c});
      x.down = f.get(b + "output.dense.weight", {c, 4 * c});
      x.downBias = f.get(b + "output.dense.bias", {c});
      const size_t rows = (2 * window - 1) * (2 * window - 1);
      const float* table = f.get(b + "attention.self.relative_position_bias_table", {rows, h});
      x.position.resize(h * area * area);
      for (size_t head = 0; head < h; ++head)
        for (size_t pa = 0; pa < area; ++pa)
          for (size_t pb = 0; pb < area; ++pb)
            x.position[(head * area + pa) * area + pb] = table[relative(pa, pb) * h + head];
      st.blocks.push_back(std::move(x));
    }
    if (s + 1 < stages) {
      const std::string m = p + "layers." + std::to_string(s) + ".downsample.";
      st.mergeGain = f.get(m + "norm.weight", {4 * c});
      st.mergeBias = f.get(m + "norm.bias", {4 * c});
      st.merge = f.get(m + "reduction.weight", {2 * c, 4 * c});
    }
    n /= 2;
  }
  w.finalGain = f.get(p + "norm.weight", {hidden});
  w.finalBias = f.get(p + "norm.bias", {hidden});
  w.up = f.get("audio_projection.linear1.weight", {w.dimensions, hidden});
  w.upBias = f.get("audio_projection.linear1.bias", {w.dimensions});
  w.out = f.get("audio_projection.linear2.weight", {w.dimensions, w.dimensions});
  w.outBias = f.get("audio_projection.linear2.bias", {w.dimensions});
  {
    std::lock_guard guard(fftwPlanLock());
    double* in = fftw_alloc_real(fftSize);
    fftw_complex* out = fftw_alloc_complex(spectrumSize);
    w.plan = fftw_plan_dft_r2c_1d(int(fftSize), in, out, FFTW_ESTIMATE);
    fftw_free(in);
    fftw_free(out);
  }
  if (!w.plan) throw KorvessanError("sound_model_unreadable", "The sound model's spectrum can't be planned.");
}

// The features of a clip checkClip took into `s.mel`.
void features(const Model& w, Work& s, const float* samples, size_t count) {
  // The clip repeated as often as it fits whole, then silence, with half a
  // frame mirrored in at each end.
  constexpr size_t half = fftSize / 2;
  double* sound = s.sound;
  std::fill(sound, sound + longest + fftSize, 0.0);
  for (size_t at = 0; at + count <= longest; at += count)
    for (size_t i = 0; i < count; ++i) sound[half + at + i] = samples[i];
  for (size_t i = 0; i < half; ++i) {
    sound[i] = sound[2 * half - i];
    sound[half + longest + i] = sound[half + longest - 2 - i];
  }
  for (size_t frame = 0; frame < frames; ++frame) {
    const double* from = sound + frame * hop;
    for (size_t n = 0; n < fftSize; ++n) s.frame[n] = from[n] * w.hann[n];
    fftw_execute_dft_r2c(w.plan, s.frame, s.spectrum);
    // The model's extractor keeps the spectrum in single precision.
    for (size_t k = 0; k < spectrumSize; ++k) {
      const double re = float(s.spectrum[k][0]), im = float(s.spectrum[k][1]);
      s.power[k] = re * re + im * im;
    }
    for (size_t b = 0; b < bins; ++b) {
      const Model::Band& band = w.bands[b];
      double sum = 0;
      for (size_t j = 0; j < band.weights.size(); ++j) sum += band.weights[j] * s.power[band.first + j];
      s.mel[frame * bins + b] = float(10.0 * std::log10(std::max(sum, 1e-10)));
    }
  }
}

void hear(const Model& w, Work& s, const float* samples, size_t count, float* embedding) {
  using nn::gelu, nn::layerNorm, nn::linear;
  features(w, s, samples, count);
  const float* mel = s.mel;

  // Batch norm on each band, the stretch to 1024 frames, and the picture's
  // 4 × 4 patches, one row each: the picture's row r is band r % 64 of the
  // frames from 256 · (r / 64) on, its column the frame.
  float* stretchedMel = s.picture;
  for (size_t i = 0; i < stretched; ++i) {
    const Model::Tap& tap = w.stretch[i];
    for (size_t b = 0; b < bins; ++b) {
      float sum = 0;
      for (int j = 0; j < 4; ++j) sum += tap.weight[j] * (mel[tap.from[j] * bins + b] * w.melScale[b] + w.melShift[b]);
      stretchedMel[i * bins + b] = sum;
    }
  }
  float* patches = s.up;
  for (size_t row = 0; row < grid; ++row)
    for (size_t col = 0; col < grid; ++col)
      for (size_t i = 0; i < patch; ++i)
        for (size_t j = 0; j < patch; ++j) {
          const size_t r = row * patch + i, c = col * patch + j;
          patches[(row * grid + col) * patch * patch + i * patch + j] =
              stretchedMel[(side * (r / bins) + c) * bins + r % bins];
        }
  float* x = s.x;
  linear(patches, tokens, patch * patch, patch * patch, w.patchWeight, w.patchBias, widths[0], x);
  layerNorm(x, tokens, widths[0], w.patchGain, w.patchNormBias);

  const float scale = 1.0f / std::sqrt(float(headWidth));
  for (size_t si = 0; si < stages; ++si) {
    const Model::Stage& st = w.stage[si];
    const size_t c = st.width, n = st.side * st.side, windows = n / area;
    for (size_t l = 0; l < st.blocks.size(); ++l) {
      const Model::Block& b = st.blocks[l];
      const bool shifted = l % 2 == 1 && !st.mask.empty();
      const uint32_t* order = shifted ? st.shifted.data() : st.plain.data();
      // The tokens window by window, normalised; attention inside each window.
      float* t = s.t;
      for (size_t i = 0; i < n; ++i) std::memcpy(t + i * c, x + size_t(order[i]) * c, c * sizeof(float));
      layerNorm(t, n, c, b.gain, b.bias, w.epsilon);
      linear(t, n, c, c, b.q, b.qb, c, s.q);
      linear(t, n, c, c, b.k, b.kb, c, s.k);
      linear(t, n, c, c, b.v, b.vb, c, s.v);
      for (size_t win = 0; win < windows; ++win) {
        const size_t first = win * area * c;
        const float* mask = shifted && st.masked[win] ? st.mask.data() + win * area * area : nullptr;
        for (size_t h = 0; h < st.heads; ++h) {
          float* scores = s.scores;
          cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(area), int(area), int(headWidth), scale,
                      s.q + first + h * headWidth, int(c), s.k + first + h * headWidth, int(c), 0.0f, scores,
                      int(area));
          add(scores, b.position.data() + h * area * area, area * area);
          if (mask) add(scores, mask, area * area);
          nn::softmax(scores, area, area);
          cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(area), int(headWidth), int(area), 1.0f, scores,
                      int(area), s.v + first + h * headWidth, int(c), 0.0f, s.context + first + h * headWidth, int(c));
        }
      }
      linear(s.context, n, c, c, b.o, b.ob, c, t);
      for (size_t i = 0; i < n; ++i) add(x + size_t(order[i]) * c, t + i * c, c);
      // The feed-forward part, token by token.
      std::memcpy(t, x, n * c * sizeof(float));
      layerNorm(t, n, c, b.gain2, b.bias2, w.epsilon);
      linear(t, n, c, c, b.up, b.upBias, 4 * c, s.up);
      gelu(s.up, n * 4 * c);
      linear(s.up, n, 4 * c, 4 * c, b.down, b.downBias, c, t);
      add(x, t, n * c);
    }
    if (st.merge) {
      // Each 2 × 2 square of tokens becomes one of twice the width.
      const size_t half = st.side / 2;
      float* t = s.t;
      for (size_t r = 0; r < half; ++r)
        for (size_t col = 0; col < half; ++col) {
          float* to = t + (r * half + col) * 4 * c;
          const size_t at[4] = {(2 * r) * st.side + 2 * col, (2 * r + 1) * st.side + 2 * col,
                                (2 * r) * st.side + 2 * col + 1, (2 * r + 1) * st.side + 2 * col + 1};
          for (size_t k = 0; k < 4; ++k) std::memcpy(to + k * c, x + at[k] * c, c * sizeof(float));
        }
      layerNorm(t, half * half, 4 * c, st.mergeGain, st.mergeBias);
      linear(t, half * half, 4 * c, 4 * c, st.merge, nullptr, 2 * c, x);
    }
  }
  const size_t last = w.stage[stages - 1].side * w.stage[stages - 1].side;
  layerNorm(x, last, hidden, w.finalGain, w.finalBias);
  float* pooled = s.t;
  for (size_t c = 0; c < hidden; ++c) {
    double sum = 0;
    for (size_t i = 0; i < last; ++i) sum += x[i * hidden + c];
    pooled[c] = float(sum / double(last));
  }
  float* middle = s.q;
  linear(pooled, 1, hidden, hidden, w.up, w.upBias, w.dimensions, middle);
  for (size_t i = 0; i < w.dimensions; ++i) middle[i] = std::max(middle[i], 0.0f);
  linear(middle, 1, w.dimensions, w.dimensions, w.out, w.outBias, w.dimensions, embedding);
  double square = 0;
  for (size_t i = 0; i < w.dimensions; ++i) square += double(embedding[i]) * embedding[i];
  const float inverse = float(1.0 / std::max(std::sqrt(square), 1e-12));
  for (size_t i = 0; i < w.dimensions; ++i) embedding[i] *= inverse;
}

}  // namespace clapAudio

struct ClapAudioEncoder::Weights : clapAudio::Model {};
struct ClapAudioEncoder::Scratch : clapAudio::Work {};

ClapAudioEncoder::ClapAudioEncoder(const SafeTensors& weights, const JSONValue& config, unsigned threads)
    : threads_(threads ? threads : std::clamp(std::thread::hardware_concurrency(), 1u, 16u)),
      pool_("clap-audio", threads_) {
  nn::oneBlasThread();
  auto w = std::make_unique<Weights>();
  clapAudio::load(*w, weights, config);
  w_ = std::move(w);
}

ClapAudioEncoder::~ClapAudioEncoder() = default;

size_t ClapAudioEncoder::dimensions() const {
  return w_->dimensions;
}

std::vector<float> ClapAudioEncoder::features(const float* samples, size_t count) const {
  clapAudio::checkClip(samples, count);
  Scratch s;
  clapAudio::features(*w_, s, samples, count);
  return std::vector<float>(s.mel, s.mel + frames * bins);
}

std::vector<std::vector<float>> ClapAudioEncoder::embed(const std::vector<std::span<const float>>& clips,
                                                        std::stop_token stop) const {
  for (const std::span<const float>& clip : clips) clapAudio::checkClip(clip.data(), clip.size());
  std::vector<std::vector<float>> out(clips.size(), std::vector<float>(w_->dimensions));
  if (clips.empty()) return out;
  const size_t helpers = std::min<size_t>(threads_, clips.size()) - 1;
  std::vector<std::unique_ptr<Scratch>> scratch(helpers + 1);
  spreadLoop(pool_, helpers, int(clips.size()), [&](int worker, int k) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The sound work was cancelled.");
    std::unique_ptr<Scratch>& mine = scratch[size_t(worker)];
    if (!mine) mine = std::make_unique<Scratch>();
    clapAudio::hear(*w_, *mine, clips[size_t(k)].data(), clips[size_t(k)].size(), out[size_t(k)].data());
  });
  return out;
}

}  // namespace korvessan
