/*
 * Mixes a compiled sequence's audio inputs into interleaved stereo floats for any range of cut
 * frames. Each input is decoded into a processed copy, opened when first read, changed in speed if
 * needed, scaled by its volume or ramps and added to the output. Streaming first makes the copies
 * the range needs on several threads, then reads block by block on the calling thread. The inputs
 * keep open files and stretch state between reads, so reads in order carry on where the last one
 * ended, while a jump restarts a stretch. A stop request ends the work by throwing.
 */
#include "media/render/Mixer.hpp"

#include "core/KorvessanError.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <optional>
#include <thread>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
}

namespace korvessan {

namespace {

[[noreturn]] void stretchFailed(int err) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, text, sizeof text);
  throw KorvessanError("mix_failed", fmt::format("Couldn't change the sound's speed: {}.", text));
}

}  // namespace

// A mixer's input keeps one, so it can't live in the unnamed namespace.
namespace mixing {

// Interleaved float at 48 kHz through a chain of atempo filters.
class Stretcher {
public:
  // Builds source, tempo filters and sink, then links them. The channel count must be that of the
  // samples pushed later, and only mono and stereo layouts are described here.
  Stretcher(double speed, int channels) : channels_(channels) {
    graph_ = avfilter_graph_alloc();
    if (!graph_) stretchFailed(AVERROR(ENOMEM));
    std::string source = fmt::format("sample_rate={}:sample_fmt=flt:channel_layout={}:time_base=1/{}", Mixer::rate,
                                     channels == 1 ? "mono" : "stereo", Mixer::rate);
    int err =
        avfilter_graph_create_filter(&in_, avfilter_get_by_name("abuffer"), "in", source.c_str(), nullptr, graph_);
    if (err < 0) stretchFailed(err);
    err = avfilter_graph_create_filter(&out_, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr, graph_);
    if (err < 0) stretchFailed(err);
    std::string chain;
    // Seventeen significant digits carry a double through text without loss, so the speed doesn't
    // drift over a long clip.
    for (double factor : tempoChain(speed)) chain += fmt::format("{}atempo={:.17g}", chain.empty() ? "" : ",", factor);
    // The sink is read as interleaved floats, so the format is pinned at the end of the chain. The
    // leading comma is fine because the tempo chain has at least one factor.
    chain += ",aformat=sample_fmts=flt";
    // The names are seen from outside the parsed chain: the source's output feeds the chain's open
    // input, "in", and the sink takes its open output, "out". They are duplicated because freeing
    // the lists frees the names too.
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* inputs = avfilter_inout_alloc();
    outputs->name = av_strdup("in");
    outputs->filter_ctx = in_;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = out_;
    err = avfilter_graph_parse_ptr(graph_, chain.c_str(), &inputs, &outputs, nullptr);
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (err < 0) stretchFailed(err);
    err = avfilter_graph_config(graph_, nullptr);
    if (err < 0) stretchFailed(err);
    frame_ = av_frame_alloc();
  }
  ~Stretcher() {
    av_frame_free(&frame_);
    avfilter_graph_free(&graph_);
  }
  Stretcher(const Stretcher&) = delete;
  Stretcher& operator=(const Stretcher&) = delete;

  // Hands over one run of samples and collects at once whatever the graph has ready. The output
  // may lag behind the input, as the tempo filter works on windows of sound.
  void push(const float* samples, int64_t frames) {
    AVFrame* f = av_frame_alloc();
    f->format = AV_SAMPLE_FMT_FLT;
    f->sample_rate = Mixer::rate;
    av_channel_layout_default(&f->ch_layout, channels_);
    f->nb_samples = static_cast<int>(frames);
    // Timestamps count frames, matching the source's time base of one over the rate, and run on
    // without gaps from push to push.
    f->pts = pts_;
    pts_ += frames;
    int err = av_frame_get_buffer(f, 0);
    if (err < 0) {
      av_frame_free(&f);
      stretchFailed(err);
    }
    std::memcpy(f->data[0], samples, static_cast<size_t>(frames) * channels_ * sizeof(float));
    err = av_buffersrc_add_frame_flags(in_, f, 0);
    av_frame_free(&f);
    if (err < 0) stretchFailed(err);
    drain();
  }
  // The null frame marks the end of the sound, which makes the filters give up what they still
  // hold. Nothing may be pushed after it.
  void finish() {
    if (finished_) return;
    finished_ = true;
    int err = av_buffersrc_add_frame_flags(in_, nullptr, 0);
    if (err < 0) stretchFailed(err);
    drain();
  }
  bool finished() const { return finished_; }
  // Counted in floats, not frames. The reader takes from the front, and what it leaves serves the
  // next block.
  std::deque<float> output;

private:
  void drain() {
    for (;;) {
      int err = av_buffersink_get_frame(out_, frame_);
      // The first code means the graph wants more input, the second that it is empty for good;
      // neither is a failure.
      if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return;
      if (err < 0) stretchFailed(err);
      const float* data = reinterpret_cast<const float*>(frame_->data[0]);
      output.insert(output.end(), data, data + static_cast<size_t>(frame_->nb_samples) * channels_);
      av_frame_unref(frame_);
    }
  }

  int channels_;
  AVFilterGraph* graph_ = nullptr;
  AVFilterContext* in_ = nullptr;
  AVFilterContext* out_ = nullptr;
  AVFrame* frame_ = nullptr;
  int64_t pts_ = 0;
  bool finished_ = false;
};

}  // namespace mixing

namespace {

using mixing::Stretcher;

// The division cuts toward zero, so the remainder decides whether to step one further out. For -3
// / 2 the quotient is -1 and the remainder 1 after the sign is dropped; twice that reaches 2,
// giving -2. The sign comes from the numerator, since a quotient of 0 has none.
int64_t roundedFrames(__int128 num, __int128 den) {
  // num / den rounded half away from zero, den > 0.
  __int128 q = num / den, r = num % den;
  if (r < 0) r = -r;
  if (2 * r >= den) q += num < 0 ? -1 : 1;
  return static_cast<int64_t>(q);
}

}  // namespace

std::vector<double> tempoChain(double speed) {
  std::vector<double> chain;
  double rest = speed;
  while (rest < 0.5) {
    chain.push_back(0.5);
    rest /= 0.5;
  }
  while (rest > 100) {
    chain.push_back(100);
    rest /= 100;
  }
  chain.push_back(rest);
  return chain;
}

// Works in whole numbers wide enough for the product, so equal times give the same frame.
// 1001/30000 s is 1601.6 frames and becomes 1602.
int64_t Mixer::frameAt(const MediaTime& t) {
  return roundedFrames(static_cast<__int128>(t.value) * rate, t.timescale);
}

// What the mixer knows of one input, all of it in frames at the mixer's rate except the ramps. The
// spec is a bare pointer and relies on the mixer holding the compiled sequence.
struct Mixer::Input {
  const AudioMixInput* spec = nullptr;
  int64_t placeStart = 0;  // cut frames
  int64_t placeEnd = 0;
  int64_t sourceStart = 0;  // frames of the copy
  int64_t sourceEnd = 0;
  std::optional<std::filesystem::path> copy;  // once prepared
  std::optional<SoundFile> file;
  int channels = 1;
  // Ramps in seconds, for the sample-by-sample gain.
  struct Ramp {
    double start, end;
    float from, to;
  };
  std::vector<Ramp> ramps;
  float volume = 1;
  // The stretch of a clip at another speed, and the cut frame it gives next.
  std::unique_ptr<Stretcher> stretcher;
  int64_t stretchNext = -1;
  // The copy's frame the next push starts from; it runs ahead of what has been heard.
  int64_t stretchSource = 0;

  // Times must not go back while one cursor is in use, as it only moves forward past ended ramps.
  // A ramp from 1 to 0 between 1 s and 2 s gives 0.75 at 1.25 s. A ramp of no length is stepped
  // over, so the division never meets zero.
  float gainAt(double t, size_t& cursor) const {
    while (cursor < ramps.size() && t >= ramps[cursor].end) ++cursor;
    if (cursor < ramps.size() && t >= ramps[cursor].start) {
      const Ramp& r = ramps[cursor];
      double f = (t - r.start) / (r.end - r.start);
      return static_cast<float>(r.from + (r.to - r.from) * f);
    }
    // Between ramps and after the last one, the level the previous ramp ended on is held.
    if (cursor > 0) return ramps[cursor - 1].to;
    return volume;
  }
};

// Only converts times; no sound is decoded or opened yet. Starts and ends are rounded by the same
// rule, so clips that meet at one time meet on one frame.
Mixer::Mixer(std::shared_ptr<const CompiledSequence> compiled, std::stop_token stop)
    : compiled_(std::move(compiled)), stop_(std::move(stop)) {
  for (const AudioMixInput& spec : compiled_->audioMix()) {
    auto input = std::make_unique<Input>();
    input->spec = &spec;
    input->placeStart = frameAt(spec.placement);
    input->placeEnd = frameAt(spec.placedEnd());
    input->sourceStart = frameAt(spec.available.start);
    input->sourceEnd = frameAt(spec.available.end());
    input->volume = spec.volume.value_or(1);
    // Ramps before the first one's start hold the first volume; the rest
    // start where the one before ended at the latest.
    for (const VolumeRamp& r : spec.ramps)
      input->ramps.push_back(Input::Ramp{r.start.seconds(), r.end.seconds(), r.from, r.to});
    inputs_.push_back(std::move(input));
  }
}

Mixer::~Mixer() = default;

// Fills the whole block, silent where nothing plays, and adds each input that overlaps it. Samples
// are summed without a limit, so the result can go beyond ±1. The output must hold count ×
// channels floats.
void Mixer::read(int64_t first, int64_t count, float* out) {
  std::fill(out, out + count * channels, 0.0f);
  const int64_t last = first + count;
  for (auto& holder : inputs_) {
    Input& in = *holder;
    int64_t a = std::max(first, in.placeStart), b = std::min(last, in.placeEnd);
    if (a >= b) continue;
    if (stop_.stop_requested()) throw soundCancelled();
    // Done on the first block that touches the input. A copy already made by the preparation is
    // used; otherwise it is decoded here, which can take long.
    if (!in.file) {
      const AudioMixInput& spec = *in.spec;
      if (!in.copy)
        in.copy = AudioProcessor::processed(spec.asset, spec.streamID, spec.effects, spec.audioDirectory, stop_);
      in.file.emplace(SoundFile::openForReading(*in.copy));
      in.channels = in.file->channels() < 2 ? 1 : 2;
    }
    const int ch = in.file->channels();
    const int64_t n = b - a;
    // Starting from zeros means that whatever can't be read below is heard as silence.
    scratch_.assign(static_cast<size_t>(n * ch), 0.0f);

    if (in.spec->speed == 1) {
      int64_t from = in.sourceStart + (a - in.placeStart);
      // A source that starts before the copy's first frame gives silence first. With a start of
      // -100 and 1000 frames wanted, 100 stay silent and 900 are read from frame 0.
      int64_t skip = from < 0 ? std::min(-from, n) : 0;
      int64_t want = std::min(n - skip, std::max<int64_t>(0, in.file->frames() - (from + skip)));
      if (want > 0) {
        in.file->seek(from + skip);
        int64_t got = 0;
        while (got < want) {
          int64_t r = in.file->read(scratch_.data() + (skip + got) * ch, want - got);
          if (r <= 0) break;
          got += r;
        }
      }
    } else {
      // A stretch can only run forward, so a block that doesn't follow the last one starts a new
      // one. At speed 2, a block 48000 frames into the clip starts 96000 frames into the source.
      if (!in.stretcher || in.stretchNext != a) {
        in.stretcher = std::make_unique<Stretcher>(in.spec->speed, ch);
        in.stretchSource = in.sourceStart + std::llround(static_cast<double>(a - in.placeStart) * in.spec->speed);
      }
      std::vector<float> chunk;
      const int64_t end = std::min(in.sourceEnd, in.file->frames());
      // Feeds the source in pieces until the block is covered or the source ends. The finished
      // flag keeps later blocks from feeding a stretch that has been closed.
      while (static_cast<int64_t>(in.stretcher->output.size()) < n * ch && !in.stretcher->finished()) {
        if (stop_.stop_requested()) throw soundCancelled();
        int64_t take = std::min<int64_t>(8192, end - in.stretchSource);
        int64_t skip = 0;
        if (in.stretchSource < 0) {  // before the copy's first frame: silence
          skip = std::min<int64_t>(take, -in.stretchSource);
        }
        if (take <= 0) {
          in.stretcher->finish();
          break;
        }
        chunk.assign(static_cast<size_t>(take * ch), 0.0f);
        if (take > skip) {
          in.file->seek(in.stretchSource + skip);
          int64_t got = in.file->read(chunk.data() + skip * ch, take - skip);
          // A failed or empty read leaves only the silent lead to push; with no lead either, the
          // stretch is closed just below.
          if (got <= 0)
            take = skip;
          else
            take = skip + got;
        }
        if (take <= 0) {
          in.stretcher->finish();
          break;
        }
        in.stretcher->push(chunk.data(), take);
        in.stretchSource += take;
      }
      // What the stretch gives short of the placed length stays silent; what
      // it gives beyond it is never asked for.
      auto& output = in.stretcher->output;
      size_t have = std::min(output.size(), static_cast<size_t>(n * ch));
      std::copy(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(have), scratch_.begin());
      output.erase(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(have));
      in.stretchNext = b;
    }

    // Starts over for each input and block, so blocks may be read in any order; the ramps are
    // timed in the cut, not in the source.
    size_t cursor = 0;
    float* dst = out + (a - first) * channels;
    const float* src = scratch_.data();
    const bool flat = in.ramps.empty();
    for (int64_t i = 0; i < n; ++i) {
      float g = flat ? in.volume : in.gainAt(static_cast<double>(a + i) / rate, cursor);
      // Mono goes to both sides at full level. A copy with more than two channels gives its first
      // two.
      if (ch == 1) {
        float x = src[i] * g;
        dst[2 * i] += x;
        dst[2 * i + 1] += x;
      } else {
        dst[2 * i] += src[i * ch] * g;
        dst[2 * i + 1] += src[i * ch + 1] * g;
      }
    }
  }
}

// Makes the copies for the inputs a range touches, several at once. Inputs that already have a
// copy or an open file are passed over, so calling it again is cheap.
void Mixer::prepare(int64_t first, int64_t count) {
  // Inputs of one take and one set of effects share a copy: one decode each.
  std::vector<std::vector<Input*>> copies;
  for (auto& holder : inputs_) {
    Input& in = *holder;
    if (in.copy || in.file || in.placeEnd <= first || in.placeStart >= first + count) continue;
    const AudioMixInput& spec = *in.spec;
    auto same = std::find_if(copies.begin(), copies.end(), [&](const std::vector<Input*>& c) {
      const AudioMixInput& other = *c.front()->spec;
      return other.asset.id == spec.asset.id && other.streamID == spec.streamID && other.effects == spec.effects &&
             other.audioDirectory == spec.audioDirectory;
    });
    if (same == copies.end())
      copies.push_back({&in});
    else
      same->push_back(&in);
  }
  if (copies.empty()) return;
  std::vector<std::optional<std::filesystem::path>> made(copies.size());
  std::vector<std::exception_ptr> failures(copies.size());
  // Each thread claims the next index and writes only to that index's places, so the results need
  // no lock.
  std::atomic<size_t> next = 0;
  auto work = [&] {
    for (size_t k; (k = next++) < copies.size();) {
      const AudioMixInput& spec = *copies[k].front()->spec;
      try {
        made[k] = AudioProcessor::processed(spec.asset, spec.streamID, spec.effects, spec.audioDirectory, stop_);
      } catch (...) {
        // An exception leaving a thread's function would end the process, so it is kept for the
        // calling thread.
        failures[k] = std::current_exception();
      }
    }
  };
  // Each decode runs on one core; a few at once keep the others for the
  // rest of the machine.
  const size_t threads =
      std::min<size_t>(copies.size(), std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  {
    // The calling thread works too, hence one thread fewer here. The pool joins as this block
    // closes, and only then are the results read.
    std::vector<std::jthread> pool;
    for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
  }
  for (size_t k = 0; k < copies.size(); ++k) {
    // The first failure in list order is thrown. Groups before it have their copies by then; those
    // after it get none here.
    if (failures[k]) std::rethrow_exception(failures[k]);
    for (Input* in : copies[k]) in->copy = made[k];
  }
}

// The sink is called in order on this thread. Its pointer is to a buffer reused for the next
// block, so it must copy what it keeps. The block size must be above zero; 10000 frames in blocks
// of 4096 come as 4096, 4096 and 1808.
void Mixer::stream(int64_t first, int64_t count, const std::function<void(const float*, int64_t)>& sink,
                   int64_t block) {
  prepare(first, count);
  std::vector<float> buffer(static_cast<size_t>(std::min(block, std::max<int64_t>(count, 1)) * channels));
  for (int64_t done = 0; done < count;) {
    if (stop_.stop_requested()) throw soundCancelled();
    int64_t n = std::min(block, count - done);
    read(first + done, n, buffer.data());
    sink(buffer.data(), n);
    done += n;
  }
}

}  // namespace korvessan
