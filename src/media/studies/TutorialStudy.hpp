#pragma once

// Turning a video's web link into a local file with the outside downloader
// yt-dlp, and the child runs that takes; and turning a local video into what
// an agent reads instead of playing it: time-labelled contact sheets, a timed
// transcript and single frames.

#include "core/model/MediaAsset.hpp"
#include "core/model/Transcript.hpp"
#include "media/vision/Vision.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace korvessan::TutorialStudy {

// Downloads the video of an http or https link into `folder` (made when
// missing) and returns its "video.mp4"; yt-dlp writes "video.info.json"
// beside it. Blocks until yt-dlp ends: it has no time limit. Throws
// "bad_link" before touching anything, the downloader's own errors, and
// "download_failed" with yt-dlp's last line.
std::filesystem::path download(const std::string& link, const std::filesystem::path& folder);

// The first executable yt-dlp in ~/.local/bin, /usr/local/bin, then each
// absolute PATH folder; none when there is none.
std::optional<std::filesystem::path> downloader();

struct JavaScriptRuntime {
  std::string name;  // "deno" or "node"
  std::filesystem::path url;
  // deno in ~/.deno/bin or /usr/local/bin, else node in /usr/local/bin,
  // /usr/bin or ~/.volta/bin.
  static std::optional<JavaScriptRuntime> find();
};

struct Run {
  int32_t status = 0;  // the exit status; 128 + the signal for a killed child
  std::string output;  // standard output and errors, interleaved as written
};

// Runs `tool` to its end through the child-process registry, with the
// allowed environment, the proxy settings, and a PATH of `path` (when
// given), /usr/local/bin and ours. Throws only when it can't be started.
Run run(const std::filesystem::path& tool, const std::vector<std::string>& arguments,
        const std::optional<std::string>& path);

// The link with any user name and password left out, for the log.
std::string withoutUserInfo(const std::string& link);

// --- Tutorial preparation ------------------------------------------------------

// The words of the asset's first sound stream: Whisper in English when it is
// installed, else (or when it fails) the on-device engine in "en-US", then
// tightened to the sound. Never throws; possibly empty.
std::vector<TranscriptWord> listen(const MediaAsset& asset, const std::filesystem::path& cacheDirectory);

// Writes into `folder` (made when missing) "transcript.txt" from `words`, and
// the contact sheets "sheet-1.jpg", ... of frames two seconds apart, 24 a
// sheet; returns the written names in that order. Throws the folder's and the
// inspector's errors, "file_error" for the transcript, "write_failed" for a
// sheet, and "cancelled".
std::vector<std::string> prepare(const std::filesystem::path& video, const std::filesystem::path& folder,
                                 const std::filesystem::path& cacheDirectory, const std::vector<TranscriptWord>& words,
                                 std::stop_token stop = {});
// The same without words at hand: a video with sound is listened to first,
// one without gets no transcript.
std::vector<std::string> prepare(const std::filesystem::path& video, const std::filesystem::path& folder,
                                 const std::filesystem::path& cacheDirectory, std::nullopt_t,
                                 std::stop_token stop = {});

// What `frames` does with a time whose picture can't be read.
enum class Unreadable {
  leftOut,  // the other times still come
  fails,    // "frame_unreadable" at the first such time; the files before it stay
};

// One JPEG a readable frame, "frame-%07.2f.jpg" by its time, at most 1280
// pixels on its longer side, into `folder` (made when missing); the paths in
// the order of `times`. Throws the folder's error and "write_failed".
std::vector<std::filesystem::path> frames(const std::filesystem::path& video, const std::vector<double>& times,
                                          const std::filesystem::path& folder,
                                          Unreadable unreadable = Unreadable::leftOut);

struct Grabbed {
  double t = 0;  // the time asked for
  vision::Picture image;
};

// The upright frames at the times, in order, each within 0.1 s of its time
// and fitted in `width` × `width`; a time whose frame can't be read is left
// out, and a video that can't be opened gives none. Never throws.
std::vector<Grabbed> grab(const MediaAsset& video, const std::vector<double>& times, int width);

// The picture as a JPEG at quality 82. Throws "write_failed" ("Can't write <name>.").
void jpeg(const vision::Picture& image, const std::filesystem::path& to);

// Six columns of cells the first frame's size on black, each labelled with
// its time; nothing written for no frames or when it can't be drawn. Throws
// "write_failed".
void sheet(const std::vector<Grabbed>& frames, const std::filesystem::path& to);

// "m:ss.s": unpadded minutes and seconds to a tenth; a time that isn't a
// number, or lies before 0, reads 0:00.0.
std::string clock(double seconds);

// One line a spoken line: "[" + clock(start) + "] " + its words, a line
// ending after ten words or a word ending in "." or "?"; each line ends with
// a line feed, and no words give a single line feed.
std::string lines(const std::vector<TranscriptWord>& words);

}  // namespace korvessan::TutorialStudy
