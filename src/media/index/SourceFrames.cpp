/*
 * Turns asked times in seconds into upright RGBA pictures and writes single pictures out as PNG or
 * JPEG. A time becomes a whole unit, units are sorted and read once each through one decoder, and
 * the answers are laid out again in the order asked. The reader opens the take at its first
 * non-empty request and holds it until it is destroyed; the one-shot functions build such a reader
 * for a single call. Stalls and shortages pass through under their own codes, while other errors
 * in opening or decoding become "frame_unreadable".
 */
#include "media/index/SourceFrames.hpp"

#include "core/KorvessanError.hpp"
#include "core/index/IndexRecords.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/image/Vips.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/render/FrameDecoder.hpp"

#include <vips/vips.h>
#include <opencv2/imgproc.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <set>

#include <fmt/format.h>

namespace korvessan::SourceFrames {

namespace {

// Times are asked in 1/600 s: two times on the same unit are one frame request.
constexpr int64_t kUnits = 600;

// Rounds to the nearest unit: 1.0005 s is 600.3 and becomes 600, the same request as 1.0 s, while
// 1.001 s is 600.6 and becomes 601.
int64_t unitsOf(double seconds) {
  return static_cast<int64_t>(std::llround(seconds * kUnits));
}

vision::Picture pictureOf(const AVFrame* frame, int rotation, int maxDimension) {
  LayerImage upright = uprightPicture(frame, rotation);
  vision::Picture picture{upright.width, upright.height, std::move(upright.rgba)};
  return scaled(picture, maxDimension);
}

}  // namespace

// Outside the unnamed namespace: a reader keeps one open.
struct Decoding {
  // The file and track must be set before the first read, which builds the decoder from them.
  std::filesystem::path file;
  SourceVideoTrack track;
  // Null until the first read and again after a failed one; the next read then makes a new one.
  std::unique_ptr<FrameDecoder> decoder;

  // The frame at `units`; none when the stream shows nothing there. A
  // failing decode is tried once more on a fresh decoder; a second failure
  // throws the first one's description.
  std::optional<vision::Picture> read(int64_t units, int maxDimension, const std::string& name) {
    const ExactTime at{units, kUnits};
    std::string first;
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        if (!decoder) decoder = std::make_unique<FrameDecoder>(file, track.stream);
        const AVFrame* frame = decoder->frameAt(at);
        // No frame is an answer, not a failure, so it isn't tried again; the reader's
        // caller-facing method turns the gap into an error.
        if (!frame) return std::nullopt;
        return pictureOf(frame, track.rotation, maxDimension);
      } catch (const KorvessanError& e) {
        // A stalled read stays a stall: trying again would wait as long
        // again; and a machine short of memory or threads stays so.
        if (e.code() == "media_stalled" || Shortage::is(e)) throw;
        if (first.empty()) first = e.message();
        // Dropped after the second failure too, so a later time on the same reader doesn't start
        // on a decoder that has failed.
        decoder.reset();
      }
    }
    throw KorvessanError("frame_unreadable", "Couldn't read a frame of " + name + ": " + first);
  }
};

// A limit of zero or less means no limit, and pictures are never enlarged. 1920 × 1080 at 512
// gives s = 0.2667 and 512 × 288; 4000 × 3 would round to a height of 0, which the floor of 1
// prevents.
vision::Picture scaled(const vision::Picture& picture, int maxDimension) {
  if (picture.empty() || maxDimension <= 0) return picture;
  const double s = double(maxDimension) / std::max(picture.width, picture.height);
  if (s >= 1) return picture;
  const int width = std::max(1, static_cast<int>(std::lround(s * picture.width)));
  const int height = std::max(1, static_cast<int>(std::lround(s * picture.height)));
  // Both matrices wrap the vectors' memory without copying. The source is only read, despite the
  // cast, and the target already has the size and type asked for, so the resize writes straight
  // into `out`.
  cv::Mat from(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
  vision::Picture out{width, height, std::vector<unsigned char>(static_cast<size_t>(width) * height * 4)};
  cv::Mat to(height, width, CV_8UC4, out.rgba.data());
  cv::resize(from, to, to.size(), 0, 0, cv::INTER_AREA);
  return out;
}

// Members are destroyed in reverse order, so the decoder goes before the access it was opened
// under.
struct Reader::Open {
  MediaAccess access;
  Decoding decoding;
};

Reader::Reader(const MediaAsset& take) : take_(take) {}

// Defined here because the unique_ptr needs the complete type to delete it.
Reader::~Reader() = default;

std::vector<Frame> Reader::frames(const std::vector<double>& times, int maxDimension, std::stop_token stop) {
  if (times.empty()) return {};
  const MediaAsset& take = take_;
  if (!open_) {
    // Built in a local and moved into the reader only once a picture stream is found: a failed
    // opening leaves the reader closed, and the next call starts over.
    auto open = std::make_unique<Open>(Open{MediaAccess({take}), {}});
    open->decoding.file = MediaInspector::checkedURL(take);
    std::optional<SourceVideoTrack> track;
    try {
      std::unique_ptr<MediaInput> input = MediaInput::open(open->decoding.file);
      track = firstVideoTrack(*input);
    } catch (const KorvessanError& e) {
      if (e.code() == "media_stalled" || Shortage::is(e)) throw;
      throw KorvessanError("frame_unreadable", "Couldn't read a frame of " + take.name + ": " + e.message());
    }
    if (!track)
      throw KorvessanError("frame_unreadable", "Couldn't read a frame of " + take.name + ": it has no picture.");
    open->decoding.track = *track;
    open_ = std::move(open);
  }
  Decoding& reader = open_->decoding;

  // An unknown length becomes NaN, which makes the latest time 0, so every asked time then gives
  // the picture at the start.
  const double d = take.duration.timescale < 1 ? NAN : take.duration.seconds();
  double rate = take.video.empty() ? 24 : take.video.front().frameRate;
  // Written as a negation so a NaN rate is caught as well as one below 1.
  if (!(rate >= 1)) rate = 1;
  // One frame before the end: 10 s at 25 frames a second gives 9.96 s, unit 5976. A take shorter
  // than one frame gives 0.
  const double latest = std::isnan(d) ? 0 : std::max(d - 1 / rate, 0.0);
  std::vector<int64_t> asked;
  for (double t : times) asked.push_back(unitsOf(std::isnan(t) ? 0 : std::min(latest, std::max(t, 0.0))));

  // In increasing order, so the decoder reads forward.
  std::map<int64_t, Frame> kept;
  // Asking 2, 1 and 2 s reads units 600 and 1200 once each, and the first and third answers share
  // one picture.
  for (int64_t units : std::set<int64_t>(asked.begin(), asked.end())) {
    if (stop.stop_requested()) throw KorvessanError("cancelled", "The frame reading was cancelled.");
    if (std::optional<vision::Picture> picture = reader.read(units, maxDimension, take.name))
      kept.emplace(units, std::make_shared<const vision::Picture>(std::move(*picture)));
  }

  std::vector<Frame> out;
  out.reserve(asked.size());
  for (int64_t units : asked) {
    auto found = kept.find(units);
    // All or nothing: one time without a picture fails the whole request, after the other times
    // have been read.
    if (found == kept.end())
      throw KorvessanError("frame_unreadable",
                           fmt::format("Couldn't read a frame of {} at {:.2f} s.", take.name, double(units) / kUnits));
    out.push_back(found->second);
  }
  return out;
}

std::vector<Frame> frames(const MediaAsset& take, const std::vector<double>& times, int maxDimension,
                          double /*tolerance*/, std::stop_token stop) {
  if (times.empty()) return {};
  Reader reader(take);
  return reader.frames(times, maxDimension, std::move(stop));
}

std::vector<vision::Picture> images(const MediaAsset& take, const std::vector<double>& times, int maxDimension,
                                    double tolerance, std::stop_token stop) {
  std::vector<vision::Picture> out;
  // Each answer is its own copy, even for times that share a frame, so changing one leaves the
  // others alone.
  for (const Frame& f : frames(take, times, maxDimension, tolerance, std::move(stop))) out.push_back(*f);
  return out;
}

vision::Picture image(const MediaAsset& take, double time, int maxDimension, std::stop_token stop) {
  std::vector<Frame> pictures = frames(take, {time}, maxDimension, 0, std::move(stop));
  if (pictures.empty() || !pictures.front() || pictures.front()->empty())
    throw KorvessanError("frame_unreadable", "Couldn't read a frame of " + take.name + ".");
  return *pictures.front();
}

JSONValue frame(const MediaAsset& take, double time, const std::filesystem::path& to, int maxDimension,
                std::stop_token stop) {
  if (take.video.empty()) throw KorvessanError("no_picture", take.name + " has no picture.");
  const double d = take.duration.timescale < 1 ? NAN : take.duration.seconds();
  // The NaN test is needed because comparing with NaN is false and would let any time through. A
  // time equal to the length passes and is clamped to the last frame later.
  if (!std::isfinite(time) || time < 0 || std::isnan(d) || time > d)
    throw KorvessanError("invalid_time", fmt::format("time must be inside the take, 0–{:.2f} s.", d));
  // Read before the folder is made, so an unreadable frame leaves no new folder behind.
  const vision::Picture picture = image(take, time, maxDimension, std::move(stop));
  std::error_code error;
  if (to.has_parent_path()) KorvessanPaths::makeFolder(to.parent_path(), error);
  if (error)
    throw KorvessanError("file_error",
                         "Couldn't make the folder " + to.parent_path().string() + ": " + error.message() + ".");
  // Written under its own name: half made until the write ends, an ending's too.
  PartialFile partial(to);
  try {
    MediaInspector::writePNG(PixelImage{picture.width, picture.height, 4, picture.rgba}, to);
  } catch (...) {
    KorvessanPaths::checkStillUsable(to.parent_path());
    throw;
  }
  partial.keep();
  JSONValue answer = JSONValue::object();
  answer["assetID"] = take.id;
  answer["take"] = take.name;
  // The time as asked, not the clamped one the picture was read at.
  answer["time"] = time;
  answer["timecode"] = SourceTimecode::format(time, take.video.front().frameRate);
  answer["width"] = picture.width;
  answer["height"] = picture.height;
  answer["path"] = to.string();
  answer["source"] = true;
  return answer;
}

double luminance(const vision::Picture& picture) {
  // The size test keeps the matrix below from reading past the end of a short buffer.
  if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4) return 0.5;
  try {
    cv::Mat rgba(picture.height, picture.width, CV_8UC4, const_cast<unsigned char*>(picture.rgba.data()));
    cv::Mat grey, small;
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    cv::resize(grey, small, cv::Size(32, 18), 0, 0, cv::INTER_AREA);
    // 32 × 18 pixels of 255 sum to 146880, so all white gives 1 and an even grey of 51 gives 0.2.
    return double(cv::sum(small)[0]) / 146880.0;
  } catch (const cv::Exception&) {
    return 0.5;
  }
}

void writeJPEG(const vision::Picture& picture, const std::filesystem::path& to, double quality) {
  const std::string name = to.filename().string();
  std::error_code error;
  if (to.has_parent_path()) KorvessanPaths::makeFolder(to.parent_path(), error);
  if (error)
    throw KorvessanError("file_error",
                         "Couldn't make the folder " + to.parent_path().string() + ": " + error.message() + ".");
  if (picture.empty() || picture.rgba.size() < static_cast<size_t>(picture.width) * picture.height * 4)
    throw KorvessanError("image_write_failed", "Cannot write " + name + ".");
  vips::start();
  // With the process number, the counter keeps names apart between threads and between processes
  // writing the same target.
  static std::atomic<uint64_t> serial{0};
  // A sibling with the target's suffix, so nothing but this write ever names it.
  const std::filesystem::path temp =
      to.parent_path() / fmt::format(".{}.{}-{}.jpg", name, ::getpid(), serial.fetch_add(1));
  PartialFile partial(temp);
  // libvips borrows these pixels without copying them, so the picture must stay alive and
  // unchanged until the save ends.
  VipsImage* whole =
      vips_image_new_from_memory(picture.rgba.data(), static_cast<size_t>(picture.width) * picture.height * 4,
                                 picture.width, picture.height, 4, VIPS_FORMAT_UCHAR);
  if (!whole) throw KorvessanError("image_write_failed", "Cannot write " + name + ".");
  VipsImage* rgb = nullptr;
  // Keeps the first three bands and drops alpha. The result holds its own reference to its source,
  // so `whole` can be released at once.
  const int extracted = vips_extract_band(whole, &rgb, 0, "n", 3, nullptr);
  g_object_unref(whole);
  if (extracted != 0 || !rgb) throw KorvessanError("image_write_failed", "Cannot write " + name + ".");
  // 0.85 becomes 85; 0 is raised to 1 and anything above 1 is held at 100.
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  // Full-resolution colour: labels and thin marks keep their edges. Only a
  // write whose own threads or memory ran short is the shortage.
  bool saved = false;
  try {
    saved = vips::runHere(
        [&] {
          return vips_jpegsave(rgb, temp.c_str(), "Q", q, "subsample_mode", VIPS_FOREIGN_SUBSAMPLE_OFF, nullptr) == 0;
        },
        picture.rgba.size());
  } catch (...) {
    g_object_unref(rgb);
    throw;
  }
  g_object_unref(rgb);
  if (!saved) {
    KorvessanPaths::checkStillUsable(to.parent_path());
    throw KorvessanError("image_write_failed", "Cannot finish " + name + ".");
  }
  // The temporary file lies in the target's folder, so the rename stays on one file system and
  // replaces an earlier file in one step.
  if (::rename(temp.c_str(), to.c_str()) != 0) {
    KorvessanPaths::checkStillUsable(to.parent_path());
    throw KorvessanError("image_write_failed", "Cannot finish " + name + ".");
  }
  partial.keep();
}

}  // namespace korvessan::SourceFrames
