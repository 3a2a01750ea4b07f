/*
 * Makes file names, data URLs, durations and single JPEG frames for made media. A frame request
 * splits on its image flag: a still goes straight to the libvips thumbnailer, while a movie is
 * opened to find its picture track, decoded at the asked time, turned upright and handed to
 * libvips as raw pixels. Both routes start libvips first and end in the same encoder. A libvips
 * failure clears its error buffer before throwing, so old messages don't pile up.
 */
#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/text/Base64.hpp"
#include "core/text/Unicode.hpp"
#include "media/ffmpeg/MediaInput.hpp"
#include "media/image/Vips.hpp"
#include "media/image/VipsUnref.hpp"
#include "media/made/MadeMedia.hpp"
#include "media/render/FrameDecoder.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>
#include <vips/vips.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

namespace korvessan::MadeMedia {

namespace {

// Names stay well inside the file system's 255 bytes whatever the request.
constexpr size_t wordsLimit = 100;

// Combining marks count as well as letters and numbers, so an "e" followed by a separate accent
// stays inside its word.
bool wordCharacter(UChar32 c) {
  return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// The longest prefix of `s` within `limit` bytes that ends between
// user-perceived characters, else between code points.
std::string cutBetweenCharacters(const std::string& s, size_t limit) {
  if (s.size() <= limit) return s;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> characters(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Stays 0 if ICU can't supply an iterator or the first character alone is over the limit; the
  // fallback below then takes over.
  size_t best = 0;
  if (U_SUCCESS(status)) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(s);
    characters->setText(text);
    // Code units of UTF-16 counted back to bytes of UTF-8, boundary by boundary.
    size_t bytes = 0;
    int32_t previous = 0;
    for (int32_t b = characters->next(); b != icu::BreakIterator::DONE; b = characters->next()) {
      std::string piece;
      icu::UnicodeString(text, previous, b - previous).toUTF8String(piece);
      // With a limit of 100, a four-byte emoji after 98 bytes would reach 102, so the cut stays at
      // 98.
      if (bytes + piece.size() > limit) break;
      bytes += piece.size();
      previous = b;
    }
    best = bytes;
  }
  // Reading s[limit] is in bounds because shorter strings have already returned. Bytes of the form
  // 10xxxxxx continue a code point, so the cut steps back to a lead byte: in a run of three-byte
  // characters, 100 moves back to 99.
  if (best == 0) {
    best = limit;
    while (best > 0 && (static_cast<unsigned char>(s[best]) & 0xC0) == 0x80) --best;
  }
  return s.substr(0, best);
}

using vips::Unref;

std::string jpeg(VipsImage* image) {
  void* bytes = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(image, &bytes, &length, "Q", 88, nullptr) != 0) {
    vips_error_clear();
    throw KorvessanError("frame_failed", "Couldn\u2019t encode the frame.");
  }
  // The encoder's buffer belongs to GLib, so it is copied out and then released with g_free.
  std::string out(static_cast<const char*>(bytes), length);
  g_free(bytes);
  return out;
}

std::string stillFrame(const std::string& path, int maxDimension) {
  vips::start();
  Unref<VipsImage> thumbnail;
  // Turned upright by its orientation tag, and only ever made smaller.
  if (vips_thumbnail(path.c_str(), &thumbnail.object, maxDimension, "height", maxDimension, "size", VIPS_SIZE_DOWN,
                     nullptr) != 0) {
    vips_error_clear();
    throw KorvessanError("frame_failed", "Couldn\u2019t read that still.");
  }
  return jpeg(thumbnail.object);
}

std::string movieFrame(const std::string& path, double seconds, int maxDimension) {
  std::unique_ptr<MediaInput> input = MediaInput::open(path);
  std::optional<SourceVideoTrack> track = firstVideoTrack(*input);
  input.reset();
  if (!track) throw KorvessanError("media_error", "The movie has no picture.");
  // The time on a 1/600 s clock, as the frame is asked for.
  const double at = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, 1.0e12);
  FrameDecoder decoder(path, track->stream);
  // 1.5 s becomes 900/600. NaN was replaced beforehand because a clamp lets it through, and the
  // upper clamp keeps the product within 64 bits.
  const AVFrame* frame = decoder.frameAt(ExactTime{std::llround(at * 600), 600});
  if (!frame) throw KorvessanError("media_error", "The movie has no frame to show there.");
  LayerImage upright = uprightPicture(frame, track->rotation);

  vips::start();
  Unref<VipsImage> pixels;
  // libvips borrows this memory without copying it, so the upright picture must outlive the images
  // built on it, up to the end of the encoding.
  pixels.object = vips_image_new_from_memory(upright.rgba.data(), upright.rgba.size(), upright.width, upright.height, 4,
                                             VIPS_FORMAT_UCHAR);
  Unref<VipsImage> rgb, fitted;
  if (!pixels.object || vips_extract_band(pixels.object, &rgb.object, 0, "n", 3, nullptr) != 0 ||
      vips_thumbnail_image(rgb.object, &fitted.object, maxDimension, "height", maxDimension, "size", VIPS_SIZE_DOWN,
                           nullptr) != 0) {
    vips_error_clear();
    throw KorvessanError("frame_failed", "Couldn\u2019t encode the frame.");
  }
  return jpeg(fitted.object);
}

}  // namespace

// "Red fox, at dawn in snow" gives red-fox-at-dawn: the separator after the fourth word stores it
// and ends the scan.
std::string fileName(MadeKind kind, std::string_view asked, std::string_view ext) {
  icu::UnicodeString lower = icu::UnicodeString::fromUTF8(text::lowercased(asked));
  std::vector<std::string> words;
  icu::UnicodeString word;
  auto flush = [&] {
    if (word.isEmpty()) return;
    std::string piece;
    word.toUTF8String(piece);
    words.push_back(std::move(piece));
    word.remove();
  };
  for (int32_t i = 0; i < lower.length() && words.size() < 4;) {
    UChar32 c = lower.char32At(i);
    if (wordCharacter(c))
      word.append(c);
    else
      flush();
    i += U16_LENGTH(c);
  }
  // A word that runs to the end of the text has no separator after it and is still pending here.
  if (words.size() < 4) flush();

  std::string joined;
  for (size_t i = 0; i < words.size(); ++i) joined += (i ? "-" : "") + words[i];
  // The cut can land just after a joining hyphen, which is then trimmed.
  joined = cutBetweenCharacters(joined, wordsLimit);
  while (!joined.empty() && joined.back() == '-') joined.pop_back();
  if (joined.empty()) joined = "made";

  std::string tag = text::lowercased(newUpperUUID().substr(0, 4));
  return std::string(enumName(kind)) + "-" + joined + "-" + tag + "." + std::string(ext);
}

std::string dataURL(std::string_view bytes, std::string_view mime) {
  return "data:" + std::string(mime) + ";base64," +
         text::base64Encoded(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::optional<double> duration(const std::filesystem::path& file) {
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(file);
    const int64_t d = input->context()->duration;
    // The container's length is in microseconds, so 2,500,000 gives 2.5 s.
    if (d == AV_NOPTS_VALUE || d < 0) return std::nullopt;
    return static_cast<double>(d) / AV_TIME_BASE;
  } catch (const KorvessanError&) {
    return std::nullopt;
  }
}

std::string frame(const std::string& path, double seconds, bool isImage, int maxDimension) {
  maxDimension = std::max(1, maxDimension);
  return isImage ? stillFrame(path, maxDimension) : movieFrame(path, seconds, maxDimension);
}

}  // namespace korvessan::MadeMedia
