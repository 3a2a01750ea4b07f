/*
 * Reads the sound or sampled pictures of clips and turns them into edit values: quiet stretches,
 * keys that follow a subject, keys that steady a shot, and a colour balance. The picture work
 * starts from frames, which throws rather than return an empty list, so its callers use the first
 * picture without a check. Detection and registration run as jobs on the vision threads, through
 * the Engines passed in. Quiet ranges are in timeline seconds, while the keys of follow and
 * stabilize are in source seconds. Only stabilize keeps its result on disk.
 */
#include "media/checks/TimelineAnalysis.hpp"
#include "media/checks/VisionJobs.hpp"

#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/json/Coding.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/image/Vips.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/FrameDecoder.hpp"
#include "media/render/gl/ColorMath.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "media/sound/SoundDecoder.hpp"
#include "media/sound/SoundFile.hpp"
#include "media/threads/VisionWork.hpp"
#include "media/vision/Rectangles.hpp"
#include "media/vision/Registration.hpp"
#include "media/vision/Subjects.hpp"

#include <fmt/format.h>
#include <vips/vips.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korvessan::TimelineAnalysis {

namespace {

// The pointer leads into project.assets and is good only while that list is unchanged. Null stands
// for both no id and an id no asset has.
const MediaAsset* assetOf(const Project& project, const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const MediaAsset& a : project.assets)
    if (a.id == *id) return &a;
  return nullptr;
}

// The first of the take's streams this clip does not mute.
const AudioStream* heardStream(const Clip& clip, const MediaAsset& asset) {
  for (const AudioStream& s : asset.audio) {
    auto o = clip.audioOverrides.find(std::to_string(s.id));
    bool muted = o != clip.audioOverrides.end() ? o->second.muted : s.settings.muted;
    if (!muted) return &s;
  }
  return nullptr;
}

}  // namespace

// For each clip that carries the story, measures the level of its sound in 20 ms windows and
// reports the runs below a threshold taken from the clip itself. Ranges come out clip by clip and
// aren't merged or sorted across clips. Clips with no usable sound are passed over.
std::vector<MediaRange> quietRanges(const Project& project, const Sequence& sequence, const MediaRange& range,
                                    const std::filesystem::path& cacheDirectory, std::stop_token stop) {
  std::vector<MediaRange> out;
  const int64_t story = sequence.storyLayer();
  for (const Clip& clip : sequence.clips) {
    // Sound clips count on layer 0, all other kinds on the sequence's story layer.
    bool carriesStory = clip.kind == ClipKind::audio ? clip.layer == 0 : clip.layer == story;
    if (!carriesStory || clip.hold) continue;
    std::optional<MediaRange> span = clip.range().intersection(range);
    if (!span) continue;
    const MediaAsset* asset = assetOf(project, clip.assetID);
    if (!asset) continue;
    const AudioStream* stream = heardStream(clip, *asset);
    if (!stream) continue;

    SoundFile file =
        SoundFile::openForReading(AudioProcessor::extract(*asset, stream->id, cacheDirectory / "Audio", stop));
    const double r = file.rate();
    const int channels = file.channels();
    // Sample frames in 20 ms: 960 at 48 kHz.
    const int64_t window = static_cast<int64_t>(r * 0.02);
    if (channels < 1 || window < 1) continue;
    double sourceStart = clip.sourceTime(span->start).seconds();
    double first = std::trunc(r * sourceStart);
    // A start that is negative, not a number or past the end of the sound leaves nothing to read.
    if (!(first >= 0) || first >= static_cast<double>(file.frames())) continue;
    const int64_t s = static_cast<int64_t>(first);
    // Speed turns timeline length into source length: 10 s at speed 2 reads 20 s, cut to what the
    // file still holds.
    double wanted = std::min(r * span->duration.seconds() * clip.speed, static_cast<double>(file.frames() - s));
    if (!(wanted >= 1)) continue;
    const int64_t count = static_cast<int64_t>(wanted);

    // The span streams through in whole windows; only the levels are kept,
    // never the sound itself (an hour of stereo would be 1.4 GB).
    std::vector<double> levels;
    levels.reserve(static_cast<size_t>(count / window));
    constexpr int64_t windowsPerRead = 256;
    std::vector<float> buffer(static_cast<size_t>(window * windowsPerRead * channels));
    file.seek(s);
    int64_t left = count;
    while (left >= window) {
      if (stop.stop_requested()) throw soundCancelled();
      // Rounded down to whole windows, so no window is split between two reads. The loop's
      // condition keeps it at one window or more.
      int64_t want = std::min(left, window * windowsPerRead) / window * window;
      int64_t got = file.read(buffer.data(), want);
      if (got == 0) break;
      for (int64_t w = 0; w + window <= got; w += window) {
        double sum = 0;
        for (int64_t i = w * channels; i < (w + window) * channels; ++i)
          sum += static_cast<double>(buffer[i]) * buffer[i];
        // Mean power over all channels, in dB. The floor gives pure silence −120 dB instead of
        // minus infinity.
        levels.push_back(10 * std::log10(std::max(sum / static_cast<double>(window * channels), 1e-12)));
      }
      left -= got;
      if (got < want) break;
    }
    const size_t M = levels.size();
    if (M == 0) continue;
    // nth_element reorders its input, and the search for runs below still needs the levels in time
    // order.
    std::vector<double> sorted = levels;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<ptrdiff_t>(M / 10), sorted.end());
    // The level a tenth of the way up from the quietest stands for the background, and 8 dB above
    // it still counts as quiet. A background of −55 gives −47; one of −75 would give −67 and is
    // raised to −60.
    double threshold = std::clamp(sorted[M / 10] + 8, -60.0, -30.0);

    const double clipStart = clip.start.seconds(), clipSourceStart = clip.sourceRange.start.seconds();
    // Timeline time at which window k begins. It counts from the rounded sample s, where the
    // reading really started.
    auto cutTime = [&](size_t k) {
      return clipStart +
             (static_cast<double>(s) / r + static_cast<double>(k * window) / r - clipSourceStart) / clip.speed;
    };
    for (size_t i = 0; i < M;) {
      if (!(levels[i] < threshold)) {
        ++i;
        continue;
      }
      // b ends one past the last quiet window, so its start time is the end of the run.
      size_t b = i;
      while (b < M && levels[b] < threshold) ++b;
      double start = cutTime(i), end = cutTime(b);
      // The length is judged in timeline time: five windows at speed 2 last only 0.05 s and are
      // dropped.
      if (end - start >= 0.06) out.push_back(MediaRange::fromSeconds(start, end));
      i = b;
    }
  }
  return out;
}

}  // namespace korvessan::TimelineAnalysis

// --- Pictures ------------------------------------------------------------------------

namespace korvessan::TimelineAnalysis {

namespace {

// frames looks for this code in its inner catch, so a stop isn't taken for a picture that failed
// to decode.
KorvessanError cancelled() {
  return KorvessanError("cancelled", "The picture analysis was cancelled.");
}

KorvessanError unreadable(const MediaAsset& asset) {
  return KorvessanError("bad_argument", "Can't read frames from " + asset.name + ".");
}

double round4(double v) {
  return std::round(v * 10000) / 10000;
}

// Fitted within `maxSize` on its longer side; never enlarged.
vision::Picture fitted(LayerImage image, int maxSize) {
  vision::Picture out;
  const int w = image.width, h = image.height;
  double k = std::min(1.0, double(maxSize) / std::max(w, h));
  // Already small enough: the pixels are moved, not copied, and the image is spent.
  if (k >= 1) {
    out.width = w;
    out.height = h;
    out.rgba = std::move(image.rgba);
    return out;
  }
  int W = std::max(1, int(std::lround(w * k))), H = std::max(1, int(std::lround(h * k)));
  // The matrix only borrows the image's bytes, so the image has to stay alive until the resize is
  // done.
  cv::Mat from(h, w, CV_8UC4, image.rgba.data()), to;
  cv::resize(from, to, cv::Size(W, H), 0, 0, cv::INTER_AREA);
  out.width = W;
  out.height = H;
  out.rgba.assign(to.data, to.data + size_t(W) * H * 4);
  return out;
}

}  // namespace

// The fields hold functions rather than engines. The analyses call them inside their jobs, so each
// engine is fetched on the thread that uses it.
Engines standardEngines() {
  Engines e;
  e.faces = vision::threadFaceDetector;
  e.subjects = vision::threadSubjectFinder;
  e.rectangles = vision::threadRectangleDetector;
  e.tracker = vision::newRectangleTracker;
  e.registration = vision::threadRegistration;
  return e;
}

// Samples the range at even steps and keeps the pictures that decode, each with the time asked
// for, not the frame's own. Skipped pictures leave gaps, so callers must go by t rather than count
// steps.
std::vector<FrameSample> frames(const MediaAsset& asset, const MediaRange& range, double fps, int maxSize, int cap,
                                std::stop_token stop) {
  const std::filesystem::path file = MediaInspector::checkedURL(asset);
  MediaAccess access({asset});
  const double from = range.start.seconds(), until = range.end().seconds();
  if (!std::isfinite(from) || !std::isfinite(until) || !(fps > 0) || cap < 1 || maxSize < 1) throw unreadable(asset);

  std::optional<SourceVideoTrack> track;
  std::unique_ptr<FrameDecoder> decoder;
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(file, stop);
    track = firstVideoTrack(*input);
    if (track) decoder = std::make_unique<FrameDecoder>(file, track->stream);
  } catch (const KorvessanError& e) {
    // Only a stall is passed on from opening. Other errors leave the decoder empty and end as
    // "unreadable" below, after the check for a stop.
    if (e.code() == "media_stalled") throw;
  }
  if (stop.stop_requested()) throw cancelled();
  if (!decoder) throw unreadable(asset);

  std::vector<FrameSample> out;
  // The cap widens the steps instead of cutting the range short: 100 s at 5 fps with a cap of 240
  // is sampled about every 0.42 s rather than every 0.2 s.
  const double step = std::max(1 / fps, (until - from) / cap);
  for (double t = from; t < until - 0.000001 && int(out.size()) < cap; t += step) {
    if (stop.stop_requested()) throw cancelled();
    try {
      MediaTime at = MediaTime::fromSeconds(t);
      const AVFrame* frame = decoder->frameAt(ExactTime{at.value, at.timescale});
      if (!frame) continue;
      out.push_back({t, fitted(uprightPicture(frame, track->rotation), maxSize)});
    } catch (const KorvessanError& e) {
      // A picture that doesn't decode is passed over; a stalled read is not.
      if (e.code() == "media_stalled" || e.code() == "cancelled") throw;
    }
  }
  if (out.empty()) throw unreadable(asset);
  return out;
}

// Moving average over radius neighbours on each side. At the ends the window shrinks instead of
// padding: with radius 1, the values 0, 0, 10 become 0, 3.33, 5.
std::vector<double> smooth(const std::vector<double>& values, int radius) {
  const ptrdiff_t n = ptrdiff_t(values.size()), r = std::max(radius, 0);
  std::vector<double> out(values.size());
  for (ptrdiff_t i = 0; i < n; ++i) {
    ptrdiff_t a = std::max<ptrdiff_t>(0, i - r), b = std::min(n - 1, i + r);
    double sum = 0;
    for (ptrdiff_t j = a; j <= b; ++j) sum += values[size_t(j)];
    out[size_t(i)] = sum / double(b - a + 1);
  }
  return out;
}

// Finds the subject in each sampled picture, fills the gaps, smooths the path, and turns it into
// offsets that bring the subject to a target in the frame without baring the picture's edges.
ResolvedValues follow(const MediaAsset& asset, const Clip& clip, const std::string& subject, double scale,
                      const std::optional<std::string>& keepIn, Size frame, std::stop_token stop,
                      const Engines& engines) {
  std::vector<FrameSample> pictures = frames(asset, clip.sourceRange, 5, 640, 240, stop);
  const size_t n = pictures.size();

  // Each picture's choice leans on the one before, so the pictures go in order in one job.
  std::vector<std::optional<vision::Point>> points = onVisionThreads(asset.name, [&] {
    std::vector<std::optional<vision::Point>> found(n);
    for (size_t i = 0; i < n; ++i) {
      std::vector<vision::Box> candidates;
      if (subject == "face") {
        for (const vision::Face& f : engines.faces().rectangles(pictures[i].image)) candidates.push_back(f.box);
      } else {
        candidates = engines.subjects().salientObjects(pictures[i].image);
      }
      if (candidates.empty()) continue;
      size_t chosen = 0;
      const std::optional<vision::Point>& before = i > 0 ? found[i - 1] : std::nullopt;
      for (size_t c = 1; c < candidates.size(); ++c) {
        const vision::Box& a = candidates[c];
        const vision::Box& b = candidates[chosen];
        // A face is matched to the nearest one in the picture just before, so the view doesn't
        // jump to a larger face beside it. After a picture with no face, and for other subjects,
        // the largest wins.
        if (subject == "face" && before) {
          auto d = [&](const vision::Box& x) { return std::hypot(x.midX() - before->x, 1 - x.midY() - before->y); };
          if (d(a) < d(b)) chosen = c;
        } else if (a.area() > b.area()) {
          chosen = c;
        }
      }
      // Boxes count y from the bottom; the points kept here count it from the top.
      found[i] = vision::Point{candidates[chosen].midX(), 1 - candidates[chosen].midY()};
    }
    return found;
  });

  size_t first = n;
  for (size_t i = 0; i < n && first == n; ++i)
    if (points[i]) first = i;
  if (first == n)
    throw KorvessanError("bad_argument",
                         "I couldn't find a " + subject + " in " + clip.name + ". Reframe it without follow.");
  std::vector<double> xs(n), ys(n);
  size_t missing = 0;
  // Pictures before the first sighting take its place, and later gaps hold the last one. Both
  // count as missing.
  vision::Point last = *points[first];
  for (size_t i = 0; i < n; ++i) {
    if (points[i]) {
      last = *points[i];
    } else {
      ++missing;
    }
    xs[i] = last.x;
    ys[i] = last.y;
  }
  // Five pictures are averaged, which is about a second unless the cap has widened the steps.
  const std::vector<double> X = smooth(xs, 2), Y = smooth(ys, 2);

  const double w = pictures.front().image.width, h = pictures.front().image.height;
  const double fit = std::min(frame.width / w, frame.height / h);
  // The share of the frame the picture covers on each axis. A 640 × 360 picture in a 1080 × 1920
  // frame at scale 1 covers all of the width but only 0.32 of the height.
  const double sx = scale * fit * w / frame.width, sy = scale * fit * h / frame.height;
  // By default the target is where the subject stands at its first sighting without any shift, so
  // the offset there is 0 and later keys hold it in that spot.
  double tx = sx * (X[first] - 0.5) + 0.5, ty = sy * (Y[first] - 0.5) + 0.5;
  if (keepIn == std::optional<std::string>("center")) {
    tx = 0.5;
    ty = 0.5;
  } else if (keepIn == std::optional<std::string>("thirds")) {
    // The nearer vertical third, chosen once from the first sighting, so the subject doesn't
    // switch sides midway.
    tx = X[first] < 0.5 ? 1.0 / 3 : 2.0 / 3;
    ty = subject == "face" ? 0.38 : 0.5;
  }
  auto offset = [](double s, double target, double at) {
    // How far the picture overhangs the frame on each side. With s = 1.5 that is 0.25: a subject
    // at 0.8 wants −0.45 to reach the centre and gets −0.25. A picture smaller than the frame
    // isn't moved.
    double room = (s - 1) / 2;
    if (room < 0) return 0.0;
    double o = std::clamp((target - 0.5) - s * (at - 0.5), -room, room);
    return round4(std::clamp(o, -1.0, 1.0));
  };
  Keys keys{{"x", {}}, {"y", {}}};
  for (size_t j = 0; j < n; ++j) {
    keys["x"].push_back(Keyframe(pictures[j].t, offset(sx, tx, X[j])));
    keys["y"].push_back(Keyframe(pictures[j].t, offset(sy, ty, Y[j])));
  }
  ResolvedValues out;
  out.keys = std::move(keys);
  if (4 * missing > n)
    out.warnings =
        std::vector<std::string>{"The " + subject + " was out of sight in " + std::to_string(missing * 100 / n) +
                                 "% of " + clip.name + "; I held its last place there."};
  return out;
}

// --- Shake ---------------------------------------------------------------------------

std::string stabilizeKey(const MediaAsset& asset, const Clip& clip) {
  // The file's path, size and change time and the clip's source range make up the key, so an
  // edited file or a new trim is measured again, while a change to the clip's placement or grade
  // reuses the result.
  return fmt::format("{}:{}:{}:{}:{}:stabilize-v1", asset.path, asset.fileSize,
                     AudioProcessor::decimalKey(asset.modifiedAt),
                     AudioProcessor::decimalKey(clip.sourceRange.start.seconds()),
                     AudioProcessor::decimalKey(clip.sourceRange.duration.seconds()));
}

// Adds up the motion from picture to picture into a path, smooths it, and returns the difference
// as corrections, so intended camera moves stay and jitter goes.
Keys stabilize(const MediaAsset& asset, const Clip& clip, const std::filesystem::path& cacheDirectory,
               std::stop_token stop, const Engines& engines) {
  const std::filesystem::path cached =
      cacheDirectory / "Stabilize" / (AudioProcessor::digest(stabilizeKey(asset, clip)) + ".json");
  if (std::optional<std::string> text = AssetFiles::read(cached)) {
    try {
      Keys keys = decodeText<Keys>(*text);
      // Keys without all three corrections would steady nothing: measured again.
      bool whole = true;
      for (const char* name : {"dx", "dy", "rotation"}) whole = whole && keys.count(name) && !keys[name].empty();
      if (whole) return keys;
    } catch (const std::exception&) {
    }
  }

  double rate = asset.video.empty() ? 15 : asset.video.front().frameRate;
  if (!std::isfinite(rate)) rate = 4;
  // Clamping comes after the test above because clamp would let a rate that isn't a number
  // through.
  rate = std::clamp(rate, 4.0, 15.0);
  std::vector<FrameSample> pictures = frames(asset, clip.sourceRange, rate, 480, 600, stop);
  const size_t n = pictures.size();
  // A single picture has no motion to measure. It still gets one key of each name, so callers find
  // all three.
  if (n == 1) {
    double t = pictures.front().t;
    return Keys{{"dx", {Keyframe(t, 0)}}, {"dy", {Keyframe(t, 0)}}, {"rotation", {Keyframe(t, 0)}}};
  }
  const double w = pictures.front().image.width, h = pictures.front().image.height;
  std::array<std::vector<double>, 3> path = onVisionThreads(asset.name, [&] {
    // The path starts at 0 and gains one entry for each pair, which makes one entry per picture.
    std::array<std::vector<double>, 3> p{std::vector<double>{0}, std::vector<double>{0}, std::vector<double>{0}};
    vision::Registration& registration = engines.registration();
    for (size_t i = 0; i + 1 < n; ++i) {
      std::optional<vision::Motion> m = registration.motion(pictures[i].image, pictures[i + 1].image);
      // A pair that can't be registered adds a default Motion rather than being skipped, so the
      // path stays in step with the pictures.
      vision::Motion step = m.value_or(vision::Motion{});
      p[0].push_back(p[0].back() + step.tx);
      p[1].push_back(p[1].back() + step.ty);
      p[2].push_back(p[2].back() + step.angle);
    }
    return p;
  });
  // About a second on each side at the sampled rate: at 15 pictures a second, 31 are averaged.
  const int radius = std::max(3, int(rate));
  Keys keys{{"dx", {}}, {"dy", {}}, {"rotation", {}}};
  const std::vector<double> sx = smooth(path[0], radius), sy = smooth(path[1], radius), sa = smooth(path[2], radius);
  for (size_t i = 0; i < n; ++i) {
    double t = pictures[i].t;
    // Smoothed minus measured, as a share of the picture: a picture 6 pixels right of the smooth
    // path at width 480 gets −0.0125. The vertical share takes the opposite sign, and the angle
    // goes from radians to degrees.
    keys["dx"].push_back(Keyframe(t, round4((sx[i] - path[0][i]) / w)));
    keys["dy"].push_back(Keyframe(t, round4(-(sy[i] - path[1][i]) / h)));
    keys["rotation"].push_back(Keyframe(t, round4((sa[i] - path[2][i]) * 57.29577951308232)));
  }
  // Saving is optional: the keys are returned even when the folder or file can't be written.
  try {
    std::filesystem::create_directories(cached.parent_path());
    AssetFiles::writeAtomically(cached, encodeText(keys));
  } catch (const std::exception&) {
    // Not cached: the next call measures again.
  }
  return keys;
}

// --- Colour --------------------------------------------------------------------------

namespace {

struct VipsUnref {
  void operator()(VipsImage* image) const {
    if (image) g_object_unref(image);
  }
};
using VipsImagePtr = std::unique_ptr<VipsImage, VipsUnref>;

// A still as upright 8-bit sRGB RGB; none when it doesn't decode.
std::optional<cv::Mat> still(const std::filesystem::path& file) {
  vips::start();
  VipsImagePtr in(vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!in) return std::nullopt;
  // Each libvips call hands back a new reference in out, which goes into an owner at once so that
  // the early returns release it.
  VipsImage* out = nullptr;
  if (vips_autorot(in.get(), &out, nullptr) != 0) return std::nullopt;
  VipsImagePtr upright(out);
  if (vips_colourspace(upright.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return std::nullopt;
  VipsImagePtr srgb(out);
  // Keeps the first three bands and drops alpha, which the three-byte pixels below have no room
  // for.
  if (srgb->Bands > 3) {
    if (vips_extract_band(srgb.get(), &out, 0, "n", 3, nullptr) != 0) return std::nullopt;
    srgb.reset(out);
  }
  if (vips_cast_uchar(srgb.get(), &out, nullptr) != 0) return std::nullopt;
  VipsImagePtr bytes(out);
  if (bytes->Bands != 3) return std::nullopt;
  size_t size = 0;
  // libvips allocates this block for the caller, so it is copied into the matrix and then freed
  // with g_free.
  void* memory = vips_image_write_to_memory(bytes.get(), &size);
  if (!memory) return std::nullopt;
  cv::Mat picture(bytes->Ysize, bytes->Xsize, CV_8UC3);
  std::memcpy(picture.data, memory, std::min(size, picture.total() * 3));
  g_free(memory);
  return picture;
}

// The 64 × 36 linear-light thumbnail the statistics are taken over: the
// grade is affine per pixel, so grading the thumbnail is grading the picture.
using Thumbnail = std::vector<std::array<double, 3>>;

// Undoes the transfer curve before shrinking, so the area average mixes light and not encoded
// values. The table covers all 256 byte values; 128 becomes about 0.22 with the sRGB curve and
// 0.26 with the video one.
Thumbnail thumbnail(const cv::Mat& rgb8, bool srgb) {
  std::array<float, 256> linear{};
  for (int i = 0; i < 256; ++i) {
    double v = i / 255.0;
    linear[size_t(i)] = float(srgb ? (v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4))
                                   : (v < 0.081 ? v / 4.5 : std::pow((v + 0.099) / 1.099, 1 / 0.45)));
  }
  cv::Mat light(rgb8.rows, rgb8.cols, CV_32FC3);
  for (int y = 0; y < rgb8.rows; ++y)
    for (int x = 0; x < rgb8.cols; ++x) {
      const cv::Vec3b& p = rgb8.at<cv::Vec3b>(y, x);
      light.at<cv::Vec3f>(y, x) = cv::Vec3f(linear[p[0]], linear[p[1]], linear[p[2]]);
    }
  cv::Mat small;
  cv::resize(light, small, cv::Size(64, 36), 0, 0, cv::INTER_AREA);
  Thumbnail out;
  out.reserve(64 * 36);
  for (int y = 0; y < 36; ++y)
    for (int x = 0; x < 64; ++x) {
      cv::Vec3f p = small.at<cv::Vec3f>(y, x);
      out.push_back({p[0], p[1], p[2]});
    }
  return out;
}

Thumbnail middle(const MediaAsset& asset, const Clip& clip, std::stop_token stop) {
  if (asset.isImage) {
    std::filesystem::path file = MediaInspector::checkedURL(asset);
    // A still that can't be read this way isn't an error yet: the code goes on to the route
    // through frames.
    if (std::optional<cv::Mat> picture = still(file)) return thumbnail(*picture, true);
  }
  double t = clip.sourceRange.start.seconds() + clip.sourceRange.duration.seconds() / 2;
  // The range is one step long and the cap is 1, so this reads a single picture.
  std::vector<FrameSample> one = frames(asset, MediaRange::fromSeconds(t, t + 0.05), 20, 160, 1, stop);
  const vision::Picture& p = one.front().image;
  cv::Mat rgba(p.height, p.width, CV_8UC4, const_cast<unsigned char*>(p.rgba.data())), rgb;
  cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
  return thumbnail(rgb, false);
}

struct Stats {
  double red = 0, green = 0, blue = 0, luma = 0, deviation = 0, chroma = 0;
};

// Grades each pixel first and then takes means, so the same thumbnail can be measured under many
// grades without reading the file again.
Stats stats(const Thumbnail& pixels, const ColorGrade& grade) {
  Stats s;
  std::vector<double> lumas;
  lumas.reserve(pixels.size());
  for (const auto& p : pixels) {
    std::array<double, 3> c = graded(p, grade);
    s.red += c[0];
    s.green += c[1];
    s.blue += c[2];
    // Rec. 709 weights, which apply to linear light, as the thumbnail holds.
    double l = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    lumas.push_back(l);
    s.luma += l;
    s.chroma += std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]});
  }
  const double n = double(pixels.size());
  s.red /= n;
  s.green /= n;
  s.blue /= n;
  s.luma /= n;
  s.chroma /= n;
  double squares = 0;
  // A second pass, since the deviation needs the finished mean.
  for (double l : lumas) squares += (l - s.luma) * (l - s.luma);
  s.deviation = std::sqrt(squares / n);
  return s;
}

// Floor for the divisors in measure, so a black picture gives a finite ratio.
constexpr double epsilon = 0.000001;

double measure(const Stats& s, int which) {
  switch (which) {
    case 0:
      return s.luma;
    case 1:
      return s.red / std::max(s.blue, epsilon);
    case 2:
      return s.green / std::max((s.red + s.blue) / 2, epsilon);
    case 3:
      return s.chroma / std::max(s.luma, epsilon);
    default:
      return s.deviation / std::max(s.luma, epsilon);
  }
}

double round(double v, double places) {
  double k = std::pow(10.0, places);
  return std::round(v * k) / k;
}

}  // namespace

// Measures the reference's middle picture with its own grade, then searches for the grade that
// gives this clip the same five measures. Settings are solved one at a time by halving an
// interval.
ColorGrade matchBalance(const MediaAsset& asset, const Clip& clip, const MediaAsset& referenceAsset,
                        const Clip& reference, std::stop_token stop) {
  const Stats wanted = stats(middle(referenceAsset, reference, stop), reference.grade);
  std::array<double, 5> targets{};
  for (int i = 0; i < 5; ++i) targets[size_t(i)] = measure(wanted, i);
  const Thumbnail P = middle(asset, clip, stop);

  ColorGrade g = clip.grade;
  g.exposure = 0;
  struct Setting {
    double ColorGrade::*field;
    double lo, hi;
  };
  const std::array<Setting, 5> settings{Setting{&ColorGrade::exposure, -5, 5},
                                        Setting{&ColorGrade::temperature, -3000, 3000},
                                        Setting{&ColorGrade::tint, -100, 100}, Setting{&ColorGrade::saturation, 0, 3},
                                        Setting{&ColorGrade::contrast, 0.5, 2}};
  // Each setting also shifts the measures of the others, so a second pass corrects the first with
  // all five near their place.
  for (int pass = 0; pass < 2; ++pass)
    for (int k = 0; k < 5; ++k) {
      if (stop.stop_requested()) throw cancelled();
      const Setting& s = settings[size_t(k)];
      auto at = [&](double v) {
        ColorGrade tried = g;
        tried.*s.field = v;
        return measure(stats(P, tried), k);
      };
      double lo = s.lo, hi = s.hi;
      // Comparing the two ends tells whether the measure rises or falls with the setting, and so
      // which half to keep. The halving counts on it going one way throughout.
      const bool falling = at(lo) > at(hi);
      // Fourteen halvings cut the temperature range of 6000 to about 0.4 and the exposure range of
      // 10 to about 0.0006, finer than the rounding below.
      for (int step = 0; step < 14; ++step) {
        double mid = (lo + hi) / 2;
        bool below = at(mid) < targets[size_t(k)];
        // Too low on a rising measure or not too low on a falling one: in both cases the answer
        // lies higher. A target out of reach ends close to a limit.
        if (below != falling) {
          lo = mid;
        } else {
          hi = mid;
        }
      }
      g.*s.field = (lo + hi) / 2;
    }
  // The values are given by position, with contrast and saturation before temperature, unlike the
  // order of settings.
  return ColorGrade{round(g.exposure, 2), round(g.contrast, 2), round(g.saturation, 2), round(g.temperature, 0),
                    round(g.tint, 1)};
}

}  // namespace korvessan::TimelineAnalysis
