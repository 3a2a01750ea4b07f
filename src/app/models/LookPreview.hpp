#pragma once

// Looks drawn on frames of the film for the look sheet: the look being edited
// on the main picture and the stills, the main picture without a look, and
// every offered look on a small copy of the frame at the playhead. The
// drawing is done by one render worker of the application's own, started on
// first use and shared by every caller (they take turns on it); a worker that
// cannot start draws nothing, says why in the log and through problem(), and
// the sheet shows its placeholders under that line. Every
// picture is 8-bit RGBA in Rec. 709. Safe from any thread.

#include "core/assets/Looks.hpp"

#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvessan {

class RenderWorker;

// One picture of the cut and its frame number there (for filters that move).
struct LookFrame {
  QImage image;
  int64_t frameIndex = 0;
};

namespace LookPreview {

inline constexpr int stillWidth = 276;
inline constexpr int tileWidth = 208;

struct Draft {
  QImage picture;  // null: none drawn
  QImage plain;
  std::map<std::string, QImage> stills;
};

Draft draft(const LookFrame& main, const std::vector<std::pair<std::string, LookFrame>>& stills,
            const LookSettings& look, bool plain);
// "none" holds the frame without a look; a later duplicate id replaces an
// earlier one.
std::map<std::string, QImage> tiles(const LookFrame& frame,
                                    const std::vector<std::pair<std::string, LookSettings>>& looks);

// A frame file read into memory as the sheet's pictures are held; null when
// it can't be read.
QImage image(const std::filesystem::path& file);

// ITU-R BT.709: the sRGB primaries with the Rec. 709 transfer curve.
const QColorSpace& bt709();

// The shared worker, started when first asked for; none when it can't start
// (and, when there is no GL at all, it is not tried again).
RenderWorker* worker();

// Why the last picture asked for couldn't be drawn, as the sheet says it;
// none once one is drawn again. Each new failure is logged once.
std::optional<std::string> problem();
// A picture for the sheet that couldn't be had (a frame of the cut not
// grabbed), told as problem() tells its own.
void couldntDraw(const std::string& why);

}  // namespace LookPreview
}  // namespace korvessan
