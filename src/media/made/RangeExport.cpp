// A range of a take written small enough to send to a model, and a movie's
// sound found or left out. Each attempt of the export writes a hidden
// sibling; only the one that fits takes the destination's place, so a failed
// export leaves whatever was there.

#include "core/Ids.hpp"
#include "core/support/PartialFile.hpp"
#include "media/ffmpeg/MediaOutput.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/MadeSource.hpp"
#include "media/made/MadeWriter.hpp"
#include "media/read/ReadStall.hpp"

#include <fmt/format.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

extern "C" {
#include <libavformat/avformat.h>
}

namespace korvessan::MadeProcessing {

namespace fs = std::filesystem;

namespace {

// A bitrate worked out in floating point, refused when it is no number a file could have.
int64_t bits(double value) {
  // The test has to come before the cast: converting a double that int64_t can't hold is
  // undefined, and 9.0e18 sits just under that type's limit of about 9.22e18.
  if (!std::isfinite(value) || value > 9.0e18 || value < 0)
    throw KorvessanError("invalid_range", "That take's frame timing can't be exported.");
  return static_cast<int64_t>(value);
}

// Draws the wanted frames at the given size into one H.264 file at `output`. Timestamps are
// shifted so the first wanted frame lands at 0. On a failure the writer is cancelled and the
// exception passed on; removing the file is left to the caller.
void writeProxy(const Source& source, const std::vector<Frame>& frames, Size size, int64_t bitrate,
                const fs::path& output, std::stop_token stop) {
  Renderer renderer;
  std::shared_ptr<FramePool> drawn = pool(rgba(size));
  std::unique_ptr<PictureReader> reader = source.pictureReader(frames, PixelFormat::rgba64);
  // Used as a set of timescale ticks. The sample times below go through the same conversion, so
  // matching is on whole numbers rather than on fractions.
  std::map<int64_t, bool> wanted;
  for (const Frame& f : frames) wanted[toTimescale(f.time, source.timeBase, source.timescale)] = true;
  const int64_t first = toTimescale(frames.front().time, source.timeBase, source.timescale);
  std::unique_ptr<Writer> writer;
  try {
    while (std::optional<Sample> sample = reader->next()) {
      if (stop.stop_requested()) throw cancelled();
      if (!sample->picture) continue;
      const int64_t index = toTimescale(sample->time, source.timeBase, source.timescale);
      if (!wanted.count(index)) continue;
      // The writer waits for the first wanted picture because its colour settings are taken from
      // that picture. A range that yields no picture therefore never starts one, and ends in
      // empty_range below.
      if (!writer) {
        Writer::Settings settings;
        settings.path = output;
        settings.container = Writer::Container::mpeg4;
        settings.codec = Writer::Codec::h264High;
        settings.size = size;
        settings.bitrate = bitrate;
        settings.fps = 1.0 / source.frameDuration.seconds();
        settings.colors = Colors::of(sample->picture);
        settings.timescale = source.timescale;
        writer = std::make_unique<Writer>(settings);
        writer->start();
      }
      Picture picture = buffer(*drawn);
      renderer.draw(sample->picture, source.orientation, picture);
      picture.copyTagsFrom(sample->picture);
      writer->append(writer->converted(picture), index - first);
    }
    // Comes before the empty test, so that an error raised here is reported rather than being
    // mistaken for an empty range.
    reader->check();
    if (!writer) throw KorvessanError("empty_range", "There are no frames in that range.");
    const Frame& last = frames.back();
    // The end is where the last frame stops being shown, not where it starts; otherwise that
    // frame's duration would be lost.
    writer->finish(toTimescale(last.time + last.duration, source.timeBase, source.timescale) - first);
  } catch (...) {
    if (writer) writer->cancel();
    throw;
  }
}

}  // namespace

// Decimal units with one decimal place from 1000 bytes up: 1 gives "1 byte", 999 gives "999
// bytes", 2500000 is divided twice and gives "2.5 MB".
std::string formatFileSize(int64_t bytes) {
  if (bytes < 1000) return fmt::format("{} {}", bytes, bytes == 1 ? "byte" : "bytes");
  static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000.0;
  size_t unit = 0;
  while (value >= 1000.0 && unit + 1 < std::size(units)) {
    value /= 1000.0;
    ++unit;
  }
  return fmt::format("{:.1f} {}", value, units[unit]);
}

// The smallest of three rates: 0.15 bits per pixel per frame, 85% of what the byte limit allows
// over the span, and 12 million. At 30 fps, 1280x720, 10 seconds and 5000000 bytes, the first is
// about 4.1 million and the second about 3.4 million, so the second wins. Spans under 0.1 s count
// as 0.1 s, which keeps the division away from zero.
int64_t firstExportBitrate(double fps, Size size, double span, int64_t maxBytes) {
  const int64_t estimate = bits(fps * size.width * size.height * 0.15);
  const int64_t budget = bits(static_cast<double>(maxBytes) * 8 * 0.85 / std::max(span, 0.1));
  return std::min({estimate, budget, int64_t{12000000}});
}

void exportRange(const fs::path& path, double start, double end, int64_t maxDimension, int64_t maxBytes,
                 const fs::path& output, std::stop_token stop) {
  if (!std::isfinite(start) || !std::isfinite(end) || !(start < end))
    throw KorvessanError("invalid_range", "The range has to end after it starts.");
  if (maxDimension < 16 || maxBytes < 1)
    throw KorvessanError("invalid_size", "The size limits are too small to send anything.");
  const Source source = Source::open(path);
  const std::vector<Frame> frames = source.frames(start, end);
  const double span = source.seconds(frames.back().time + frames.back().duration - frames.front().time);
  const double fps = 1.0 / source.frameDuration.seconds();
  // Starts no larger than the source's longer side, so a generous `maxDimension` doesn't ask for
  // an enlarged picture.
  int64_t side = std::min<int64_t>(maxDimension, std::max(source.natural.width, source.natural.height));
  const Size displayed = source.displayed();
  auto square = [](int64_t s) { return Size{static_cast<int>(s), static_cast<int>(s)}; };
  Size size = fit(displayed, square(side));
  int64_t bitrate = firstExportBitrate(fps, size, span, maxBytes);
  // The temporary file goes into the destination's own folder, since rename can't cross file
  // systems. A bare file name has an empty parent, which stands for the current folder.
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  for (int attempt = 1; attempt <= 6; ++attempt) {
    if (stop.stop_requested()) throw cancelled();
    const fs::path temp = folder / ("." + newUpperUUID() + ".mp4");
    // Removed unless moved into place, also when the process ends under it.
    PartialFile partial(temp);
    writeProxy(source, frames, size, std::max<int64_t>(bitrate, 20000), temp, stop);
    struct stat st {};
    // A file that can't be measured counts as too big, so it is never moved into place.
    const int64_t written =
        ::stat(temp.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : std::numeric_limits<int64_t>::max();
    if (written <= maxBytes) {
      if (::rename(temp.c_str(), output.c_str()) != 0) {
        int err = errno;
        throw KorvessanError("file_error", fmt::format("Couldn't move the range into place: {}.", std::strerror(err)));
      }
      partial.keep();
      return;
    }
    // Scales the rate by how far the file overshot, with 15% to spare: 4000000 bits that wrote 10
    // MB against a 5 MB limit become about 1700000.
    bitrate = bits(static_cast<double>(bitrate) * static_cast<double>(maxBytes) / static_cast<double>(written) * 0.85);
    // Under 0.03 bits per pixel per frame the picture shrinks as well, its side going 1000, 700,
    // 490 and so on down to 16. At 30 fps and 1280x720 that point is about 829000 bits per second.
    if (fps * size.width * size.height * 0.03 > static_cast<double>(bitrate)) {
      side = std::max<int64_t>(side * 7 / 10, 16);
      size = fit(displayed, square(side));
    }
  }
  throw KorvessanError("range_too_large", fmt::format("That range won't fit in {}, even small. Try a shorter range.",
                                                      formatFileSize(maxBytes)));
}

// Looks at stream types without decoding. A file that fails to open with a KorvessanError answers
// false, the same as a silent movie.
bool hasSound(const fs::path& path) {
  try {
    std::unique_ptr<MediaInput> input = MediaInput::open(path);
    AVFormatContext* context = input->context();
    for (unsigned i = 0; i < context->nb_streams; ++i)
      if (context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) return true;
  } catch (const KorvessanError&) {
  }
  return false;
}

// Copies the picture packets as they are, without decoding or encoding them again, into a new mp4.
void withoutSound(const fs::path& input, const fs::path& output) {
  const std::string name = input.filename().string();
  const KorvessanError noPicture("no_picture", fmt::format("{} has no picture to keep.", name));
  const KorvessanError exists("destination_exists",
                              "Choose a new output path; Korvessan does not overwrite existing media.");
  struct stat st {};
  // lstat doesn't follow links, so even a dangling symbolic link at the destination counts as
  // taken.
  if (::lstat(output.c_str(), &st) == 0) throw exists;
  std::shared_ptr<MediaReader> reader = MediaReader::open(input);
  // Declared after `reader`, so it is destroyed first, while the reference still holds. It cancels
  // the reader on every way out, exceptions included.
  struct Stop {
    std::shared_ptr<MediaReader>& reader;
    ~Stop() { ReadStall::cancel(reader); }
  } stopReading{reader};
  AVFormatContext* in = reader->input()->context();
  std::vector<int> pictures;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* s = in->streams[i];
    // FFmpeg presents cover art as a video stream marked as an attached picture. A song with a
    // cover therefore has no picture to keep.
    const bool picture =
        s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC);
    if (picture) pictures.push_back(static_cast<int>(i));
    in->streams[i]->discard = picture ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
  if (pictures.empty()) throw noPicture;
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  const fs::path temp = folder / ("." + newUpperUUID() + ".mp4");
  PartialFile partial(temp);
  {
    // The inner scope destroys the output object before the file is moved.
    MediaOutput copy(temp, "mp4");
    // Maps input stream numbers to output streams, as the two can differ: with sound at 0 and
    // picture at 1, input 1 becomes the first output stream.
    std::map<int, AVStream*> outs;
    for (int index : pictures) outs[index] = copy.addCopyOf(in->streams[index]);
    copy.begin(false);
    while (PacketPtr packet = ReadStall::nextWaiting(reader)) {
      auto it = outs.find(packet->stream_index);
      if (it == outs.end()) continue;
      copy.write(packet.get(), in->streams[packet->stream_index]->time_base, it->second);
    }
    // The packet loop ends on a failure as well as at the end of the file, so both checks come
    // before finish() completes the copy.
    ReadStall::check(reader, [&] { return name; });
    if (reader->status() != MediaReader::Status::completed && reader->error()) throw *reader->error();
    copy.finish();
  }
  // Whatever appeared at the destination meanwhile stays: the move never replaces.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, output.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) throw exists;
    throw KorvessanError("file_error", fmt::format("Couldn't move the copy into place: {}.", std::strerror(errno)));
  }
  partial.keep();
}

}  // namespace korvessan::MadeProcessing
