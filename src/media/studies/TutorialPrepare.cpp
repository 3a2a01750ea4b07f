/*
 * Makes a folder of readable material from a local video: a timed transcript, labelled contact
 * sheets and single frames. Both prepare overloads lead to one routine, which gets the words,
 * writes the transcript, then grabs, draws and saves one group of frames after another. Speech
 * engines and single moments that fail are passed over, whereas a folder or file that can't be
 * written ends the work with an error. Nothing is kept between calls; the video, folders and words
 * are handed from step to step.
 */
#include "core/KorvessanError.hpp"
#include "core/assets/Files.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "media/checks/TakeFrames.hpp"
#include "media/index/ContactSheet.hpp"
#include "media/index/SourceFrames.hpp"
#include "media/inspect/MediaInspector.hpp"
#include "media/sound/WordEdges.hpp"
#include "media/speech/LocalTranscriber.hpp"
#include "media/speech/WhisperTranscriber.hpp"
#include "media/studies/TutorialStudy.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvessan::TutorialStudy {

namespace fs = std::filesystem;

namespace {

// With the six columns used by sheet, a full sheet has four rows.
constexpr int kSheetFrames = 24;
constexpr int kSheetWidth = 320;
constexpr int kFrameWidth = 1280;
constexpr double kEvery = 2;
// How far, in seconds, the frame found may lie from the time asked for.
constexpr double kTolerance = 0.1;

void makeFolder(const fs::path& folder) {
  std::error_code error;
  KorvessanPaths::makeFolder(folder, error);
  if (error)
    throw KorvessanError("file_error", "Couldn't make the folder " + folder.string() + ": " + error.message() + ".");
}

// 0, 2, 4 ... below the end, which stops short of the last tenth so the
// last frame asked for is one the video shows.
std::vector<double> sheetTimes(const MediaTime& duration) {
  const double seconds = duration.seconds();
  // A length of 10 s gives an end of 9.9 and the times 0, 2, 4, 6 and 8. A very short or
  // non-finite length gives an end of 0.1, so the list still holds time 0 and is not empty.
  const double end = std::isfinite(seconds) ? std::max(seconds - 0.1, 0.1) : 0.1;
  std::vector<double> times;
  for (int64_t i = 0; kEvery * static_cast<double>(i) < end; ++i) times.push_back(kEvery * static_cast<double>(i));
  return times;
}

std::vector<std::string> prepared(const fs::path& video, const fs::path& folder, const fs::path& cacheDirectory,
                                  const std::vector<TranscriptWord>* given, std::stop_token stop) {
  makeFolder(folder);
  const MediaAsset asset = MediaInspector::inspect(video, cacheDirectory / "Thumbnails");
  std::vector<std::string> names;
  std::optional<std::vector<TranscriptWord>> words;
  // A given list counts even when it is empty: the transcript is then written with a lone line
  // feed. Only a null pointer leads to listening, and a silent video then leaves words unset, so
  // no transcript is written.
  if (given)
    words = *given;
  else if (!asset.audio.empty())
    words = listen(asset, cacheDirectory);
  if (words) {
    AssetFiles::writeAtomically(folder / "transcript.txt", lines(*words));
    names.push_back("transcript.txt");
  }
  const std::vector<double> times = sheetTimes(asset.duration);
  int number = 0;
  for (size_t from = 0; from < times.size(); from += kSheetFrames) {
    // Looked at once before each sheet, so a stop takes effect between sheets and the files
    // already written stay.
    if (stop.stop_requested()) throw KorvessanError("cancelled", "Preparing the tutorial was cancelled.");
    // The last group may be shorter: 50 times make groups of 24, 24 and 2.
    const std::vector<double> group(
        times.begin() + static_cast<std::ptrdiff_t>(from),
        times.begin() + static_cast<std::ptrdiff_t>(std::min(times.size(), from + kSheetFrames)));
    const std::vector<Grabbed> grabbed = grab(asset, group, kSheetWidth);
    // Skipped before the number goes up, so a group without a readable frame leaves no gap in the
    // sheet names.
    if (grabbed.empty()) continue;
    const std::string name = "sheet-" + std::to_string(++number) + ".jpg";
    sheet(grabbed, folder / name);
    names.push_back(name);
  }
  return names;
}

}  // namespace

std::vector<TranscriptWord> listen(const MediaAsset& asset, const fs::path& cacheDirectory) {
  if (asset.audio.empty()) return {};
  const int32_t track = asset.audio.front().id;
  // Stays empty both when Whisper isn't installed and when it throws, so one test below covers
  // either case.
  std::optional<SourceTranscript> heard;
  try {
    if (WhisperTranscriber::executable())
      heard = WhisperTranscriber::transcribe(asset, track, "en", SharedSettings::whisperModel(), cacheDirectory);
  } catch (...) {
    // The on-device engine hears it instead.
  }
  if (!heard) {
    try {
      heard = LocalTranscriber::transcribe(asset, track, "en-US", cacheDirectory);
    } catch (...) {
      return {};
    }
  }
  // Tightening only refines the times. If it fails, the words as first heard are still returned.
  try {
    return WordEdges::tighten(*heard, asset, cacheDirectory, {}).words;
  } catch (...) {
    return heard->words;
  }
}

std::vector<std::string> prepare(const fs::path& video, const fs::path& folder, const fs::path& cacheDirectory,
                                 const std::vector<TranscriptWord>& words, std::stop_token stop) {
  return prepared(video, folder, cacheDirectory, &words, std::move(stop));
}

std::vector<std::string> prepare(const fs::path& video, const fs::path& folder, const fs::path& cacheDirectory,
                                 std::nullopt_t, std::stop_token stop) {
  return prepared(video, folder, cacheDirectory, nullptr, std::move(stop));
}

std::vector<fs::path> frames(const fs::path& video, const std::vector<double>& times, const fs::path& folder,
                             Unreadable unreadable) {
  makeFolder(folder);
  const bool fails = unreadable == Unreadable::fails;
  // Builds the error without throwing it, so the opening step and the loop below can report the
  // same message.
  auto refused = [&](double t) {
    return KorvessanError("frame_unreadable",
                          fmt::format("Couldn’t read the frame at {} s of {}.", t, video.filename().string()));
  };
  std::optional<TakeFrames> reader;
  try {
    reader.emplace(MediaInspector::inspect(video, std::nullopt));
  } catch (...) {
    // A file with no readable picture has no readable frame.
    if (fails && !times.empty()) throw refused(times.front());
    return {};
  }
  std::vector<fs::path> written;
  for (double t : times) {
    std::optional<vision::Picture> picture;
    // An exception and an empty result both leave picture unset, so the check below treats them
    // alike.
    try {
      picture = reader->at(t, kTolerance, kFrameWidth, kFrameWidth);
    } catch (...) {
    }
    if (!picture) {
      if (fails) throw refused(t);
      continue;
    }
    // Zeros fill the number to seven characters, so 12.5 s becomes "frame-0012.50.jpg" and names
    // sort by time below 10000 s.
    const fs::path to = folder / fmt::format("frame-{:07.2f}.jpg", t);
    jpeg(*picture, to);
    written.push_back(to);
  }
  return written;
}

// One reader serves all the times. The result can be shorter than the list asked for, so each
// entry carries its own time and must not be matched to times by index.
std::vector<Grabbed> grab(const MediaAsset& video, const std::vector<double>& times, int width) {
  std::vector<Grabbed> grabbed;
  std::optional<TakeFrames> reader;
  try {
    reader.emplace(video);
  } catch (...) {
    return grabbed;
  }
  for (double t : times) {
    try {
      if (std::optional<vision::Picture> picture = reader->at(t, kTolerance, width, width))
        grabbed.push_back({t, std::move(*picture)});
    } catch (...) {
      // An unreadable moment is left out; the others still come.
    }
  }
  return grabbed;
}

void jpeg(const vision::Picture& image, const fs::path& to) {
  // Only a KorvessanError is turned into the write error; other exceptions pass through as they
  // are.
  try {
    SourceFrames::writeJPEG(image, to, 0.82);
  } catch (const KorvessanError&) {
    throw KorvessanError("write_failed", "Can't write " + to.filename().string() + ".");
  }
}

void sheet(const std::vector<Grabbed>& frames, const fs::path& to) {
  if (frames.empty() || frames.front().image.empty()) return;
  const ContactSheet::Layout layout =
      ContactSheet::tiled(static_cast<int>(frames.size()), 6, frames.front().image.width, frames.front().image.height);
  std::vector<const vision::Picture*> images;
  std::vector<std::string> labels;
  for (const Grabbed& frame : frames) {
    // These pointers lead into the caller's frames, which stay unchanged until the drawing is
    // done.
    images.push_back(&frame.image);
    labels.push_back(clock(frame.t));
  }
  vision::Picture drawn;
  try {
    drawn = ContactSheet::draw(layout, images, labels, {}, std::nullopt,
                               ContactSheet::Look{{0, 0, 0}, ContactSheet::Tag{}});
  } catch (const KorvessanError&) {
    return;  // no surface to draw on: no sheet, and the others still come
  }
  jpeg(drawn, to);
}

std::string clock(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  // Rounded to the tenth first, so 59.96 reads 1:00.0 rather than 0:60.0.
  const double tenths = seconds < 1e15 ? std::round(seconds * 10) / 10 : seconds;
  // Minutes come from the rounded value, so both parts agree: 75.26 becomes 75.3 and reads 1:15.3.
  // The max below keeps a tiny negative remainder from printing a minus sign.
  const double minutes = std::floor(tenths / 60);
  return fmt::format("{:.0f}:{:04.1f}", minutes, std::max(0.0, tenths - minutes * 60));
}

std::string lines(const std::vector<TranscriptWord>& words) {
  std::string text;
  std::vector<std::string> line;
  double start = 0;
  // Writes the gathered words under the time of the line's first word, then empties the line,
  // which lets the next word set a new start.
  const auto finish = [&] {
    text += "[" + clock(start) + "] ";
    for (size_t i = 0; i < line.size(); ++i) text += (i ? " " : "") + line[i];
    text += "\n";
    line.clear();
  };
  for (const TranscriptWord& word : words) {
    const size_t first = word.text.find_first_not_of(" \t");
    const size_t last = word.text.find_last_not_of(" \t");
    if (line.empty()) start = word.range.start.seconds();
    // A word of blanks alone goes in as an empty string and still counts towards the ten.
    line.push_back(first == std::string::npos ? std::string() : word.text.substr(first, last - first + 1));
    if (line.size() == 10 || word.text.ends_with('.') || word.text.ends_with('?')) finish();
  }
  // Writes what is left over: 23 words without an ending mark make lines of 10, 10 and 3.
  if (!line.empty()) finish();
  return text.empty() ? "\n" : text;
}

}  // namespace korvessan::TutorialStudy
