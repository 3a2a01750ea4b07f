/*
 * Tests a film's video takes whose keys aren't in the checked list, and switches those that need
 * it to a seekable copy. The list is read at the start and written back once at the end, so keys
 * gathered on the way are lost if the process ends in between. A copy is made, compared with the
 * take's tracks and then committed to the store under the same asset id. Trouble with the list
 * file is swallowed, at the cost of testing takes again.
 */
#include "media/copies/SeekableTakes.hpp"

#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "core/store/MovedFootageStore.hpp"
#include "core/store/Relink.hpp"
#include "core/support/KorvessanLog.hpp"
#include "media/copies/CopyFiles.hpp"
#include "media/copies/SeekableCopy.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <fmt/format.h>
#include <uuid/uuid.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

namespace korvessan::SeekableCopy {

namespace fs = std::filesystem;

namespace {

// A missing file, broken JSON, a value that isn't an array or an entry that isn't a string gives
// an empty set. Entries gather in a second set, so one bad entry doesn't leave half a list.
std::set<std::string> readChecked(const fs::path& file) {
  std::set<std::string> keys;
  try {
    std::ifstream in(file, std::ios::binary);
    if (!in) return keys;
    std::string text((std::istreambuf_iterator<char>(in)), {});
    JSONValue value = json::parse(text);
    if (!value.is_array()) return keys;
    std::set<std::string> read;
    for (const auto& key : value) {
      if (!key.is_string()) return keys;
      read.insert(key.get<std::string>());
    }
    return read;
  } catch (...) {
    return keys;
  }
}

// The whole file is replaced at once: a sibling written first, then renamed.
void writeChecked(const fs::path& file, const std::set<std::string>& keys) {
  try {
    JSONValue list = JSONValue::array();
    for (const auto& key : keys) list.push_back(key);
    // Made in the same folder so the rename stays within one file system, where it replaces the
    // old list in one step.
    fs::path temporary = copyfiles::temporaryName(file.parent_path(), ".writing.json");
    {
      // The stream closes with this block, before the rename. A failed flush, as on a full disk,
      // leaves the old list in place.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << json::dump(list, false);
      if (!out.flush()) {
        copyfiles::removeQuietly(temporary);
        return;
      }
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) copyfiles::removeQuietly(temporary);
  } catch (...) {
  }
}

std::string uuidText() {
  uuid_t id;
  uuid_generate_random(id);
  // 36 characters and the closing zero.
  char text[37];
  uuid_unparse_lower(id, text);
  return text;
}

// Keeps the streams' order, so comparing two results checks the ids and their sequence: 2, 3
// doesn't match 3, 2.
template <class Stream>
std::vector<int32_t> ids(const std::vector<Stream>& streams) {
  std::vector<int32_t> all;
  for (const auto& s : streams) all.push_back(s.id);
  return all;
}

// The take's id stays while the path, size, times and bookmark become the copy's. A copy that
// fails inspection, the track check or the commit is removed before the error goes on.
MediaAsset copy(const MediaAsset& take, const fs::path& url, ProjectStore& store, std::stop_token stop) {
  fs::path made = make(url, MediaAsset::copies(store.url()), stop);
  try {
    MediaAsset copied = MediaInspector::inspect(made, std::nullopt);
    if (ids(copied.video) != ids(take.video) || ids(copied.audio) != ids(take.audio))
      throw KorvessanError("seekable_copy_failed", "The copy of " + take.name + " doesn\u2019t have its tracks.");
    AssetRelink relink;
    relink.assetID = take.id;
    relink.path = copied.path;
    relink.fileSize = copied.fileSize;
    relink.modifiedAt = copied.modifiedAt;
    relink.duration = copied.duration;
    relink.bookmark = copied.bookmark;
    Project film = store.movedFootage().useSeekableCopy(relink, uuidText());
    return film.asset(take.id);
  } catch (...) {
    copyfiles::removeQuietly(made);
    throw;
  }
}

}  // namespace

std::string takeKey(const MediaAsset& take) {
  char text[64];
  // Plain decimals in the everyday range, exponents only for the extremes.
  double magnitude = std::fabs(take.modifiedAt);
  bool plain = magnitude == 0 || (magnitude >= 1e-4 && magnitude < 9007199254740992.0);
  auto [end, ec] = plain ? std::to_chars(text, text + sizeof text, take.modifiedAt, std::chars_format::fixed)
                         : std::to_chars(text, text + sizeof text, take.modifiedAt);
  std::string time = ec == std::errc() ? std::string(text, end) : "0.0";
  // A time of 1700000000 prints without a point and gets ".0" here, while "1e+300" is left alone
  // for its e. The n does the same for "inf" and "nan".
  if (time.find_first_of(".en") == std::string::npos) time += ".0";
  return fmt::format("{} {} {} {}", take.id, take.fileSize, time, take.path);
}

std::vector<MediaAsset> copyTakes(ProjectStore& store, const fs::path& checked, std::stop_token stop) {
  std::set<std::string> keys = readChecked(checked);
  std::vector<MediaAsset> footage;
  try {
    footage = store.read().footage(store.url());
  } catch (...) {
    return {};
  }
  std::vector<MediaAsset> candidates;
  for (const MediaAsset& take : footage) {
    if (take.isImage || take.video.empty() || take.sdrCopyOf || take.seekableCopyOf) continue;
    if (!keys.count(takeKey(take))) candidates.push_back(take);
  }
  if (candidates.empty()) return {};

  std::vector<MediaAsset> switched;
  for (const MediaAsset& take : candidates) {
    // A stop skips the takes that remain but still reaches writeChecked, so the results so far are
    // kept.
    if (stop.stop_requested()) continue;
    fs::path url;
    try {
      url = MediaInspector::checkedURL(take);
    } catch (...) {
      continue;  // gone or changed: not tested, not recorded
    }
    if (!isNeeded(url)) {
      keys.insert(takeKey(take));
      continue;
    }
    try {
      switched.push_back(copy(take, url, store, stop));
      // Recorded after the commit, under the take's values from before the switch. A copy that
      // throws skips this line, so the take is tested again next time.
      keys.insert(takeKey(take));
    } catch (const std::exception& e) {
      KorvessanLog::warning(fmt::format("Couldn\u2019t copy {} so it plays from any frame: {}", take.name, e.what()),
                            "footage");
    }
  }
  writeChecked(checked, keys);
  return switched;
}

}  // namespace korvessan::SeekableCopy
