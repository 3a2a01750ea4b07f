/*
 * Fills, reads and empties the folder in which one video is studied. `fetch` puts the video there,
 * as a symlink or a download; `about` reads the description saved beside it, and `removeVideo`
 * finds the video again by the "video." its name starts with. `cleanUp` works one level up and
 * drops whole folders whose names aren't ids in the brief. `isVideo` and `isFolderName` judge a
 * text alone and leave the film's folders untouched.
 */
#include "app/models/ReferenceVideo.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/styles/VideoStudy.hpp"
#include "core/text/Unicode.hpp"
#include "media/studies/TutorialStudy.hpp"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

#include <fmt/format.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

// Two videos made from the same link get different ids, so they compare unequal and can stand as
// separate rows.
StyleVideo StyleVideo::ofLink(std::string link) {
  return {newUpperUUID(), std::move(link), std::nullopt};
}

StyleVideo StyleVideo::ofFile(fs::path file) {
  return {newUpperUUID(), "", std::move(file)};
}

// The link is mixed in for a file video too, since the defaulted `==` compares it as well.
size_t hashValue(const StyleVideo& video) {
  const std::hash<std::string> text;
  size_t h = text(video.id);
  auto mix = [&](size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(text(video.link));
  // An absent file hashes apart from every present one.
  mix(video.file ? 1 : 0);
  if (video.file) mix(text(video.file->string()));
  return h;
}

namespace ReferenceVideo {

Fetched fetch(const StyleVideo& video, const fs::path& folder) {
  std::error_code made;
  // A folder that already exists is no error. It is made before the link is checked, so it stays
  // behind when "bad_link" is thrown.
  fs::create_directories(folder, made);
  if (made)
    throw KorvessanError("write_failed",
                         fmt::format("Can’t make the folder {}: {}.", folder.filename().string(), made.message()));
  if (video.file) {
    std::string extension = video.file->extension().string();
    // The extension comes with its dot: ".mp4" becomes "mp4", while "" and the lone "." of a name
    // ending in a dot become "mov".
    if (extension.size() > 1)
      extension.erase(0, 1);
    else
      extension = "mov";
    const fs::path link = folder / ("video." + extension);
    std::error_code linked;
    // The path goes into the link as it stands and its target isn't looked up: a missing file
    // gives no error here, and a relative path would be resolved from `folder`.
    fs::create_symlink(*video.file, link, linked);  // refuses an existing entry
    if (linked)
      throw KorvessanError("file_error", fmt::format("Can’t put {} beside its study: {}.",
                                                     video.file->filename().string(), linked.message()));
    return {link, false};
  }
  const std::string link = text::trimmed(video.link);
  const QUrl url(QString::fromStdString(link), QUrl::StrictMode);
  if (link.empty() || !url.isValid()) throw KorvessanError("bad_link", "That isn’t a link to a video.");
  return {TutorialStudy::download(link, folder), true};
}

bool isVideo(std::string_view text) {
  const QString whole = QString::fromUtf8(text.data(), qsizetype(text.size()));
  // A "://" anywhere makes the text a link, and it is then never tried as a file name.
  if (text.find("://") != std::string_view::npos) {
    const QUrl url(whole, QUrl::StrictMode);
    if (!url.isValid()) return false;
    // The encoded form is plain ASCII, as the site names are.
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (host.isEmpty()) return false;
    static const char* const sites[] = {"youtube.com",   "youtu.be", "vimeo.com", "tiktok.com",
                                        "instagram.com", "loom.com", "x.com",     "twitter.com"};
    for (const char* site : sites) {
      const QString s = QString::fromLatin1(site);
      if (host == s || host.endsWith("." + s)) return true;
    }
    return false;
  }
  // The type the desktop's catalogue gives the extension alone.
  const QString suffix = QFileInfo(whole).suffix();
  if (suffix.isEmpty()) return false;
  static const QMimeDatabase types;
  // Only the suffix is looked up, behind a made-up name, so the file needn't exist and its
  // contents can't sway the answer.
  const QMimeType type = types.mimeTypeForFile("x." + suffix, QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() && type.name().startsWith("video/");
}

About about(const fs::path& folder) {
  std::ifstream in(folder / "video.info.json", std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  JSONValue info;
  try {
    info = json::parse(text.str());
  } catch (const KorvessanError&) {
    return {};
  }
  // A key that is absent, or holds something other than text, comes out as nothing.
  auto textOf = [&](std::string_view key) { return json::asString(json::member(info, key)); };
  std::optional<std::string> artist = textOf("artist");
  if (!artist) {
    // The list counts only when there is no single "artist". Entries that aren't text are skipped:
    // ["Ann", 3, "Bo"] gives "Ann, Bo".
    if (auto artists = json::asArray(json::member(info, "artists"))) {
      std::string joined;
      for (const JSONValue& one : *artists)
        if (auto name = json::asString(one)) joined += (joined.empty() ? "" : ", ") + *name;
      artist = joined;
    }
  }
  About out;
  out.title = textOf("title");
  out.by = textOf("channel");
  if (!out.by) out.by = textOf("uploader");
  out.credits = VideoStudy::musicCreditsFrom(textOf("description"), textOf("track"), artist);
  return out;
}

// A brief without references empties the whole folder; a film without that folder is left as it
// is.
void cleanUp(const Brief& brief, const fs::path& film) {
  const fs::path references = film / "Editor" / "References";
  std::set<std::string> kept;
  for (const BriefReference& r : brief.references) kept.insert(r.id);
  std::error_code listed;
  fs::directory_iterator entries(references, listed);
  if (listed) return;
  // Collected first and deleted afterwards, so the directory doesn't change under the iterator.
  std::vector<fs::path> gone;
  for (const fs::directory_entry& entry : entries)
    if (!kept.count(entry.path().filename().string())) gone.push_back(entry.path());
  for (const fs::path& path : gone) {
    std::error_code skipped;  // one that won't go leaves the rest to go on
    fs::remove_all(path, skipped);
  }
}

void removeVideo(const fs::path& folder) {
  std::error_code listed;
  fs::directory_iterator entries(folder, listed);
  if (listed) return;
  std::vector<fs::path> gone;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    // This prefix is the one `fetch` gives its links, so the two must change together. "video.mp4"
    // goes and "video.info.json" stays, because `about` still reads it.
    const bool video = name.starts_with("video.") && name != "video.info.json";
    if (video || name == "frames" || name.ends_with(".part")) gone.push_back(entry.path());
  }
  for (const fs::path& path : gone) {
    std::error_code skipped;
    // Links are removed themselves, never followed.
    fs::remove_all(path, skipped);
  }
}

// The id is joined to a path as one component: "." would name the parent folder itself, ".." the
// one above, a slash would reach deeper, and a NUL would cut the path short in system calls.
bool isFolderName(std::string_view id) {
  if (id.empty() || id == "." || id == "..") return false;
  return id.find('/') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

}  // namespace ReferenceVideo
}  // namespace korvessan
