/*
 * Defines the value types for a media file and its streams, along with the functions that hash
 * them and carry them through JSON. An asset holds its streams by value, so a copy of it stands
 * alone, and its equality and hash reach down into each stream. The default constructors matter to
 * reading, since the JSON readers fill in an object that already exists.
 */
#pragma once

// A media file the film knows, with the picture and sound streams the media
// inspector read from it and the links that say where it came from.

#include "core/Hashing.hpp"
#include "core/json/Coding.hpp"
#include "core/model/AudioSettings.hpp"
#include "core/model/MediaTime.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct VideoStream {
  int32_t id = 0;
  int64_t width = 0;
  int64_t height = 0;
  // Compared as an exact double, so a stream at 29.97 differs from one at 30000.0 / 1001.0.
  double frameRate = 0;
  // Optional, so an absent value stays distinct from an empty string when streams are compared.
  std::optional<std::string> colorPrimaries;
  std::optional<std::string> transferFunction;

  VideoStream() = default;
  VideoStream(int32_t streamID, int64_t w, int64_t h, double fps, std::optional<std::string> primaries = std::nullopt,
              std::optional<std::string> transfer = std::nullopt)
      : id(streamID),
        width(w),
        height(h),
        frameRate(fps),
        colorPrimaries(std::move(primaries)),
        transferFunction(std::move(transfer)) {}

  bool operator==(const VideoStream&) const = default;
};

struct AudioStream {
  int32_t id = 0;
  int64_t index = 0;
  std::string label;
  int64_t channels = 0;
  double sampleRate = 0;
  std::optional<std::string> language;
  // Part of the stream's equality, hash and JSON, so changing a setting makes both the stream and
  // the asset that holds it compare as different.
  AudioSettings settings;

  AudioStream() = default;
  AudioStream(int32_t streamID, int64_t position, std::string name, int64_t channelCount, double rate,
              std::optional<std::string> lang, AudioSettings s)
      : id(streamID),
        index(position),
        label(std::move(name)),
        channels(channelCount),
        sampleRate(rate),
        language(std::move(lang)),
        settings(s) {}

  bool operator==(const AudioStream&) const = default;
};

struct MediaAsset {
  std::string id;
  std::string name;
  std::string path;
  // Compared by value across timescales. An invalid time equals nothing, itself included, so an
  // asset with an invalid duration does not equal its own copy.
  MediaTime duration;
  std::vector<VideoStream> video;
  std::vector<AudioStream> audio;
  int64_t fileSize = 0;
  double modifiedAt = 0;
  // Absent and empty are different states, and the hash feed keeps them apart.
  std::optional<std::vector<uint8_t>> bookmark;
  std::optional<std::string> thumbnailPath;
  bool isImage = false;
  std::optional<std::string> cameraLUT;
  // When set, `isFootage` answers true wherever the file lies, unless `graphic` is set too.
  std::optional<std::string> madeID;
  // Tested first in `isFootage`: being set at all, even to an empty string, means the asset is not
  // footage.
  std::optional<std::string> graphic;
  std::optional<std::string> sdrCopyOf;
  std::optional<std::string> seekableCopyOf;
  std::optional<std::string> fromLibrary;
  std::optional<std::string> song;
  std::optional<std::string> part;

  MediaAsset() = default;
  MediaAsset(std::string assetID, std::string assetName, std::string filePath, MediaTime length,
             std::vector<VideoStream> videoStreams, std::vector<AudioStream> audioStreams, int64_t size,
             double modified, std::optional<std::vector<uint8_t>> bookmarkBytes = std::nullopt,
             std::optional<std::string> thumbnail = std::nullopt);

  // Whether the asset counts as footage of the film in `film`, judged from the
  // path's text (standardised, links not followed) and the asset's links.
  bool isFootage(const std::filesystem::path& film, const std::filesystem::path& styles) const;

  // The film's folder of copies of footage: "<film>/Footage/".
  static std::filesystem::path copies(const std::filesystem::path& film);

  // Covers each field, including the bookmark and the thumbnail path, so two records of the same
  // file differ when just one of those has changed.
  bool operator==(const MediaAsset&) const = default;
};

void feed(HashFeed& h, const VideoStream& s);
void feed(HashFeed& h, const AudioStream& s);
void feed(HashFeed& h, const MediaAsset& a);

void toJSON(JSONValue& out, const VideoStream& s);
void fromJSON(const JsonIn& in, VideoStream& s);
void toJSON(JSONValue& out, const AudioStream& s);
void fromJSON(const JsonIn& in, AudioStream& s);
void toJSON(JSONValue& out, const MediaAsset& a);
void fromJSON(const JsonIn& in, MediaAsset& a);

}  // namespace korvessan

KORVESSAN_STD_HASH(korvessan::VideoStream);
KORVESSAN_STD_HASH(korvessan::AudioStream);
KORVESSAN_STD_HASH(korvessan::MediaAsset);
