/*
 * Decides whether an asset counts as footage of a film, and feeds assets and their streams to the
 * hash and to and from JSON. The footage test works on normalised path text, so differently
 * written paths to the same place compare alike, and the asset's own links are consulted before
 * its location. The hash feed, the JSON writer and the JSON reader each name the fields by hand,
 * so a new field has to be added to all three as well as to the struct. Equality needs no such
 * care, because the header defaults it.
 */
#include "core/model/MediaAsset.hpp"

#include "core/model/LibraryFolders.hpp"
#include "core/text/Base64.hpp"

#include <string_view>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

// The path as text with `.` and `..` removed and no trailing slash; symbolic
// links are not followed.
std::string standardized(const fs::path& p) {
  // Normalising can itself leave a trailing slash: "/film/Made/x/.." becomes "/film/Made/", which
  // the loop trims to "/film/Made". The size test keeps the root "/" from being trimmed to
  // nothing.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Whether `path` lies inside `folder`; an empty folder holds nothing.
bool inside(const std::string& path, const fs::path& folder) {
  if (folder.empty()) return false;
  std::string prefix = standardized(folder);
  // The added slash makes the match end at a folder boundary, so "/film/Made2/a.mov" is not taken
  // to lie in "/film/Made". A folder is not inside itself either. The root already ends in a slash
  // and gets no second one.
  if (prefix != "/") prefix += '/';
  return path.starts_with(prefix);
}

}  // namespace

// The link fields and `isImage` are not parameters; they keep their defaults until the caller sets
// them.
MediaAsset::MediaAsset(std::string assetID, std::string assetName, std::string filePath, MediaTime length,
                       std::vector<VideoStream> videoStreams, std::vector<AudioStream> audioStreams, int64_t size,
                       double modified, std::optional<std::vector<uint8_t>> bookmarkBytes,
                       std::optional<std::string> thumbnail)
    : id(std::move(assetID)),
      name(std::move(assetName)),
      path(std::move(filePath)),
      duration(length),
      video(std::move(videoStreams)),
      audio(std::move(audioStreams)),
      fileSize(size),
      modifiedAt(modified),
      bookmark(std::move(bookmarkBytes)),
      thumbnailPath(std::move(thumbnail)) {}

// The first test that matches decides, so the order carries the meaning: links on the asset, then
// the film's folders, then the styles folder, then the library shelves. A file found in none of
// these counts as footage.
bool MediaAsset::isFootage(const fs::path& film, const fs::path& styles) const {
  if (graphic) return false;
  if (madeID) return true;
  std::string p = standardized(path);
  if (!film.empty()) {
    // Both subfolders lie inside the film folder, so they must be tested before it.
    // "/film/Footage/a.mov" returns true here, while "/film/Other/a.mov" gets past both and
    // returns false at the test of the whole folder.
    if (inside(p, film / "Made")) return true;
    if (inside(p, film / "Footage")) return true;
    if (inside(p, film)) return false;
  }
  if (inside(p, styles)) return false;
  return !MediaLibrary::holding(p).has_value();
}

fs::path MediaAsset::copies(const fs::path& film) {
  // The empty last component is what gives the path its trailing slash.
  return film / "Footage" / "";
}

void feed(HashFeed& h, const VideoStream& s) {
  h(s.id, s.width, s.height, s.frameRate, s.colorPrimaries, s.transferFunction);
}

void feed(HashFeed& h, const AudioStream& s) {
  h(s.id, s.index, s.label, s.channels, s.sampleRate, s.language, s.settings);
}

void feed(HashFeed& h, const MediaAsset& a) {
  h(a.id, a.name, a.path, a.duration, a.video, a.audio, a.fileSize, a.modifiedAt);
  // The flag goes in ahead of the bytes so that a missing bookmark and an empty one feed
  // differently.
  h.raw(a.bookmark ? 1 : 0);
  if (a.bookmark) feed(h, std::string_view(reinterpret_cast<const char*>(a.bookmark->data()), a.bookmark->size()));
  h(a.thumbnailPath, a.isImage, a.cameraLUT, a.madeID, a.graphic, a.sdrCopyOf, a.seekableCopyOf, a.fromLibrary, a.song,
    a.part);
}

void toJSON(JSONValue& out, const VideoStream& s) {
  out = JSONValue::object();
  put(out, "id", s.id);
  put(out, "width", s.width);
  put(out, "height", s.height);
  put(out, "frameRate", s.frameRate);
  put(out, "colorPrimaries", s.colorPrimaries);
  put(out, "transferFunction", s.transferFunction);
}

void fromJSON(const JsonIn& in, VideoStream& s) {
  in.req("id", s.id);
  in.req("width", s.width);
  in.req("height", s.height);
  in.req("frameRate", s.frameRate);
  in.opt("colorPrimaries", s.colorPrimaries);
  in.opt("transferFunction", s.transferFunction);
}

void toJSON(JSONValue& out, const AudioStream& s) {
  out = JSONValue::object();
  put(out, "id", s.id);
  put(out, "index", s.index);
  put(out, "label", s.label);
  put(out, "channels", s.channels);
  put(out, "sampleRate", s.sampleRate);
  put(out, "language", s.language);
  put(out, "settings", s.settings);
}

void fromJSON(const JsonIn& in, AudioStream& s) {
  in.req("id", s.id);
  in.req("index", s.index);
  in.req("label", s.label);
  in.req("channels", s.channels);
  in.req("sampleRate", s.sampleRate);
  in.opt("language", s.language);
  in.req("settings", s.settings);
}

void toJSON(JSONValue& out, const MediaAsset& a) {
  out = JSONValue::object();
  put(out, "id", a.id);
  put(out, "name", a.name);
  put(out, "path", a.path);
  put(out, "duration", a.duration);
  put(out, "video", a.video);
  put(out, "audio", a.audio);
  put(out, "fileSize", a.fileSize);
  put(out, "modifiedAt", a.modifiedAt);
  // JSON has no type for raw bytes, so they travel as Base64 text. With no bookmark the key is
  // left out, which the reader takes as none.
  if (a.bookmark) out["bookmark"] = text::base64Encoded(*a.bookmark);
  put(out, "thumbnailPath", a.thumbnailPath);
  put(out, "isImage", a.isImage);
  put(out, "cameraLUT", a.cameraLUT);
  put(out, "madeID", a.madeID);
  put(out, "graphic", a.graphic);
  put(out, "sdrCopyOf", a.sdrCopyOf);
  put(out, "seekableCopyOf", a.seekableCopyOf);
  put(out, "fromLibrary", a.fromLibrary);
  put(out, "song", a.song);
  put(out, "part", a.part);
}

void fromJSON(const JsonIn& in, MediaAsset& a) {
  in.req("id", a.id);
  in.req("name", a.name);
  in.req("path", a.path);
  in.req("duration", a.duration);
  in.req("video", a.video);
  in.req("audio", a.audio);
  in.req("fileSize", a.fileSize);
  in.req("modifiedAt", a.modifiedAt);
  if (auto text = in.opt<std::string>("bookmark")) {
    auto bytes = text::base64Decoded(*text);
    // Text that does not decode is reported against the "bookmark" key instead of being treated as
    // a missing bookmark. The lookup can be dereferenced because the key has just been read.
    if (!bytes) JsonIn(*in.find("bookmark"), in, "bookmark").fail("Expected Base64 text.");
    a.bookmark = std::move(bytes);
  } else {
    // Clears a bookmark left over from before when the asset being filled is not a fresh one.
    a.bookmark.reset();
  }
  in.opt("thumbnailPath", a.thumbnailPath);
  in.req("isImage", a.isImage);
  in.opt("cameraLUT", a.cameraLUT);
  in.opt("madeID", a.madeID);
  in.opt("graphic", a.graphic);
  in.opt("sdrCopyOf", a.sdrCopyOf);
  in.opt("seekableCopyOf", a.seekableCopyOf);
  in.opt("fromLibrary", a.fromLibrary);
  in.opt("song", a.song);
  in.opt("part", a.part);
}

}  // namespace korvessan
