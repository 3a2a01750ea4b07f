#pragma once

// Some footage marks key frames as places to start decoding although frames
// that follow them in decode order are shown before them (open groups of
// pictures with leading frames): seeking to such a leading frame gives no
// picture. A seekable copy is the same movie, packet for packet, with those
// key frames no longer marked as key frames.

#include <filesystem>
#include <stop_token>

namespace korvessan::SeekableCopy {

// Whether the first video stream has a key frame with a leading frame that
// our decoder cannot reach by an exact seek while it reaches the key frame.
// Never throws: any failure reads as false.
bool isNeeded(const std::filesystem::path& url);

// Copies the file's picture and sound streams unchanged into a QuickTime
// movie in `folder`, named after the source (SDRCopy::place), keeping track
// ids; every key frame except a stream's first that is followed in decode
// order by an earlier-shown frame loses its key flag. Nothing is left behind
// on failure. Throws "seekable_copy_failed", "media_stalled", "cancelled",
// or the media library's or file system's error.
std::filesystem::path make(const std::filesystem::path& source, const std::filesystem::path& folder,
                           std::stop_token stop = {});

// Decode-order packets of the first video stream examined by isNeeded.
inline constexpr int examinedPackets = 3000;

}  // namespace korvessan::SeekableCopy
