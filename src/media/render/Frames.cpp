// Single pictures of a compiled cut, drawn by a render worker and written as
// PNG files.

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/PlainTime.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/render/FrameStuck.hpp"
#include "media/render/RenderWorker.hpp"
#include "media/render/SequenceRenderer.hpp"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>

namespace korvessan::SequenceRenderer {

namespace fs = std::filesystem;

// Draws one picture of a compiled cut on a render worker, writes it as a PNG and answers with its
// path, pixel size, edit revision and both the requested and the drawn time. Bad arguments are
// refused before the worker is asked. A worker's "frame_stuck" is replaced by the fuller sentence
// built here, which names the place in the cut. The picture reaches its destination only by a
// rename.
KorvessanError frameStuck(const MediaTime& time, double limit) {
  double seconds = time.seconds();
  auto whole = static_cast<long long>(std::trunc(limit));
  KorvessanLog::error(fmt::format("The frame at {:.2f} s didn’t render in {} s and was stopped", seconds, whole),
                      "render");
  return KorvessanError(
      "frame_stuck",
      fmt::format("The frame at {} didn’t finish rendering in {} seconds and was stopped. Something on it never "
                  "finishes: look at the effects, graphics and made shots there (a shader that never returns, a "
                  "graphic that never draws), fix or take out the one you added last, and watch it again.",
                  PlainTime::text(seconds), whole));
}

JSONValue frame(RenderWorker& worker, const CompiledSequence& compiled, const MediaTime& time, const fs::path& url,
                int64_t maxDimension) {
  // The timescale is tested first, so seconds() isn't asked of a time whose timescale is zero or
  // negative. The end is exclusive: a 10-second cut takes 0 but not 10, and an empty cut refuses
  // every time.
  bool inside = time.timescale >= 1 && std::isfinite(time.seconds()) && !(time < MediaTime::zero) &&
                time < compiled.sequence().duration();
  if (!inside) throw KorvessanError("invalid_time", "Frame time must fall inside the cut.");
  if (maxDimension < 1) throw KorvessanError("bad_argument", "maxDimension must be at least 1.");

  double limit = frameLimit();
  RenderWorker::Frame drawn;
  try {
    drawn = worker.frame(compiled, time, maxDimension, limit);
  } catch (const KorvessanError& e) {
    // Only this code is reworded; any other error goes on unchanged.
    if (e.code() == "frame_stuck") throw frameStuck(time, frameLimit());
    throw;
  }

  if (url.has_parent_path()) KorvessanPaths::makeFolder(url.parent_path());
  // Written beside the destination and moved over it, so a failure leaves no partial file.
  fs::path temp = url.parent_path() / ("." + url.filename().string() + "." + newID("part").substr(5));
  PartialFile partial(temp);
  try {
    MediaInspector::writePNG(drawn.picture, temp);
    fs::rename(temp, url);
  } catch (...) {
    // A cache folder taken away while the frame was drawn is said as such.
    KorvessanPaths::checkStillUsable(url.parent_path());
    // Reached only when the folder check didn't throw: the write's or rename's own error then goes
    // on.
    throw;
  }
  // Comes after the rename, so every earlier exit leaves the temporary name in the guard's charge.
  partial.keep();

  JSONValue answer = JSONValue::object();
  answer["path"] = url.string();
  answer["mimeType"] = "image/png";
  answer["width"] = drawn.picture.width;
  answer["height"] = drawn.picture.height;
  answer["editRevision"] = compiled.revision();
  toJSON(answer["requestedTime"], time);
  toJSON(answer["actualTime"], drawn.drawn);
  return answer;
}

}  // namespace korvessan::SequenceRenderer
