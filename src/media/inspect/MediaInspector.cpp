/*
 * Turns a path into a MediaAsset, and later confirms that the file behind an asset is still the
 * one imported. inspect resolves the path and tries libvips first; only a file it can't take as a
 * still goes on to FFmpeg, where the streams are sorted into video and audio. Both routes end with
 * a thumbnail named after the new asset's ID, when a folder is given and a picture can be had.
 * Every PNG goes through savePNG, which leaves no partial file after a failure. checkedURL
 * compares against the size and time that inspect recorded, and MediaAccess applies it to a whole
 * list.
 */
#include "media/inspect/MediaInspector.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/Shortage.hpp"
#include "core/support/ThreadRoom.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/ffmpeg/PictureGrab.hpp"
#include "media/ffmpeg/TakeTime.hpp"
#include "media/image/Vips.hpp"

#include <fmt/format.h>
#include <unicode/locid.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <vips/vips.h>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// The code comes in as a value because building the message may itself change errno.
[[noreturn]] void throwFileError(const fs::path& path, int err) {
  throw KorvessanError("file_error", fmt::format("Couldn't read {}: {}.", path.string(), std::strerror(err)));
}

// A double near 1.7e9 seconds has steps of about 0.24 microseconds, so the last nanosecond digits
// are lost here.
double seconds(const struct timespec& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The standardised path with symbolic links resolved.
fs::path resolved(const fs::path& url) {
  // canonical needs an existing file, so a missing one ends here as "file_error", before any media
  // library is asked.
  std::error_code ec;
  fs::path absolute = fs::absolute(url, ec).lexically_normal();
  if (ec) throwFileError(url, ec.value());
  fs::path real = fs::canonical(absolute, ec);
  if (ec) throwFileError(absolute, ec.value());
  return real;
}

// FFmpeg's name functions return null for values they don't know, and a std::string can't be built
// from null.
std::optional<std::string> tagName(const char* name) {
  if (!name || !*name) return std::nullopt;
  return std::string(name);
}

// The BCP 47 tag of a stream's ISO 639 language; none for "und" or no tag.
std::optional<std::string> languageTag(const AVStream* stream) {
  const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, 0);
  if (!entry || !entry->value || !*entry->value) return std::nullopt;
  std::string code = entry->value;
  if (code == "und") return std::nullopt;
  // ICU calls return at once when handed a failed status, so it has to start as U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  // Canonical form shortens a three-letter code where a two-letter one exists: "eng" becomes "en".
  icu::Locale locale = icu::Locale::createCanonical(code.c_str());
  std::string tag = locale.toLanguageTag<std::string>(status);
  if (U_FAILURE(status) || tag.empty() || tag == "und") return std::nullopt;
  return tag;
}

std::string hdrMessage(const std::string& name) {
  return name + " is HDR. Korvessan works in SDR: bring it into a film as footage and Korvessan makes an SDR copy.";
}

// Writes PNG bytes to a file: the destination first, then the encoding of
// pictures of `need` bytes. Only an encoding whose own threads or memory
// ran short is the shortage; a write the file refuses is the write's.
void savePNG(const std::function<bool(void** bytes, size_t* length)>& encode, const fs::path& to, size_t need) {
  // O_TRUNC empties a file already at this path, so after this point a failure costs the old
  // picture too: it is unlinked, not restored.
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw KorvessanError("image_write_failed", "Cannot write frame image.");
  void* bytes = nullptr;
  size_t length = 0;
  bool ok = false;
  try {
    ok = vips::runHere(
        [&] {
          // Frees what an earlier call left and sets the pointer to null, so running the encoder
          // again neither leaks nor frees twice.
          g_free(std::exchange(bytes, nullptr));
          return encode(&bytes, &length);
        },
        need);
  } catch (...) {
    ::close(fd);
    ::unlink(to.c_str());
    // Rethrown as it came, so the caller can tell a shortage from "image_write_failed".
    throw;
  }
  size_t done = 0;
  // A write may take fewer bytes than asked: if 4096 of 10000 go out, the next round starts at
  // offset 4096 with 5904 left. An interrupted call is repeated; zero bytes counts as failure, or
  // the loop could spin forever.
  while (ok && done < length) {
    ssize_t n = ::write(fd, static_cast<const char*>(bytes) + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  g_free(bytes);
  // Some file systems report a failed write only on close, so the file counts as written only
  // after this succeeds.
  if (::close(fd) != 0) ok = false;
  if (!ok) {
    ::unlink(to.c_str());
    throw KorvessanError("image_write_failed", "Cannot finish frame image.");
  }
}

// A VipsImage is a GObject and is released by dropping its reference, not with delete. unique_ptr
// skips the deleter for null, so a failed load needs no extra check.
struct VipsStillUnref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using VipsPtr = std::unique_ptr<VipsImage, VipsStillUnref>;

// A still's pixel size from the first image of the file, when libvips reads it.
std::optional<std::pair<int, int>> stillSize(const fs::path& path) {
  vips::start();
  if (!vips_foreign_find_load(path.c_str())) {
    // libvips collects error text in a shared buffer; clearing it keeps this expected miss out of
    // a later message.
    vips_error_clear();
    return std::nullopt;
  }
  VipsPtr image(vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
  if (!image) {
    vips_error_clear();
    return std::nullopt;
  }
  return std::pair{vips_image_get_width(image.get()), vips_image_get_height(image.get())};
}

// A still's thumbnail: within 480 pixels on its longer side, never enlarged,
// orientation left as stored. False when libvips cannot make one.
bool stillThumbnail(const fs::path& path, const fs::path& to) {
  VipsImage* out = nullptr;
  // Giving 480 for both sides makes a box: 4000x3000 becomes 480x360, while 300x200 stays as it
  // is.
  if (vips_thumbnail(path.c_str(), &out, MediaInspector::stillThumbnailSize, "height",
                     MediaInspector::stillThumbnailSize, "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) != 0) {
    vips_error_clear();
    return false;
  }
  VipsPtr image(out);
  // Bytes of the uncompressed thumbnail: 480x360 with three 8-bit bands is 518400. The pixels are
  // mostly computed during the encoding, so a picture that breaks there throws from savePNG
  // instead of returning false.
  const size_t need = size_t(vips_image_get_width(out)) * size_t(vips_image_get_height(out)) *
                      size_t(vips_image_get_bands(out)) * size_t(vips_format_sizeof(vips_image_get_format(out)));
  savePNG([&](void** bytes, size_t* length) { return vips_pngsave_buffer(image.get(), bytes, length, nullptr) == 0; },
          to, need);
  return true;
}

// Gives the size as displayed, not as coded. With a quarter turn (a = d = 0, b = 1, c = -1)
// 1920x1080 gives |c * 1080| = 1080 wide and |b * 1920| = 1920 high. The offsets in the matrix are
// ignored, since moving a picture doesn't change its size.
VideoStream videoStream(const AVStream* stream) {
  const AVCodecParameters* p = stream->codecpar;
  int64_t width = p->width;
  int64_t height = p->height;
  size_t size = 0;
  if (const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
      data && size >= 9 * sizeof(int32_t)) {
    int32_t m[9];
    // Side data is a plain byte pointer, so it is copied out instead of being read through an
    // int32_t pointer.
    std::memcpy(m, data, sizeof m);
    // The bounding box of (0, 0, w, h) under the display matrix (16.16 fixed point).
    double a = m[0] / 65536.0, b = m[1] / 65536.0, c = m[3] / 65536.0, d = m[4] / 65536.0;
    double w = static_cast<double>(p->width), h = static_cast<double>(p->height);
    width = static_cast<int64_t>(std::trunc(std::fabs(a * w) + std::fabs(c * h)));
    height = static_cast<int64_t>(std::trunc(std::fabs(b * w) + std::fabs(d * h)));
  }
  // The average rate comes first, then r_frame_rate; 0 means neither is usable. Going through
  // float keeps about seven digits, so 30000/1001 becomes roughly 29.97003.
  AVRational rate = stream->avg_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) rate = stream->r_frame_rate;
  double frameRate = (rate.num > 0 && rate.den > 0) ? static_cast<double>(static_cast<float>(av_q2d(rate))) : 0.0;
  std::optional<std::string> primaries, transfer;
  // FFmpeg has names even for the unspecified and reserved values, so they are ruled out here to
  // leave the field empty.
  if (p->color_primaries != AVCOL_PRI_UNSPECIFIED && p->color_primaries != AVCOL_PRI_RESERVED &&
      p->color_primaries != AVCOL_PRI_RESERVED0)
    primaries = tagName(av_color_primaries_name(p->color_primaries));
  if (p->color_trc != AVCOL_TRC_UNSPECIFIED && p->color_trc != AVCOL_TRC_RESERVED &&
      p->color_trc != AVCOL_TRC_RESERVED0)
    transfer = tagName(av_color_transfer_name(p->color_trc));
  return VideoStream(taketime::trackID(stream), width, height, frameRate, primaries, transfer);
}

}  // namespace

namespace MediaInspector {

MediaAsset inspect(const fs::path& url, const std::optional<fs::path>& thumbnailDirectory) {
  fs::path path = resolved(url);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throwFileError(path, errno);
  if (!S_ISREG(st.st_mode)) throw KorvessanError("invalid_media", "Choose a regular video, audio, or image file.");
  std::string name = path.filename().string();
  int64_t fileSize = static_cast<int64_t>(st.st_size);
  double modifiedAt = seconds(st.st_mtim);

  MediaAsset asset;
  // Stills are tested first because FFmpeg opens many picture formats too and would list them as
  // video. A still gets a nominal five seconds and one stream with ID 0 and frame rate 0.
  if (auto size = stillSize(path)) {
    asset = MediaAsset(newID("asset"), name, path.string(), MediaTime::fromSeconds(5),
                       {VideoStream(0, size->first, size->second, 0)}, {}, fileSize, modifiedAt);
    asset.isImage = true;
    if (thumbnailDirectory) {
      std::error_code ec;
      KorvessanPaths::makeFolder(*thumbnailDirectory, ec);
      if (ec) throwFileError(*thumbnailDirectory, ec.value());
      fs::path file = *thumbnailDirectory / (asset.id + ".png");
      // A thumbnail libvips can't make leaves the path unset and the import goes on, but a failed
      // PNG write throws and ends it.
      if (stillThumbnail(path, file)) asset.thumbnailPath = file.string();
    }
    return asset;
  }

  std::unique_ptr<MediaInput> input;
  try {
    input = MediaInput::open(path);
  } catch (const KorvessanError&) {
    throw KorvessanError("invalid_media", "The file has no finite playable duration.");
  }
  AVFormatContext* context = input->context();
  if (context->duration == AV_NOPTS_VALUE || context->duration <= 0)
    throw KorvessanError("invalid_media", "The file has no finite playable duration.");
  // FFmpeg counts the container's duration in units of 1/1000000 second: 12500000 is 12.5 seconds.
  MediaTime duration(context->duration, AV_TIME_BASE);

  std::vector<VideoStream> video;
  std::vector<AudioStream> audio;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    const AVCodecParameters* p = stream->codecpar;
    // Cover art is stored as a video stream with the attached-picture flag; skipping it keeps a
    // song with a cover an audio asset.
    if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
      // These are the PQ and HLG curves. One such stream refuses the whole file, even if others
      // are SDR.
      if (p->color_trc == AVCOL_TRC_SMPTE2084 || p->color_trc == AVCOL_TRC_ARIB_STD_B67)
        throw KorvessanError("hdr_not_supported", hdrMessage(name));
      video.push_back(videoStream(stream));
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
      // Counts audio streams only: in a file with one video and two audio streams these get
      // positions 0 and 1, named "Audio 1" and "Audio 2".
      int64_t position = static_cast<int64_t>(audio.size());
      int64_t channels = p->ch_layout.nb_channels > 0 ? p->ch_layout.nb_channels : 1;
      double rate = p->sample_rate > 0 ? p->sample_rate : 48000.0;
      audio.emplace_back(taketime::trackID(stream), position, fmt::format("Audio {}", position + 1), channels, rate,
                         languageTag(stream), AudioSettings(false, 0));
    }
  }
  if (video.empty() && audio.empty())
    throw KorvessanError("unsupported_media", "No supported video or audio streams were found.");

  asset = MediaAsset(newID("asset"), name, path.string(), duration, std::move(video), std::move(audio), fileSize,
                     modifiedAt);
  if (thumbnailDirectory && !asset.video.empty()) {
    std::error_code ec;
    KorvessanPaths::makeFolder(*thumbnailDirectory, ec);
    if (ec) throwFileError(*thumbnailDirectory, ec.value());
    // Reads from the input already open. With no picture to be had, the asset is returned without
    // a thumbnail.
    if (auto picture = firstPicture(*input, videoThumbnailWidth, videoThumbnailHeight)) {
      fs::path file = *thumbnailDirectory / (asset.id + ".png");
      writePNG(*picture, file);
      asset.thumbnailPath = file.string();
    }
  }
  return asset;
}

fs::path checkedURL(const MediaAsset& asset) {
  fs::path path(asset.path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throwFileError(path, errno);
  // The size must match exactly, the time within 0.01 second: 0.005 off passes, 0.02 is refused.
  // The content isn't read.
  bool unchanged =
      static_cast<int64_t>(st.st_size) == asset.fileSize && std::fabs(asset.modifiedAt - seconds(st.st_mtim)) < 0.01;
  if (!unchanged)
    throw KorvessanError("source_changed",
                         asset.name + " has changed since import. Relink or import the changed file explicitly.");
  return path;
}

void writePNG(const PixelImage& image, const fs::path& to) {
  // The sides are tested before the cast, so a negative one never becomes a huge size_t. 480x270
  // with 3 bands must hold exactly 388800 bytes.
  bool wellFormed = image.width > 0 && image.height > 0 && (image.bands == 3 || image.bands == 4) &&
                    image.pixels.size() == static_cast<size_t>(image.width) * image.height * image.bands;
  if (!wellFormed) throw KorvessanError("image_write_failed", "Cannot write frame image.");
  vips::start();
  savePNG(
      [&](void** bytes, size_t* length) {
        // libvips wraps these pixels without copying them, so the picture is made and released
        // within each call, while `image` is still alive.
        VipsPtr picture(vips_image_new_from_memory(image.pixels.data(), image.pixels.size(), image.width, image.height,
                                                   image.bands, VIPS_FORMAT_UCHAR));
        return picture && vips_pngsave_buffer(picture.get(), bytes, length, nullptr) == 0;
      },
      to, image.pixels.size());
}

}  // namespace MediaInspector

// Files are checked in list order and the first failure throws, leaving the rest unchecked and no
// object built. An empty list passes.
MediaAccess::MediaAccess(const std::vector<MediaAsset>& assets) {
  // Checking every file is all there is to do: no access is granted here, so
  // nothing is recorded and nothing needs stopping on failure.
  for (const MediaAsset& asset : assets) MediaInspector::checkedURL(asset);
}

}  // namespace korvessan
