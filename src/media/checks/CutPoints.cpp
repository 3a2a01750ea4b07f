/*
 * Measures moments in a take that matter to a cut: blinks, bursts of movement and pauses between
 * words. measure divides the stretch asked for into 20-second chunks, takes each from a JSON cache
 * or from measureChunk, and trims the findings to the stretch. measureChunk decodes frames in
 * order and hands them to look, which searches about ten frames a second for faces, and every
 * frame while eyes seem to be closing. The samples are linked into one track per face, where
 * blinks are found; actions come from the change between sampled pictures. Pauses need only the
 * transcript's words.
 */
#include "media/checks/CutPoints.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/json/Json.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/ffmpeg/PackedPicture.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/read/MediaReader.hpp"
#include "media/read/ReadStall.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/threads/VisionWork.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <future>
#include <mutex>
#include <numeric>
#include <set>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace korvessan::CutPoints {

namespace {

// Measured values meet their thresholds to within rounding of their sums.
constexpr double slack = 1e-9;

KorvessanError cancelled() {
  return KorvessanError("cancelled", "Measuring the cut points was cancelled.");
}

// Drops the final stops and spaces of another component's message, so it can be set into a
// sentence that brings its own full stop.
std::string withoutStop(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  return text;
}

bool turned(Orientation o) {
  return o == Orientation::right || o == Orientation::left;
}

// The stored picture as shown.
vision::Picture shownPicture(const vision::Picture& stored, Orientation o) {
  vision::Picture out;
  const int w = stored.width, h = stored.height;
  out.width = turned(o) ? h : w;
  out.height = turned(o) ? w : h;
  out.rgba.resize(stored.rgba.size());
  const uint32_t* src = reinterpret_cast<const uint32_t*>(stored.rgba.data());
  uint32_t* dst = reinterpret_cast<uint32_t*>(out.rgba.data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Where the stored pixel (x, y) lands. When a picture 4 wide and 3 high is turned right, its
      // top-left (0, 0) goes to (2, 0), the top-right corner of a picture 3 wide and 4 high.
      int ox = x, oy = y;
      switch (o) {
        case Orientation::right:  // a quarter turn clockwise
          ox = h - 1 - y;
          oy = x;
          break;
        case Orientation::left:
          ox = y;
          oy = w - 1 - x;
          break;
        case Orientation::down:
          ox = w - 1 - x;
          oy = h - 1 - y;
          break;
        case Orientation::up:
          break;
      }
      dst[static_cast<size_t>(oy) * out.width + ox] = src[static_cast<size_t>(y) * w + x];
    }
  return out;
}

// Landmarks come as fractions of each side. eyeOpen divides a height by a width, so without this
// step the picture's own shape would distort its ratio.
std::vector<vision::Point> inPixels(const std::vector<vision::Point>& points, int width, int height) {
  std::vector<vision::Point> out;
  out.reserve(points.size());
  for (const auto& p : points) out.push_back({p.x * width, p.y * height});
  return out;
}

double distance(const EyeSample& a, const EyeSample& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace

// --- Faces and eyes --------------------------------------------------------

std::optional<double> eyeOpen(const std::vector<vision::Point>& pixels) {
  // Openness is the outline's height over its width, so it doesn't depend on how large the face
  // is: 30 pixels wide and 9 high gives 0.3. Too few points, or a width of one pixel or less,
  // gives none.
  if (pixels.size() < 4) return std::nullopt;
  auto [minX, maxX] = std::minmax_element(pixels.begin(), pixels.end(),
                                          [](const vision::Point& a, const vision::Point& b) { return a.x < b.x; });
  auto [minY, maxY] = std::minmax_element(pixels.begin(), pixels.end(),
                                          [](const vision::Point& a, const vision::Point& b) { return a.y < b.y; });
  double width = maxX->x - minX->x, height = maxY->y - minY->y;
  if (!(width > 1)) return std::nullopt;
  return height / width;
}

// Gives a sample for each face found, even when its eyes can't be measured: such a sample has no
// `open` but still keeps its face's track going by position. An empty frame or a failed detection
// gives no samples.
std::vector<EyeSample> eyes(const vision::Picture& frame, double t, Orientation orientation,
                            vision::FaceDetector& detector) {
  if (frame.empty()) return {};
  std::optional<vision::Picture> shown;
  // Only a turned picture is copied; an upright one is used in place.
  if (orientation != Orientation::up) shown = shownPicture(frame, orientation);
  const vision::Picture& picture = shown ? *shown : frame;
  const int pw = picture.width, ph = picture.height;
  std::vector<vision::Face> faces;
  try {
    // Faces too small to measure may go unseen: they would bring no openness.
    faces = detector.measurable(picture, ph > 0 ? 50.0 / ph : 0);
  } catch (const std::exception&) {
    return {};
  }
  if (faces.empty()) return {};
  std::vector<EyeSample> out;
  out.reserve(faces.size());
  for (const vision::Face& face : faces) {
    const vision::Box& box = face.box;
    EyeSample sample;
    sample.t = t;
    sample.x = box.midX();
    // Turns the vertical axis over. Distances between samples aren't changed by it.
    sample.y = 1 - box.midY();
    sample.h = box.height;
    sample.yaw = face.yaw.value_or(0);
    sample.pitch = face.pitch.value_or(0);
    // A face that touches the edge, is under 50 pixels tall or is turned too far would give a
    // misleading ratio, so its openness is left unset. The slack lets a face of just 50 pixels
    // through despite rounding.
    bool fit = box.x >= 0.01 && box.maxX() <= 0.99 && box.y >= 0.01 && box.maxY() <= 0.99 &&
               box.height * ph >= 50 - slack && std::fabs(sample.yaw) <= 0.6 && std::fabs(sample.pitch) <= 0.5 &&
               face.landmarks && face.landmarks->confidence >= 0.5 && !face.landmarks->leftEye.empty() &&
               !face.landmarks->rightEye.empty();
    if (fit) {
      auto left = eyeOpen(inPixels(face.landmarks->leftEye, pw, ph));
      auto right = eyeOpen(inPixels(face.landmarks->rightEye, pw, ph));
      // Both eyes are needed; one alone sets nothing.
      if (left && right) sample.open = (*left + *right) / 2;
    }
    out.push_back(sample);
  }
  return out;
}

std::vector<EyeSample> eyes(const vision::Picture& frame, double t, Orientation orientation) {
  return eyes(frame, t, orientation, vision::threadFaceDetector());
}

// Pairs faces with tracks greedily, the closest pair first, using each sample and each track once
// at most. If two samples lie 0.02 and 0.05 from the same track, the first gets it; the other
// takes another track within 0.15 or stays unmatched, and Walk::add starts a new track for it.
std::vector<std::optional<size_t>> match(const std::vector<EyeSample>& samples, const std::vector<Track>& tracks) {
  struct Candidate {
    size_t sample, track;
    double d;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < samples.size(); ++i)
    for (size_t j = 0; j < tracks.size(); ++j) {
      // Only a track whose last sample is strictly earlier can be continued, which keeps the times
      // inside a track rising.
      if (tracks[j].empty() || !(tracks[j].back().t < samples[i].t)) continue;
      double d = distance(samples[i], tracks[j].back());
      if (d < 0.15) candidates.push_back({i, j, d});
    }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.d < b.d; });
  std::vector<std::optional<size_t>> matched(samples.size());
  std::set<size_t> taken;
  for (const Candidate& c : candidates) {
    if (matched[c.sample] || taken.count(c.track)) continue;
    matched[c.sample] = c.track;
    taken.insert(c.track);
  }
  return matched;
}

// Takes the list by value because it sorts it. An even count gives the mean of the middle two, so
// 1, 2, 4, 9 gives 3; an empty list gives 0.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void Walk::add(const std::vector<EyeSample>& samples) {
  // Matched once, before any track changes. New tracks are only appended, so the indices stay
  // right through the loop.
  auto matched = match(samples, tracks);
  int64_t measured = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    if (matched[i])
      tracks[*matched[i]].push_back(samples[i]);
    else
      tracks.push_back({samples[i]});
    if (samples[i].open) ++measured;
  }
  // The most faces measured in one frame, not a sum over frames.
  faces = std::max(faces, measured);
}

// Tells whether a known face's eyes are open less than 80 % of their recent median: with a median
// of 0.30, 0.23 counts and 0.25 doesn't. It must be asked before add stores the same samples,
// since match only accepts tracks that end earlier.
bool Walk::closing(const std::vector<EyeSample>& samples) const {
  auto matched = match(samples, tracks);
  for (size_t i = 0; i < samples.size(); ++i) {
    if (!samples[i].open || !matched[i]) continue;
    const Track& track = tracks[*matched[i]];
    std::vector<double> known;
    // Looks back over the last 40 samples at most, so the median follows the face as light and
    // angle change. Fewer than six measured ones are too few to judge by.
    for (size_t k = track.size() > 40 ? track.size() - 40 : 0; k < track.size(); ++k)
      if (track[k].open) known.push_back(*track[k].open);
    if (known.size() >= 6 && *samples[i].open < 0.8 * median(known)) return true;
  }
  return false;
}

// --- Blinks and action -----------------------------------------------------

std::vector<Blink> blinks(const Track& track) {
  // Finds runs of closed eyes in one track and keeps those shaped like a blink: deep, short, open
  // before, open again soon after, with the head still. Only measured samples are used. They must
  // be in time order, and fewer than 8 give no blinks.
  std::vector<const EyeSample*> s;
  for (const EyeSample& sample : track)
    if (sample.open) s.push_back(&sample);
  const size_t n = s.size();
  if (n < 8) return {};
  auto t = [&](size_t i) { return s[i]->t; };

  std::vector<double> closure(n);
  // Closure compares each sample with the same eye's usual openness, the upper quartile of the
  // samples within 2 s on either side. The quartile still stands for an open eye when part of the
  // window is closed. A level of 0.30 and an openness of 0.12 give 0.6; an eye open wider than its
  // level goes negative.
  for (size_t j = 0; j < n; ++j) {
    std::vector<double> near;
    for (size_t k = 0; k < n; ++k)
      if (std::fabs(t(k) - t(j)) <= 2 + slack) near.push_back(*s[k]->open);
    std::sort(near.begin(), near.end());
    // Nearest rank: with 9 samples, 8 × 0.75 picks index 6.
    size_t index = std::min(near.size() - 1, static_cast<size_t>(std::llround((near.size() - 1) * 0.75)));
    double level = near[index];
    closure[j] = level > 0 ? (level - *s[j]->open) / level : 0;
  }

  std::vector<Blink> out;
  size_t j = 0;
  while (j < n) {
    if (closure[j] < 0.3 - slack) {
      ++j;
      continue;
    }
    // The run grows while the closure stays at 0.3 or more. More than 0.15 s between two samples
    // ends it, as what the eye did in between isn't known.
    size_t h = j;
    while (h + 1 < n && closure[h + 1] >= 0.3 - slack && t(h + 1) - t(h) <= 0.15 + slack) ++h;
    const size_t first = j;
    j = h + 1;
    // A run at either end of the track can't be shown to open or close. Skipping it also ensures
    // that s[first - 1] and s[h + 1] exist further down.
    if (first == 0 || h == n - 1) continue;
    size_t deepest = first;
    for (size_t k = first; k <= h; ++k)
      if (closure[k] > closure[deepest]) deepest = k;
    double depth = closure[deepest];
    // A closure of 0.3 opens a run, but its deepest point must reach 0.45. A run longer than 0.45
    // s is also dropped, as eyes kept shut.
    if (depth < 0.45 - slack) continue;
    if (t(h) - t(first) > 0.45 + slack) continue;
    bool openBefore = false;
    // Some sample in the 0.4 s before must be almost fully open, or this is a narrowed eye
    // narrowing further.
    for (size_t k = 0; k < first; ++k)
      if (t(k) >= t(first) - 0.4 - slack && closure[k] <= 0.15 + slack) openBefore = true;
    if (!openBefore) continue;
    std::optional<size_t> reopen;
    // The first sample within 0.6 s after the run that is back to a closure of 0.2 or less; its
    // time becomes the blink's end.
    for (size_t k = h + 1; k < n && t(k) <= t(h) + 0.6 + slack; ++k)
      if (closure[k] <= 0.2 + slack) {
        reopen = k;
        break;
      }
    if (!reopen) continue;
    // Compares the samples just outside the run. They must be near in time and show the head at
    // about the same angle, place and size, because turning or leaning also changes the eye's
    // ratio and would look like a blink.
    const EyeSample& p = *s[first - 1];
    const EyeSample& q = *s[h + 1];
    if (t(first) - p.t > 0.35 + slack || q.t - t(h) > 0.5 + slack) continue;
    if (!(std::fabs(p.yaw - q.yaw) < 0.25) || !(std::fabs(p.pitch - q.pitch) < 0.25)) continue;
    if (!(distance(p, q) < std::max(0.5 * p.h, 0.05))) continue;
    if (!(std::fabs(q.h - p.h) < 0.15 * p.h)) continue;
    // The lid began to fall somewhere between the last sample before the run and its first, so the
    // start is put halfway: 2.0 and 2.1 give 2.05.
    Blink blink{t(deepest), (p.t + t(first)) / 2, t(*reopen), std::min(depth, 1.0), s[deepest]->x};
    // A blink that starts less than 0.1 s after the last one ended is taken as the same one, and
    // the deeper of the two is kept.
    if (!out.empty() && blink.start - out.back().end < 0.1) {
      if (blink.depth > out.back().depth) out.back() = blink;
    } else {
      out.push_back(blink);
    }
  }
  return out;
}

// Finds peaks of movement in pairs of time and picture change. A change above 0.2 is read as a cut
// within the take's own picture, and peaks less than 0.35 s from one are dropped. Fewer than 5
// pairs give none.
std::vector<Action> actions(const std::vector<std::pair<double, double>>& energy) {
  const size_t n = energy.size();
  if (n < 5) return {};
  std::vector<double> hard, e(n), smooth(n);
  for (size_t i = 0; i < n; ++i) {
    e[i] = energy[i].second;
    if (e[i] > 0.2) hard.push_back(energy[i].first);
  }
  // Weights 1, 2, 1 over each value and its neighbours, the end values standing in for the missing
  // ones: 0, 0.04, 0 gives 0.02 in the middle.
  for (size_t i = 0; i < n; ++i) smooth[i] = (e[i == 0 ? 0 : i - 1] + 2 * e[i] + e[std::min(i + 1, n - 1)]) / 4;
  // Steady movement raises the median and with it the bar, so a peak has to stand out from its
  // surroundings. The floor keeps noise in a nearly still picture from counting.
  const double threshold = std::max(3 * median(e), 0.006);
  std::vector<Action> out;
  for (size_t i = 0; i < n; ++i) {
    if (smooth[i] < threshold) continue;
    // A peak is no lower than the two values on either side. Equal neighbours can both pass; the
    // half-second rule below then keeps the first, as only a stronger one replaces it.
    bool peak = true;
    for (size_t k = i < 2 ? 0 : i - 2; k <= std::min(i + 2, n - 1); ++k)
      if (smooth[k] > smooth[i]) peak = false;
    if (!peak) continue;
    const double t = energy[i].first;
    if (std::any_of(hard.begin(), hard.end(), [&](double cut) { return std::fabs(t - cut) < 0.35; })) continue;
    Action action{t, std::min(smooth[i] / 0.04, 1.0)};
    if (!out.empty() && t - out.back().t < 0.5) {
      if (action.strength > out.back().strength) out.back() = action;
    } else {
      out.push_back(action);
    }
  }
  return out;
}

// --- Reading a chunk -------------------------------------------------------

Orientation orientation(double a, double b, double c, double d) {
  // Reads the turn from the four terms of the display matrix, rounded so that small errors don't
  // hide it: 0, 1, -1, 0 is a turn to the right. Whatever isn't one of the three turns counts as
  // upright, mirrored pictures included.
  double ra = std::round(a), rb = std::round(b), rc = std::round(c), rd = std::round(d);
  if (ra == 0 && rb == 1 && rc == -1 && rd == 0) return Orientation::right;
  if (ra == 0 && rb == -1 && rc == 1 && rd == 0) return Orientation::left;
  if (ra == -1 && rb == 0 && rc == 0 && rd == -1) return Orientation::down;
  return Orientation::up;
}

// The number of frames in about a tenth of a second, never under 1: 24 fps gives 2, 30 gives 3 and
// 60 gives 6.
int stride(double fps) {
  return static_cast<int>(std::max<long long>(1, std::llround(fps * 0.1)));
}

// Brings the longer side down to 960, never up, and rounds both sides to even numbers of at least
// 2: 3840 × 2160 becomes 960 × 540.
std::pair<int, int> decodedSize(int width, int height) {
  int longer = std::max(width, height);
  double scale = longer >= 1 ? std::min(960.0 / longer, 1.0) : 1.0;
  int w = static_cast<int>(2 * std::llround(width * scale / 2));
  int h = static_cast<int>(2 * std::llround(height * scale / 2));
  return {std::max(w, 2), std::max(h, 2)};
}

std::vector<float> thumbnail(const vision::Picture& frame) {
  // Reduces the picture to 64 × 36 brightness cells, each the mean of 3 × 3 points from a 192 ×
  // 108 grid. Frames can then be compared cell by cell whatever their size, at little cost. An
  // empty picture or one with too few bytes gives an empty list.
  if (frame.empty() || frame.rgba.size() < static_cast<size_t>(frame.width) * frame.height * 4) return {};
  std::vector<float> cells(64 * 36);
  const int w = frame.width, h = frame.height;
  int xs[192], ys[108];
  for (int i = 0; i < 192; ++i) xs[i] = std::min(static_cast<int>(static_cast<int64_t>(i) * w / 192), w - 1);
  for (int i = 0; i < 108; ++i) ys[i] = std::min(static_cast<int>(static_cast<int64_t>(i) * h / 108), h - 1);
  const unsigned char* px = frame.rgba.data();
  for (int r = 0; r < 36; ++r)
    for (int c = 0; c < 64; ++c) {
      double sum = 0;
      for (int m = 0; m < 3; ++m)
        for (int j = 0; j < 3; ++j) {
          const unsigned char* p = px + (static_cast<size_t>(ys[3 * r + m]) * w + xs[3 * c + j]) * 4;
          sum += 0.114 * p[2] + 0.587 * p[1] + 0.299 * p[0];
        }
      // 2295 is 9 points × 255, so a white cell gives 1.
      cells[static_cast<size_t>(r) * 64 + c] = static_cast<float>(sum / 2295);
    }
  return cells;
}

namespace {

struct Frame {
  double t = 0;
  vision::Picture picture;
};

// Decodes the frames of [first, last) of one video stream, scaled, in order.
class ChunkFrames {
public:
  ChunkFrames(std::shared_ptr<MediaReader> reader, int stream, int width, int height, double first, double last,
              std::string name)
      : reader_(std::move(reader)),
        stream_(stream),
        width_(width),
        height_(height),
        first_(first),
        last_(last),
        name_(std::move(name)) {
    AVFormatContext* context = reader_->input()->context();
    const AVStream* s = context->streams[stream];
    base_ = s->time_base;
    // Times are counted from the container's own start. In a file that starts at 1.4 s, that much
    // is taken off each frame's time and added back for the seek.
    origin_ = context->start_time != AV_NOPTS_VALUE ? static_cast<double>(context->start_time) / AV_TIME_BASE : 0;
    const AVCodec* codec = avcodec_find_decoder(s->codecpar->codec_id);
    if (!codec) unreadable("there's no decoder for its picture");
    decoder_.reset(avcodec_alloc_context3(codec));
    if (!decoder_ || avcodec_parameters_to_context(decoder_.get(), s->codecpar) < 0)
      unreadable("its decoder couldn't be set up");
    decoder_->pkt_timebase = base_;
    decoder_->thread_count =
        static_cast<int>(ThreadRoom::share(std::clamp(std::thread::hardware_concurrency(), 1u, 8u), 16));
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(decoder_.get(), codec, nullptr) < 0) unreadable("its decoder couldn't be opened");
    if (first_ > 0) {
      // Rounded down so the seek doesn't aim past `first`; next drops the frames that come out
      // before it.
      auto target = static_cast<int64_t>(std::floor((first_ + origin_) * base_.den / base_.num));
      if (!reader_->seek(stream, target)) unreadable("the reader didn’t start");
    }
  }
  ~ChunkFrames() {
    if (sws_) sws_freeContext(sws_);
  }

  // Takes frames from the decoder and feeds it a packet only when it asks for more. When the
  // packets run out, a null packet starts draining, so frames still held inside the decoder come
  // out too. Once it has answered none it stays at none.
  std::optional<Frame> next() {
    if (ended_) return std::nullopt;
    FramePtr frame = newFrame();
    for (;;) {
      int err = avcodec_receive_frame(decoder_.get(), frame.get());
      if (err == 0) {
        int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        double t = static_cast<double>(ts) * base_.num / base_.den - origin_;
        if (t < first_ - 1e-6) continue;
        // Frames come out in display order, so the first one at or past the end finishes the read.
        if (t >= last_ - 1e-6) break;
        return Frame{t, scaled(frame.get())};
      }
      if (err == AVERROR_EOF) break;
      if (err != AVERROR(EAGAIN)) throughFailure(avErrorText(err));
      if (draining_) break;
      PacketPtr packet = ReadStall::nextWaiting(reader_);
      if (!packet) {
        draining_ = true;
        avcodec_send_packet(decoder_.get(), nullptr);
        continue;
      }
      if (packet->stream_index != stream_) continue;
      err = avcodec_send_packet(decoder_.get(), packet.get());
      // A damaged packet is passed over and decoding goes on; other errors end the read.
      if (err < 0 && err != AVERROR(EAGAIN) && err != AVERROR_INVALIDDATA) throughFailure(avErrorText(err));
    }
    ended_ = true;
    return std::nullopt;
  }

  // Public because measureChunk words the reader's own failure with it after the walk.
  [[noreturn]] void throughFailure(const std::string& what) const {
    throw KorvessanError("frame_unreadable", "Couldn’t read " + name_ + " through: " + withoutStop(what) + ".");
  }

private:
  [[noreturn]] void unreadable(const std::string& what) const {
    throw KorvessanError("frame_unreadable", "Couldn’t read " + name_ + ": " + what + ".");
  }

  vision::Picture scaled(const AVFrame* frame) {
    // The converter is reused while the frames keep their size and format, and replaced if they
    // change partway through the stream.
    sws_ = sws_getCachedContext(sws_, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width_,
                                height_, AV_PIX_FMT_RGBA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) throughFailure("its picture couldn't be converted");
    vision::Picture out;
    out.width = width_;
    out.height = height_;
    out.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    scalePacked(sws_, frame->data, frame->linesize, frame->height, out.rgba.data(), width_, height_, 4);
    return out;
  }

  std::shared_ptr<MediaReader> reader_;
  int stream_;
  int width_, height_;
  double first_, last_;
  std::string name_;
  AVRational base_{1, 1};
  double origin_ = 0;
  CodecPtr decoder_;
  // Owned here: sws_getCachedContext makes or replaces it, and the destructor frees it.
  SwsContext* sws_ = nullptr;
  bool draining_ = false;
  bool ended_ = false;
};

struct Looked {
  std::vector<Track> tracks;
  // For each two successive sampled frames, the time midway between them and the mean change of
  // their thumbnails.
  std::vector<std::pair<double, double>> energy;
  int64_t faces = 0;
};

// The faces of one frame, searched on another vision thread with its own engine.
std::shared_future<std::vector<EyeSample>> searched(std::shared_ptr<const Frame> frame, Orientation orientation,
                                                    vision::FaceDetector* given) {
  // Shared with the task, which may still be running after this function has returned; the frame's
  // shared pointer keeps the picture alive in the same way.
  auto promise = std::make_shared<std::promise<std::vector<EyeSample>>>();
  std::shared_future<std::vector<EyeSample>> future = promise->get_future().share();
  visionThreads().run([promise, frame, orientation, given] {
    try {
      promise->set_value(eyes(frame->picture, frame->t, orientation, given ? *given : vision::threadFaceDetector()));
    } catch (...) {
      // Hands a failure to whoever calls get, instead of losing it on the vision thread.
      promise->set_exception(std::current_exception());
    }
  });
  return future;
}

// Every sampled frame is searched whatever the walk decides, so the frames
// read ahead are searched at once on several threads; the walk still takes
// their answers in order, and searches held and dense frames itself.
Looked look(ChunkFrames& frames, Orientation orientation, double fps, vision::FaceDetector* given) {
  vision::FaceDetector& detector = given ? *given : vision::threadFaceDetector();
  const int every = stride(fps);
  // Room for eight sampled frames: with a stride of 3, up to 24 decoded pictures wait here and up
  // to eight searches are out at once.
  const size_t readAhead = static_cast<size_t>(every) * 8;
  struct Ahead {
    std::shared_ptr<const Frame> frame;
    bool sampled = false;
    std::shared_future<std::vector<EyeSample>> found;
  };
  std::deque<Ahead> ahead;
  // Searches still out end before the walk does, however it ends.
  struct Settle {
    // Made after `ahead`, so it ends first, while the queue still stands. wait, unlike get,
    // doesn't rethrow a failed search, which a destructor couldn't let out.
    std::deque<Ahead>& ahead;
    ~Settle() {
      for (auto& a : ahead)
        if (a.found.valid()) a.found.wait();
    }
  } settle{ahead};
  int64_t read = 0;
  bool ended = false;
  auto fill = [&] {
    while (!ended && ahead.size() < readAhead) {
      std::optional<Frame> next = frames.next();
      if (!next) {
        ended = true;
        break;
      }
      // `read` counts each decoded frame, so with a stride of 3 the frames 0, 3, 6 and so on are
      // sampled, whatever the walk is doing.
      Ahead a{std::make_shared<const Frame>(std::move(*next)), read++ % every == 0, {}};
      if (a.sampled) a.found = searched(a.frame, orientation, given);
      ahead.push_back(std::move(a));
    }
  };

  Walk walk;
  Looked looked;
  // While dense, each frame is searched and not just the sampled ones, as a blink can pass between
  // two samples. It begins when a sampled frame shows eyes closing.
  bool dense = false;
  double runStart = 0;
  int misses = 0;
  std::vector<float> previous;
  double previousT = 0;
  std::deque<std::shared_ptr<const Frame>> held;
  for (;;) {
    fill();
    if (ahead.empty()) break;
    Ahead current = std::move(ahead.front());
    ahead.pop_front();
    const Frame& frame = *current.frame;
    const double t = frame.t;
    std::vector<EyeSample> samples;
    // Change is measured between sampled frames only, so the values stay about a tenth of a second
    // apart in dense runs too.
    if (current.sampled) {
      std::vector<float> thumb = thumbnail(frame.picture);
      if (!previous.empty() && thumb.size() == previous.size()) {
        double sum = 0;
        for (size_t k = 0; k < thumb.size(); ++k) sum += std::fabs(static_cast<double>(thumb[k]) - previous[k]);
        looked.energy.push_back({(previousT + t) / 2, sum / static_cast<double>(thumb.size())});
      }
      previous = std::move(thumb);
      previousT = t;
      // Waits for the search begun when the frame was read ahead, and rethrows its failure if it
      // had one.
      samples = current.found.get();
    } else if (!dense) {
      // Frames passed over since the last search are kept, in case the next sampled one shows that
      // a blink has already begun.
      held.push_back(current.frame);
      if (held.size() > static_cast<size_t>(every)) held.pop_front();
      continue;
    } else {
      samples = eyes(frame.picture, t, orientation, detector);
    }
    bool closing = walk.closing(samples);
    bool wasDense = dense;
    if (dense) {
      walk.add(samples);
    } else if (closing) {
      // The frames skipped just before may hold the blink's onset.
      for (const auto& h : held) walk.add(eyes(h->picture, h->t, orientation, detector));
      // Comes after the held frames, because a track only accepts samples later than its last.
      walk.add(samples);
      dense = true;
      runStart = t;
      misses = 0;
    } else {
      walk.add(samples);
    }
    held.clear();
    if (wasDense || closing) {
      // The third frame in a row without closing eyes ends the dense run, and so does passing 0.8
      // s since it began. A later sampled frame can start another.
      misses = closing ? 0 : misses + 1;
      dense = misses <= 2 && t - runStart <= 0.8 + slack;
    } else {
      dense = false;
    }
  }
  looked.tracks = std::move(walk.tracks);
  looked.faces = walk.faces;
  return looked;
}

}  // namespace

Chunk measureChunk(const MediaAsset& take, double from, double to, std::stop_token stop,
                   vision::FaceDetector* detector) {
  MediaAccess access({take});
  const std::filesystem::path file = MediaInspector::checkedURL(take);
  std::shared_ptr<MediaReader> reader;
  try {
    reader = MediaReader::open(file);
  } catch (const KorvessanError& e) {
    // A shortage keeps its own error; other failures are reworded to name the take.
    if (Shortage::is(e)) throw;
    throw KorvessanError("frame_unreadable", "Couldn’t read " + take.name + ": " + withoutStop(e.message()) + ".");
  }
  std::optional<SourceVideoTrack> track = firstVideoTrack(*reader->input());
  if (!track) {
    ReadStall::cancel(reader);
    return {};
  }
  AVFormatContext* context = reader->input()->context();
  // Packets of the other streams are discarded while reading, as only the picture is needed.
  for (unsigned i = 0; i < context->nb_streams; ++i)
    context->streams[i]->discard = static_cast<int>(i) == track->stream ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  const AVRational rate = context->streams[track->stream]->avg_frame_rate;
  double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  // Without a usable rate in the stream, the take's listed one is used, then 30. It only sets the
  // sampling stride; frame times come from timestamps.
  if (!(fps > 1))
    fps = std::max(!take.video.empty() && take.video[0].frameRate > 0 ? take.video[0].frameRate : 30, 1.0);
  auto [width, height] = decodedSize(track->width, track->height);
  const Orientation shown = orientation(track->upright.a, track->upright.b, track->upright.c, track->upright.d);
  // Reads 0.6 s beyond both ends, so a blink or peak near the border still has its neighbours: a
  // chunk from 20 to 40 s is read from 19.4 to 40.6.
  const double first = std::round(std::max(from - 0.6, 0.0) * 600) / 600;
  const double last = std::round((to + 0.6) * 600) / 600;

  Looked looked;
  try {
    // Declared outside the task so that it is still there to word a read failure after the walk.
    std::optional<ChunkFrames> frames;
    looked = visionThreads().perform([&] {
      frames.emplace(reader, track->stream, width, height, first, last, take.name);
      return look(*frames, shown, fps, detector);
    });
    // After the walk: a stalled read, then a cancel, then a read that failed.
    ReadStall::check(reader, [&] { return take.name; });
    // The walk itself doesn't ask the stop token, so a stop requested meanwhile takes effect here.
    if (stop.stop_requested()) throw cancelled();
    if (reader->status() == MediaReader::Status::failed)
      frames->throughFailure(reader->error() ? reader->error()->message() : "the reader stopped partway");
  } catch (...) {
    ReadStall::cancel(reader);
    throw;
  }

  Chunk chunk;
  std::vector<Track> kept;
  for (Track& t : looked.tracks) {
    // blinks relies on time order. Tracks in which no eye was ever measured are dropped after it.
    std::stable_sort(t.begin(), t.end(), [](const EyeSample& a, const EyeSample& b) { return a.t < b.t; });
    if (std::any_of(t.begin(), t.end(), [](const EyeSample& s) { return s.open.has_value(); })) kept.push_back(t);
  }
  std::set<long long> slots;
  for (const Track& t : kept) {
    for (const Blink& b : blinks(t))
      if (b.t >= from && b.t < to) chunk.blinks.push_back(b);
    // Marks each tenth of a second with a measured face, once however many faces or dense frames
    // share it; 130 marks make 13 s. Rounding can bring one mark too many, 201 for a full 20 s,
    // hence the cap below.
    for (const EyeSample& s : t)
      if (s.open && s.t >= from && s.t < to) slots.insert(std::llround(s.t / 0.1));
  }
  std::stable_sort(chunk.blinks.begin(), chunk.blinks.end(), [](const Blink& a, const Blink& b) { return a.t < b.t; });
  for (const Action& a : actions(looked.energy))
    if (a.t >= from && a.t < to) chunk.actions.push_back(a);
  chunk.faceSeconds = std::min(0.1 * static_cast<double>(slots.size()), to - from);
  chunk.faces = looked.faces;
  ReadStall::cancel(reader);
  return chunk;
}

// --- Measuring a stretch ---------------------------------------------------

namespace {

std::mutex& cacheLock() {
  static std::mutex lock;
  return lock;
}

// A cache that is absent, can't be read or carries another version counts as empty, so its chunks
// are measured again and the file is written over.
std::map<std::string, Chunk> readKept(const std::filesystem::path& file) {
  std::lock_guard guard(cacheLock());
  try {
    auto bytes = AssetFiles::read(file);
    if (!bytes) return {};
    Kept kept = decodeText<Kept>(*bytes);
    if (kept.version != version) return {};
    return kept.chunks;
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

// A changed path, size or modification time gives a new key and so a new file, and a new version
// number does the same for every take.
std::string cacheKey(const MediaAsset& take) {
  return take.path + ":" + std::to_string(take.fileSize) + ":" + AudioProcessor::decimalKey(take.modifiedAt) +
         ":cutpoints-v" + std::to_string(version);
}

std::filesystem::path cacheFile(const MediaAsset& take, const std::filesystem::path& cacheDirectory) {
  return cacheDirectory / "CutPoints" / (AudioProcessor::digest(cacheKey(take)) + ".json");
}

void write(const std::map<std::string, Chunk>& chunks, const std::filesystem::path& file) {
  std::lock_guard guard(cacheLock());
  try {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    AssetFiles::writeAtomically(file, encodeText(Kept{version, chunks}));
  } catch (const std::exception&) {
    // The answer stands without its cache.
  }
}

Measured measure(const MediaAsset& take, double from, double to, const std::filesystem::path& cacheDirectory,
                 std::stop_token stop, vision::FaceDetector* detector) {
  const double duration = take.duration.seconds();
  if (take.video.empty() || take.isImage || !(duration > 0)) return {};
  // A NaN start becomes 0 here, and a NaN end becomes the take's duration below.
  const double start = from >= 0 ? from : 0;
  const double end = std::isnan(to) ? duration : std::min(to, duration);
  if (!(end > start)) return {};

  const std::filesystem::path file = cacheFile(take, cacheDirectory);
  std::map<std::string, Chunk> chunks = readKept(file);
  // Chunks lie on a fixed grid, so overlapping requests share them: 15 to 45 s needs chunks 0, 1
  // and 2. The hair taken off the end keeps 15 to 40 s from opening chunk 2.
  const auto first = static_cast<int64_t>(std::floor(start / 20));
  const auto last = static_cast<int64_t>(std::floor(std::max(start, end - 0.000001) / 20));
  Measured out;
  for (int64_t k = first; k <= last; ++k) {
    if (stop.stop_requested()) throw cancelled();
    const std::string key = std::to_string(k);
    const double chunkStart = 20.0 * static_cast<double>(k);
    const double chunkEnd = std::min(20.0 * static_cast<double>(k + 1), duration);
    auto found = chunks.find(key);
    if (found == chunks.end()) {
      // Measures the whole chunk even if only part of it is asked for, because the cache keeps it
      // by its number for later requests.
      Chunk measured = measureChunk(take, chunkStart, chunkEnd, stop, detector);
      // Another measurement of the take may have stored chunks meanwhile.
      chunks = readKept(file);
      chunks[key] = measured;
      write(chunks, file);
      found = chunks.find(key);
    }
    const Chunk& chunk = found->second;
    for (const Blink& b : chunk.blinks)
      if (b.t >= start && b.t <= end) out.blinks.push_back(b);
    for (const Action& a : chunk.actions)
      if (a.t >= start && a.t <= end) out.actions.push_back(a);
    const double overlap = std::min(20.0 * static_cast<double>(k + 1), end) - std::max(chunkStart, start);
    const double length = chunkEnd - chunkStart;
    // A chunk doesn't record where its face time lies, so it is spread evenly: 12 s in a 20 s
    // chunk, of which 5 s are asked for, adds 3 s.
    if (length > 0) out.faceSeconds += chunk.faceSeconds * overlap / length;
    out.faces = std::max(out.faces, chunk.faces);
  }
  return out;
}

// --- Pauses ----------------------------------------------------------------

namespace {

// Looks at the end of the word once trailing spaces and tabs are gone. The marks are compared as
// bytes, as “…” takes more than one. A closing quotation mark after the stop makes the answer
// false.
bool endsSentence(const std::string& word) {
  size_t b = word.find_first_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string text = word.substr(b, word.find_last_not_of(" \t") - b + 1);
  for (std::string_view stop : {".", "?", "!", "…"})
    if (text.size() >= stop.size() && text.compare(text.size() - stop.size(), stop.size(), stop) == 0) return true;
  return false;
}

}  // namespace

// Lists the gaps between neighbouring words that last at least atLeast and touch the stretch; they
// are kept whole, not trimmed to it. With a length given, the silence before the first word and
// after the last counts too. Words at 1–2 s and 2.5–3 s, a length of 10 and an atLeast of 0.4 give
// 0–1, 2–2.5 and 3–10 when the whole take is asked for.
std::vector<Pause> pauses(std::vector<TranscriptWord> words, double from, double to, std::optional<double> length,
                          double atLeast) {
  std::stable_sort(words.begin(), words.end(), [](const TranscriptWord& a, const TranscriptWord& b) {
    return a.range.start.seconds() < b.range.start.seconds();
  });
  std::vector<Pause> gaps;
  if (length && !words.empty()) gaps.push_back({0, words.front().range.start.seconds(), true});
  for (size_t i = 1; i < words.size(); ++i)
    gaps.push_back(
        {words[i - 1].range.end().seconds(), words[i].range.start.seconds(), endsSentence(words[i - 1].text)});
  if (length && !words.empty()) gaps.push_back({words.back().range.end().seconds(), *length, true});
  std::vector<Pause> kept;
  for (const Pause& gap : gaps)
    if (gap.end - gap.start >= atLeast && gap.end >= from && gap.start <= to) kept.push_back(gap);
  return kept;
}

// --- Coding ----------------------------------------------------------------

void toJSON(JSONValue& out, const Blink& v) {
  out = JSONValue::object();
  put(out, "t", v.t);
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "depth", v.depth);
  put(out, "x", v.x);
}

void fromJSON(const JsonIn& in, Blink& v) {
  in.req("t", v.t);
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("depth", v.depth);
  in.req("x", v.x);
}

void toJSON(JSONValue& out, const Action& v) {
  out = JSONValue::object();
  put(out, "t", v.t);
  put(out, "strength", v.strength);
}

void fromJSON(const JsonIn& in, Action& v) {
  in.req("t", v.t);
  in.req("strength", v.strength);
}

void toJSON(JSONValue& out, const Chunk& v) {
  out = JSONValue::object();
  put(out, "blinks", v.blinks);
  put(out, "actions", v.actions);
  put(out, "faceSeconds", v.faceSeconds);
  put(out, "faces", v.faces);
}

void fromJSON(const JsonIn& in, Chunk& v) {
  in.req("blinks", v.blinks);
  in.req("actions", v.actions);
  in.req("faceSeconds", v.faceSeconds);
  in.req("faces", v.faces);
}

void toJSON(JSONValue& out, const Kept& v) {
  out = JSONValue::object();
  put(out, "version", v.version);
  put(out, "chunks", v.chunks);
}

void fromJSON(const JsonIn& in, Kept& v) {
  // Stored beside the chunks so that readKept can turn away a cache written under another version.
  in.req("version", v.version);
  in.req("chunks", v.chunks);
}

void toJSON(JSONValue& out, const Pause& v) {
  out = JSONValue::object();
  put(out, "start", v.start);
  put(out, "end", v.end);
  put(out, "afterSentence", v.afterSentence);
}

void fromJSON(const JsonIn& in, Pause& v) {
  in.req("start", v.start);
  in.req("end", v.end);
  in.req("afterSentence", v.afterSentence);
}

}  // namespace korvessan::CutPoints
