#pragma once

// Measures the items of the shared media library so the editor and the
// library window can describe them without opening them again: an image's
// size, see-through pixels and printed words; a sound's length, loudness and
// level curve, judged music or effect, music with its tempo, beat grid, key,
// instruments and vocals, an effect with the sounds heard in it. The parts
// of one song share one beat grid. Nothing here keeps state between calls;
// every result is stored through MediaLibrary::update.

#include "core/model/LibraryFolders.hpp"
#include "core/model/ShelfItem.hpp"
#include "media/image/Vips.hpp"
#include "media/studies/VideoStudying.hpp"
#include "media/vision/Vision.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvessan::LibraryMeasuring {

// The decisions, all over the one-second windows of the study's hearing.
struct Thresholds {
  static constexpr double musicWindow = 0.4;   // a window's music confidence
  static constexpr double speechWindow = 0.5;  // a window's speech confidence (isMusic only)
  static constexpr double musicShare = 0.5;    // music windows of a measured sound
  static constexpr double shortestMusic = 4;   // seconds
  static constexpr double unheardMusic = 20;   // seconds, for a sound that couldn't be heard
  static constexpr double instrumentShare = 0.25;
  static constexpr double vocalShare = 0.16;
  static constexpr double shortestKey = 12;  // seconds
  static constexpr double fileMusicShare = 0.6;
  static constexpr double fileSpeechShare = 0.25;
  static constexpr double longestFile = 900;  // seconds
  static constexpr int seeThroughAlpha = 250;
  static constexpr double lineConfidence = 0.5;
};

// The instrument names that are voices: never listed, they decide `vocals`.
inline constexpr std::array<std::string_view, 4> voices = {"vocals", "choir", "rap vocals", "humming"};

// Measures one item and stores it: an image for its picture, any other item
// for its sound (a song's part without a beat grid: shareSongGrids gives it
// one). The judged kind is taken on the first measurement only. Throws
// "file_error" when the file can't be read, the image's, inspector's and
// store's errors ("library_item_not_found").
ShelfItem measure(const ShelfItem& item, const MediaLibrary& library, const std::filesystem::path& cacheDirectory);

// Gives every measured part of each song the grid, steadiness and tempo the
// song is heard with; the items changed, song by song. Never throws.
std::vector<ShelfItem> shareSongGrids(const MediaLibrary& library, const std::filesystem::path& cacheDirectory);

// Whether a file is a piece of music: sound only, 4 s to 15 min, mostly music
// and little speech. Never throws: any failure answers false.
bool isMusic(const std::filesystem::path& file);

// Width, height, see-through and words. Throws "image_unreadable".
ShelfItem::Measured image(const std::filesystem::path& file);

// The measurement of a sound and the kind it is judged, a beat grid heard
// when `beats`. Throws the inspector's errors.
std::pair<ShelfItem::Measured, ShelfItem::Kind> sound(const std::filesystem::path& file,
                                                      const std::filesystem::path& cacheDirectory, bool beats);

// Some pixel of its 64 × 64 rendering is less than nearly opaque.
bool seeThrough(const vips::Image& image);

// Up to 80 characters of the three tallest confident lines of printed text;
// none without any. Runs the calling thread's recogniser with its
// dictionaries (call on a vision thread); a failed recognition reads nothing.
std::optional<std::string> words(const vision::Picture& picture);
// The same choice over lines already recognised.
std::optional<std::string> words(std::vector<vision::TextLine> lines);

// At most 96 points from 0 to 1 of a level stream in dB, each the loudest of its slice.
std::vector<float> waveform(const std::vector<float>& levels);

// What the hearing of a sound of `seconds` decides: its kind, and for music
// `instruments` and `vocals`, for an effect `sounds`.
std::pair<ShelfItem::Measured, ShelfItem::Kind> judged(const std::vector<VideoStudying::Heard>& heard, double seconds);

// Rounded to the nearest half, halves away from zero; none for no tempo.
std::optional<double> roundedTempo(const std::optional<BeatGrid>& grid);

}  // namespace korvessan::LibraryMeasuring
