#pragma once

// The program works in SDR. HDR footage (PQ or HLG) brought into a film is
// converted into an SDR copy, tone-mapped to BT.709 and written as HEVC in a
// QuickTime movie beside the film's other copies; the source stays as it is.

#include <filesystem>
#include <stop_token>

namespace korvessan::SDRCopy {

// Whether the file's first video stream has a PQ or HLG transfer. Never throws.
bool isHDR(const std::filesystem::path& url);

// Makes the copy in `folder` (created when missing) and returns its path. The
// copy is written under a hidden temporary name and moved into place only
// when whole; a failure or a cancelled `stop` leaves nothing behind.
// Throws "sdr_copy_failed" when the source has no picture this can convert,
// "cancelled", "media_stalled", or the media library's or file system's error.
std::filesystem::path make(const std::filesystem::path& source, const std::filesystem::path& folder,
                           std::stop_token stop = {});

// Moves a finished file into `folder` as "<source name>.mov", or with " 2",
// " 3" … before the extension when that name is taken; never over an
// existing file. Throws "file_error" when the move fails.
std::filesystem::path place(const std::filesystem::path& file, const std::filesystem::path& as,
                            const std::filesystem::path& folder);

}  // namespace korvessan::SDRCopy
