#pragma once

// Single pictures out of a movie: the first frame as an upright RGB picture
// for thumbnails, and whether a frame at an exact time can be decoded after a
// seek, the way playback reaches it.

#include "media/ffmpeg/MediaInput.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <cstdint>
#include <optional>

namespace korvessan {

// The first picture of the first video stream, turned upright and scaled
// down (never up) to fit within maxWidth by maxHeight. None when no picture
// can be decoded.
std::optional<PixelImage> firstPicture(MediaInput& input, int maxWidth, int maxHeight);

// The picture `seconds` into the first video stream, for posters and scrub
// frames: decoding starts at the key frame before and the first frame shown
// at or after seconds - tolerance is taken, provided it is no later than
// seconds + tolerance. Upright and scaled down (never up) into maxWidth by
// maxHeight. None when the time lies outside the picture or nothing decodes.
std::optional<PixelImage> pictureAt(MediaInput& input, double seconds, int maxWidth, int maxHeight, double tolerance);

// Whether seeking `stream` to `pts` (its own time base) and decoding gives a
// frame at exactly that time. Reads at most `packetLimit` packets.
bool decodesAt(MediaInput& input, int stream, int64_t pts, int packetLimit = 600);

// The stream's quarter-turn rotation for upright display: 0, 90, 180 or 270
// degrees clockwise.
int uprightRotation(const AVStream* stream);

}  // namespace korvessan
