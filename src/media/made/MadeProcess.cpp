// Finishing a made shot in one pass over its picture: the frames of the range
// listed without decoding, only those decoded, each drawn, sharpened or
// joined by in-between frames as asked, and the result written to a hidden
// sibling that replaces the output in one step once the pass has succeeded.

#include "core/Ids.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/made/Interpolation.hpp"
#include "media/made/MadeProcessing.hpp"
#include "media/made/MadeSource.hpp"
#include "media/made/MadeWriter.hpp"

#include <fmt/format.h>

#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_set>

namespace korvessan::MadeProcessing {

namespace fs = std::filesystem;

// Plans and runs the finishing pass, and holds its bitrate and size rules. The pass lists the
// frames, settles the output size, time scale and sound span, then takes each wanted picture
// through drawing and interpolation to the writer. One picture is held back throughout, so the
// last can be dropped once the reader runs out. Frame positions are source times in ticks of the
// source's time scale multiplied by the slow-motion factor; writing multiplies them by that factor
// again, which stretches the shot. The writer is made at the first wanted picture, whose colour
// tags it needs.
KorvessanError cancelled() {
  return KorvessanError("cancelled", "The processing was cancelled.");
}

// Scales from 90 Mbit/s for 3840 × 2160 at 30 fps, by area and, within limits, by frame rate. 1920
// × 1080 at 24 fps gives 22.5 × 0.8 = 18 Mbit/s; 60 fps counts as 4/3, not 2. Small frames still
// get 8 Mbit/s, and the upper cap comes before the cast so that it can't overflow.
int64_t finishingBitrate(Size size, double fps) {
  double base = static_cast<double>(size.width) * size.height * 90000000.0 / 8294400.0;
  double rate = std::clamp(fps / 30.0, 0.75, 4.0 / 3.0);
  double bits = base * rate;
  if (!std::isfinite(bits) || bits > 9.0e18) bits = 9.0e18;
  return std::max<int64_t>(8000000, static_cast<int64_t>(bits));
}

// A size with both sides at least 1 qualifies. 1080 × 1920 gives 1920 × 1080 with the flag true; a
// square gives false.
std::optional<std::pair<Size, bool>> superResolution(int width, int height) {
  if (width < 1 || height < 1) return std::nullopt;
  // Offered landscape first, turned a quarter when the frame is portrait.
  return std::make_pair(Size{std::max(width, height), std::min(width, height)}, width < height);
}

Sharpening sharpeningStatus(int width, int height) {
  return Sharpening{superResolution(width, height) ? SharpeningState::ready : SharpeningState::unsupported, 0};
}

// Nothing has to be loaded, so a supported size reports completion at once.
void prepareSharpening(int width, int height, const Progress& progress) {
  if (!superResolution(width, height))
    throw KorvessanError("sharpening_unsupported",
                         fmt::format("This computer can't sharpen footage at {} × {}.", width, height));
  if (progress) progress(1.0);
}

namespace {

// A picture with its place on the source's timeline and its length in output ticks. The copy kept
// to start the next pair has duration 0, as that copy is not written.
struct Held {
  Picture picture;
  int64_t index = 0;
  int64_t duration = 0;
};

}  // namespace

Result process(const fs::path& input, const Steps& steps, const fs::path& output, const Progress& progress,
               std::stop_token stop) {
  if (steps.slowMotion && (*steps.slowMotion < 2 || *steps.slowMotion > 4))
    throw KorvessanError("invalid_slow_motion", "Slow motion is 2, 3 or 4 times slower.");
  if (steps.sharpenTo && (steps.sharpenTo->width < 2 || steps.sharpenTo->height < 2))
    throw KorvessanError("invalid_size", "The size to sharpen to is too small.");
  const Source source = Source::open(input);
  if (!std::isfinite(source.duration) || source.duration < 0)
    throw KorvessanError("empty_range", "There are no frames to write in that range.");
  const auto range = steps.range.value_or(std::make_pair(0.0, source.duration));
  const std::vector<Frame> frames = source.frames(range.first, range.second);
  const int64_t n = static_cast<int64_t>(frames.size());
  const int k = steps.slowMotion.value_or(1);
  // Each gap between neighbours gains k - 1 pictures: 5 frames slowed twice make 2 × 4 + 1 = 9, or
  // 8 with the first dropped.
  const int64_t planned = k * (n - 1) + 1 - (steps.dropFirstFrame ? 1 : 0) - (steps.dropLastFrame ? 1 : 0);
  if (planned < 1) throw KorvessanError("empty_range", "Dropping the join frame leaves nothing of this shot.");

  const Size displayed = source.displayed();
  const bool sharpen = steps.sharpenTo.has_value();
  // Without sharpening the frames keep their stored size and the display matrix turns them on
  // playback; sharpening draws them upright, so the size then comes from the displayed shape.
  Size out = source.natural;
  bool scaler = false;
  if (sharpen) {
    const Size box = *steps.sharpenTo;
    const double s =
        std::min(static_cast<double>(box.height) / displayed.height, static_cast<double>(box.width) / displayed.width);
    out = Size{static_cast<int>(even(s * displayed.width, box.width)),
               static_cast<int>(even(s * displayed.height, box.height))};
    // The unsharp mask is for enlarged pictures; one that shrinks or keeps its size is just
    // redrawn.
    if (displayed.width < out.width || displayed.height < out.height)
      scaler = superResolution(source.natural.width, source.natural.height).has_value();
  }
  std::unique_ptr<Interpolation> interpolation;
  if (k >= 2) interpolation = std::make_unique<Interpolation>(out, k);
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<FramePool> drawn;
  if (sharpen || k >= 2) renderer = std::make_unique<Renderer>();
  if (sharpen) drawn = pool(rgba(out));
  // Multiplied in 64 bits, so a product too large for the 32-bit time scale is caught before it is
  // narrowed.
  if (static_cast<int64_t>(source.timescale) * k > INT32_MAX)
    throw KorvessanError("invalid_timescale", "This shot's time scale is too fine to slow down.");
  const int32_t timescale = source.timescale * k;
  std::unordered_set<int64_t> wanted;
  // Converted just as the decoded samples' times are below, so both sides round alike and match
  // exactly.
  for (const Frame& f : frames) wanted.insert(toTimescale(f.time, source.timeBase, timescale));

  std::optional<std::pair<double, double>> sound;
  // Slowed shots get no sound. Otherwise the span runs from the start of the first kept frame to
  // the end of the last, so dropped frames take their sound with them.
  if (steps.keepSound && k == 1) {
    const size_t first = steps.dropFirstFrame ? 1 : 0;
    const size_t last = frames.size() - (steps.dropLastFrame ? 1 : 0);
    if (first < last)
      sound = std::make_pair(source.seconds(frames[first].time),
                             source.seconds(frames[last - 1].time + frames[last - 1].duration));
  }
  // Drawing and interpolation need 16-bit RGBA; an untouched picture is read in the encoder's own
  // layout and skips the conversion.
  std::unique_ptr<PictureReader> reader =
      source.pictureReader(frames, sharpen || k >= 2 ? PixelFormat::rgba64 : PixelFormat::yuv420p10);
  const fs::path folder = output.parent_path().empty() ? fs::path(".") : output.parent_path();
  // Placed in the output's own folder so that the final rename stays on one file system.
  const fs::path temp = folder / ("." + newUpperUUID() + ".mov");
  KorvessanPaths::makeFolder(folder);
  PartialFile partial(temp);

  const int64_t frameTicks = toTimescale(source.frameDuration.num, Rational{1, source.frameDuration.den}, timescale);
  std::unique_ptr<Writer> writer;
  try {
    bool skipFirst = steps.dropFirstFrame;
    std::optional<Held> held;
    std::optional<Held> previous;
    std::optional<int64_t> base;
    int64_t written = 0, end = 0;
    auto write = [&](Held& frame) {
      // The first picture written becomes time 0, so dropping the first frame leaves no gap at the
      // start.
      if (!base) base = frame.index;
      const int64_t time = (frame.index - *base) * k;
      if (sharpen || k >= 2)
        writer->append(writer->converted(frame.picture), time);
      else
        writer->append(frame.picture, time);
      ++written;
      end = time + frame.duration;
      if (progress) progress(std::min(1.0, static_cast<double>(written) / static_cast<double>(planned)));
    };
    // Writes the previously held picture and holds the new one, keeping the writer one picture
    // behind. The first call is swallowed when the first frame is to be dropped.
    auto offer = [&](Held frame) {
      if (skipFirst) {
        skipFirst = false;
        return;
      }
      if (held) write(*held);
      held = std::move(frame);
    };
    while (std::optional<Sample> sample = reader->next()) {
      if (stop.stop_requested()) throw cancelled();
      if (!sample->picture) continue;
      const int64_t index = toTimescale(sample->time, source.timeBase, timescale);
      if (!wanted.count(index)) continue;
      if (!writer) {
        Writer::Settings settings;
        settings.path = temp;
        settings.container = Writer::Container::quickTime;
        settings.codec = Writer::Codec::hevcMain10;
        settings.size = out;
        settings.fps = 1.0 / source.frameDuration.seconds();
        settings.bitrate = finishingBitrate(out, settings.fps);
        settings.colors = Colors::of(sample->picture);
        if (!sharpen) settings.displayMatrix = source.matrix;
        settings.timescale = timescale;
        writer = std::make_unique<Writer>(settings);
        // Sound streams are added before the writer starts.
        if (sound)
          for (int stream : source.audio) writer->addSound(source, stream, sound->first, sound->second);
        writer->start();
      }
      Picture picture;
      if (sharpen) {
        picture = buffer(*drawn);
        renderer->draw(sample->picture, source.orientation, picture);
        // The renderer doesn't tag what it draws, so the source's colours are carried over here.
        picture.copyTagsFrom(sample->picture);
        if (scaler) unsharpMask(picture);
      } else {
        picture = std::move(sample->picture);
      }
      const int64_t duration =
          sample->duration > 0 ? toTimescale(sample->duration, source.timeBase, timescale) : frameTicks;
      // In-between pictures are offered before the later picture of their pair, keeping times in
      // order. Slowed twice, indices 0 and 40 give a step of 20: the new picture sits at 20, is
      // written at 40 and lasts 40 ticks, and the next is written at 80.
      if (interpolation && previous) {
        std::vector<Picture> between = interpolation->frames(previous->picture, picture);
        const int64_t step = (index - previous->index) / k;
        for (size_t i = 0; i < between.size(); ++i) {
          between[i].copyTagsFrom(picture);
          offer(Held{std::move(between[i]), previous->index + static_cast<int64_t>(i + 1) * step, step * k});
        }
      }
      if (interpolation) {
        // The frame is written and also starts the next pair: both hold the same pixels.
        Picture shared = picture.share();
        offer(Held{std::move(picture), index, duration});
        previous = Held{std::move(shared), index, 0};
      } else {
        offer(Held{std::move(picture), index, duration});
      }
    }
    // Comes before the last write and the rename, so an error thrown here leaves the existing
    // output untouched.
    reader->check();
    if (held && !steps.dropLastFrame) write(*held);
    // Also guards the next line: when nothing was written, there may be no writer to finish.
    if (written == 0) throw KorvessanError("empty_range", "There are no frames to write in that range.");
    writer->finish(end);
    // The new movie takes the output's place in one step; replacing is meant here.
    if (::rename(temp.c_str(), output.c_str()) != 0) {
      // Saved first, because closing the writer and removing the file can change errno. Resetting
      // the writer also leaves the handler below nothing to cancel.
      int err = errno;
      writer.reset();
      std::error_code ignored;
      fs::remove(temp, ignored);
      throw KorvessanError("file_error", fmt::format("Couldn't move the shot into place: {}.", std::strerror(err)));
    }
    partial.keep();
    if (progress) progress(1.0);
    Result result;
    // An unsharpened shot reports its size as shown, which can have its sides swapped from the
    // stored frames.
    result.width = sharpen ? out.width : displayed.width;
    result.height = sharpen ? out.height : displayed.height;
    result.frames = written;
    result.duration = static_cast<double>(end) / timescale;
    result.sharpened = scaler;
    if (scaler) result.sharpenedFrom = displayed;
    return result;
  } catch (...) {
    if (writer) writer->cancel();
    throw;
  }
}

}  // namespace korvessan::MadeProcessing
