/*
 * Matches takes to moved files by name and length, then points them at the new files in the film's
 * document. candidates proposes files by name alone; durationMatches is the gate that relink and
 * useSeekableCopy both apply before they touch a take. Both read the project first for its
 * revision and a summary, then look the take up again in the document that update hands to their
 * callback and change it there.
 */
#include "core/store/Relink.hpp"

#include "core/store/MovedFootageStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Base64.hpp"
#include "core/text/Unicode.hpp"

#include <fmt/format.h>

#include <sys/stat.h>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace korvessan {

namespace fs = std::filesystem;

void toJSON(JSONValue& out, const AssetRelink& r) {
  out = JSONValue::object();
  put(out, "assetID", r.assetID);
  put(out, "path", r.path);
  put(out, "fileSize", r.fileSize);
  put(out, "modifiedAt", r.modifiedAt);
  put(out, "duration", r.duration);
  if (r.bookmark) put(out, "bookmark", text::base64Encoded(*r.bookmark));
}

void fromJSON(const JsonIn& in, AssetRelink& r) {
  in.req("assetID", r.assetID);
  in.req("path", r.path);
  in.req("fileSize", r.fileSize);
  in.req("modifiedAt", r.modifiedAt);
  in.req("duration", r.duration);
  if (auto text = in.opt<std::string>("bookmark")) {
    auto bytes = text::base64Decoded(*text);
    // This has to leave by exception, since the next line dereferences bytes.
    if (!bytes) in.fail("bookmark is not Base64 text.");
    r.bookmark = std::move(*bytes);
  }
}

// Works on the text alone, apart from the current folder used for a relative path: symbolic links
// are not followed and the file need not exist. "/a/./b/../c/" becomes "/a/c/" and then, with the
// end slash cut, "/a/c"; a lone "/" is kept. Empty input stays empty, which relink refuses.
std::string standardizedPath(const std::string& path) {
  if (path.empty()) return path;
  fs::path p = fs::path(path).is_absolute() ? fs::path(path) : fs::absolute(path);
  std::string text = p.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

namespace {

std::string fileName(const std::string& path) {
  return fs::path(path).filename().string();
}

// Texts order by the scalar values of their NFC forms; UTF-8 bytes order alike.
bool textLess(const std::string& a, const std::string& b) {
  return text::nfc(a) < text::nfc(b);
}

}  // namespace

double FootageMatch::frameTolerance(const MediaAsset& asset) {
  if (!asset.video.empty()) {
    double rate = asset.video.front().frameRate;
    // At 25 frames a second this gives 0.04 s. A rate below 1 would widen the tolerance past a
    // second (0.1 would allow 10 s), so it falls to 1/24 like a rate that is not finite.
    if (std::isfinite(rate) && rate >= 1) return 1.0 / rate;
  }
  return 1.0 / 24.0;
}

bool FootageMatch::durationMatches(const MediaAsset& asset, const MediaTime& duration) {
  if (duration.timescale < 1 || !std::isfinite(duration.seconds())) return false;
  if (asset.isImage) return true;
  double take = asset.duration.seconds();
  if (!std::isfinite(take)) return false;
  // For a 10 s take at 25 frames a second, 10.04 s passes and 10.05 s does not; the extra
  // microsecond keeps rounding from refusing a difference of exactly one frame.
  return std::fabs(duration.seconds() - take) <= frameTolerance(asset) + 0.000001;
}

namespace {

// A Mac writes names decomposed ("e" and a combining accent), most Linux
// programs composed: both forms of a name are one name.
std::string nameKey(const std::string& path) {
  return text::lowercased(text::nfc(fileName(path)));
}

}  // namespace

std::map<std::string, std::vector<std::string>> FootageMatch::candidates(const std::vector<MediaAsset>& assets,
                                                                         const std::vector<std::string>& files) {
  // A take at /old/A001.MOV has the key a001.mov and finds both /new/b/a001.mov and
  // /new/a/A001.mov, the latter first after the sort.
  std::unordered_map<std::string, std::vector<std::string>> byName;
  for (const auto& file : files) byName[nameKey(file)].push_back(file);
  for (auto& [name, list] : byName) std::stable_sort(list.begin(), list.end(), textLess);
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& asset : assets) {
    auto it = byName.find(nameKey(asset.path));
    // A take without a match gets no entry at all, and takes that share a name each get the full
    // list.
    if (it != byName.end()) out[asset.id] = it->second;
  }
  return out;
}

bool FootageMatch::isReachable(const MediaAsset& asset) {
  struct stat st;
  return !asset.path.empty() && ::stat(asset.path.c_str(), &st) == 0;
}

std::vector<MediaAsset> MovedFootageStore::missingAssets() {
  std::vector<MediaAsset> out;
  for (auto& asset : store_.read().assets)
    if (!FootageMatch::isReachable(asset)) out.push_back(asset);
  return out;
}

namespace {

// The reference points into document.assets and holds only until that vector changes in size. An
// unknown id throws, so callers need no test for a missing take.
MediaAsset& takeFor(Project& document, const std::string& assetID) {
  for (auto& asset : document.assets)
    if (asset.id == assetID) return asset;
  throw KorvessanError("asset_not_found", "Take " + assetID + " isn't footage in this film.");
}

const KorvessanError invalidDetails("invalid_relink", "The new file's details aren't valid.");

}  // namespace

Project MovedFootageStore::relink(const std::vector<AssetRelink>& relinks, const std::string& key) {
  if (relinks.empty()) throw KorvessanError("nothing_to_relink", "Choose at least one take to relink.");
  // Compares the paths as given; two spellings that become equal only once standardized are caught
  // by the check against the document below.
  for (size_t i = 0; i < relinks.size(); ++i)
    for (size_t j = i + 1; j < relinks.size(); ++j)
      if (relinks[i].assetID == relinks[j].assetID || text::canonicallyEqual(relinks[i].path, relinks[j].path))
        throw KorvessanError("invalid_relink", "Each take relinks to one file, and each file to one take.");
  // A time that is not finite can't be part of the request's JSON; it is a
  // bad detail of the new file, said as such.
  for (const auto& r : relinks)
    if (!std::isfinite(r.modifiedAt)) throw invalidDetails;

  Project current = store_.read();
  // Sorted only for the request text, so the same set of takes given in another order encodes to
  // the same text. The changes themselves follow the caller's order.
  std::vector<AssetRelink> sorted = relinks;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const AssetRelink& a, const AssetRelink& b) { return textLess(a.assetID, b.assetID); });
  std::string request = encodeText(sorted);

  std::string summary;
  if (relinks.size() == 1) {
    std::string name = "a take";
    for (const auto& asset : current.assets)
      if (asset.id == relinks[0].assetID) {
        name = asset.name;
        break;
      }
    summary = "Relinked " + name;
  } else {
    summary = "Relinked " + std::to_string(relinks.size()) + " takes";
  }

  return store_.update(current.editRevision, key, request, summary, [&](Project& document) {
    for (const auto& relink : relinks) {
      MediaAsset& take = takeFor(document, relink.assetID);
      std::string path = standardizedPath(relink.path);
      if (path.empty() || relink.fileSize < 0 || !std::isfinite(relink.modifiedAt)) throw invalidDetails;
      if (!FootageMatch::durationMatches(take, relink.duration))
        throw KorvessanError(
            "relink_length_mismatch",
            fmt::format("{} is {:.2f} s; {} was {:.2f} s. Only a file of the same length can "
                        "replace a take.",
                        fileName(path), relink.duration.seconds(), take.name, take.duration.seconds()));
      // Earlier relinks in this loop have already changed the document, so their new paths count
      // here too.
      for (const auto& other : document.assets)
        if (other.id != take.id && text::canonicallyEqual(other.path, path))
          throw KorvessanError("already_imported", fileName(path) + " is already another take in this film.");
      // take.duration is left as it was: a later relink is still measured against the first
      // length, so one-frame differences can't add up.
      take.path = path;
      take.name = fileName(path);
      take.fileSize = relink.fileSize;
      take.modifiedAt = relink.modifiedAt;
      take.bookmark = relink.bookmark;
    }
  });
}

Project MovedFootageStore::useSeekableCopy(const AssetRelink& relink, const std::string& key) {
  Project current = store_.read();
  const MediaAsset& take = takeFor(current, relink.assetID);
  std::string request = encodeText(relink);
  std::string summary = "Made a copy of " + take.name + " that plays from any frame";
  return store_.update(current.editRevision, key, request, summary, [&](Project& document) {
    MediaAsset& asset = takeFor(document, relink.assetID);
    if (!FootageMatch::durationMatches(asset, relink.duration))
      throw KorvessanError("relink_length_mismatch", "The copy of " + asset.name + " isn\u2019t the same length.");
    // The old path has to be kept before the next line overwrites it. Unlike in relink, the take's
    // name stays as it was.
    asset.seekableCopyOf = asset.path;
    asset.path = standardizedPath(relink.path);
    asset.fileSize = relink.fileSize;
    asset.modifiedAt = relink.modifiedAt;
    asset.bookmark = relink.bookmark;
  });
}

}  // namespace korvessan
