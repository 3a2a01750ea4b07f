/*
 * Matches takes by their sound and saves the resulting groups. run gets a curve for each take,
 * walks the pairs of takes that have one, then hands the matches to SoundSync::groups and the
 * groups to the store. Two caches in one folder carry work from pass to pass: a file per curve,
 * named by curveKey, and pairs.json, keyed by two curve keys, so a changed key misses in both. A
 * cache file that cannot be read or written costs repeated work, while a cache folder that cannot
 * be made ends the pass.
 */
#include "tools/sync/SyncPass.hpp"

#include "core/Ids.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"
#include "core/support/PartialFile.hpp"
#include "media/sound/AudioProcessor.hpp"
#include "tools/runtime/CallContext.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace korvessan::SyncPass {

namespace fs = std::filesystem;

namespace {

// The margin in seconds at each end of a recording window. Two 600 s takes whose files each carry
// a single time still meet when those times are 600 + 600 + 2 × 21600 = 44400 s apart.
constexpr double sixHours = 21600;

// The file's bytes, or none when it cannot be read.
std::optional<std::string> readWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

// A cache file that is missing or does not decode counts as absent.
template <class T>
std::optional<T> readCache(const fs::path& file) {
  auto text = readWhole(file);
  if (!text) return std::nullopt;
  try {
    return decodeText<T>(*text);
  } catch (...) {
    return std::nullopt;
  }
}

// Puts the smaller id first, so the pair reads "A|B" in either order; run builds its separated
// names in the same form.
std::string pairName(const std::string& a, const std::string& b) {
  return a < b ? a + "|" + b : b + "|" + a;
}

double seconds(const struct statx_timestamp& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

void toJSON(JSONValue& out, const PairResult& r) {
  out = JSONValue::object();
  put(out, "offset", r.offset);
  put(out, "match", r.match);
  put(out, "overlap", r.overlap);
}

void fromJSON(const JsonIn& in, PairResult& r) {
  in.expectObject();
  in.opt("offset", r.offset);
  in.opt("match", r.match);
  in.opt("overlap", r.overlap);
}

// Joins the muted stream ids in stream order: muting streams 1 and 3 puts "1,3" in the digest, and
// unmuting 3 leaves "1". Either change gives the take a new key, and with it a fresh curve and
// fresh pair outcomes.
std::string curveKey(const MediaAsset& take) {
  std::string muted;
  for (const AudioStream& stream : take.audio) {
    if (!stream.settings.muted) continue;
    if (!muted.empty()) muted += ',';
    muted += std::to_string(stream.id);
  }
  return AudioProcessor::digest(
      fmt::format("{}:{}:{}:{}:sync-v1", take.path, take.fileSize, AudioProcessor::decimalKey(take.modifiedAt), muted));
}

void replaceCacheFile(const fs::path& file, const std::string& text) {
  fs::path temporary = file.parent_path() / ("." + file.filename().string() + "." + newUpperUUID());
  PartialFile partial(temporary);
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return;
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // A write may take only part of the text, so the loop goes on from the count so far. An
    // interrupted call is repeated; any other failure leaves written short of the size.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  bool whole = written == text.size();
  // Some write errors surface only at close, so a failed close also keeps the old cache file in
  // place.
  if (::close(fd) != 0) whole = false;
  if (whole && ::rename(temporary.c_str(), file.c_str()) == 0) partial.keep();
}

std::optional<SoundSync::Curve> curve(const MediaAsset& take, const fs::path& cache) {
  fs::path file = cache / (curveKey(take) + ".json");
  if (auto cached = readCache<SoundSync::Curve>(file)) return cached;
  std::optional<SoundSync::Curve> made = SoundSync::curve(take, CallContext::current().stop);
  // No curve writes nothing: the sound is tried again next time.
  if (made) {
    try {
      replaceCacheFile(file, encodeText(*made));
    } catch (...) {
      // An unwritable cache only costs the next pass the decoding.
    }
  }
  return made;
}

std::optional<Window> recordingWindow(const MediaAsset& take) {
  struct statx attributes {};
  if (::statx(AT_FDCWD, take.path.c_str(), 0, STATX_BTIME | STATX_MTIME, &attributes) != 0) return std::nullopt;
  std::optional<double> born, modified;
  if (attributes.stx_mask & STATX_BTIME) born = seconds(attributes.stx_btime);
  if (attributes.stx_mask & STATX_MTIME) modified = seconds(attributes.stx_mtime);
  if (!born && !modified) return std::nullopt;
  // A missing time borrows the other. The min and max below matter because a copied file can be
  // born later than it was modified. Times 1000000 and 1000600 with a 600 s take give 977800 to
  // 1022800.
  double c = born.value_or(*modified), m = modified.value_or(*born);
  double d = static_cast<double>(take.duration.value) / static_cast<double>(take.duration.timescale);
  // A zero timescale makes the division infinite or NaN, which would spoil both bounds, so the
  // length then counts as 0.
  if (!std::isfinite(d)) d = 0;
  return Window{std::min(c, m) - d - sixHours, std::max(c, m) + d + sixHours};
}

std::string logLine(const SyncGroup& group, const std::vector<MediaAsset>& takes) {
  auto name = [&](const std::string& id) {
    auto found = std::find_if(takes.begin(), takes.end(), [&](const MediaAsset& t) { return t.id == id; });
    return found != takes.end() ? found->name : id;
  };
  std::string line = "In sync by sound: ";
  for (size_t i = 0; i < group.takes.size(); ++i) {
    const SyncedTake& take = group.takes[i];
    double offset = take.offset == 0 ? 0.0 : take.offset;  // never "-0.000"
    if (i > 0) line += ", ";
    line += fmt::format("{} {}{:.3f} s ({})", name(take.assetID), offset >= 0 ? "+" : "", offset,
                        AudioProcessor::decimalKey(take.match));
  }
  return line + "; sound from " + name(group.soundAssetID);
}

JSONValue run(ProjectStore& store, const std::vector<MediaAsset>& takes, const fs::path& cache) {
  std::error_code made;
  KorvessanPaths::makeFolder(cache, made);
  if (made) store::throwFileError("make the sync cache folder", cache, made.value());

  std::map<std::string, SoundSync::Curve> curves;
  std::map<std::string, std::string> keys;
  for (const MediaAsset& take : takes) {
    checkCancellation();
    keys[take.id] = curveKey(take);
    if (auto found = curve(take, cache)) curves[take.id] = std::move(*found);
  }

  Dailies dailies = store.dailies().dailies();
  std::set<std::string> separated;
  for (const auto& pair : dailies.notInSync.value_or(std::vector<std::vector<std::string>>())) {
    std::vector<std::string> ids = pair;
    std::sort(ids.begin(), ids.end());
    std::string joined;
    for (size_t i = 0; i < ids.size(); ++i) joined += (i ? "|" : "") + ids[i];
    separated.insert(joined);
  }

  std::vector<const MediaAsset*> candidates;
  for (const MediaAsset& take : takes)
    if (curves.count(take.id)) candidates.push_back(&take);

  // A take whose times cannot be read is kept here as none, and the date test below then lets its
  // pairs be compared.
  std::map<std::string, std::optional<Window>> windows;
  for (const MediaAsset& take : takes) windows[take.id] = recordingWindow(take);

  const fs::path pairsFile = cache / "pairs.json";
  std::map<std::string, PairResult> pairCache =
      readCache<std::map<std::string, PairResult>>(pairsFile).value_or(std::map<std::string, PairResult>());

  int64_t compared = 0, skippedByDate = 0;
  std::vector<SoundSync::Pair> matched;
  for (size_t i = 0; i < candidates.size(); ++i) {
    for (size_t j = i + 1; j < candidates.size(); ++j) {
      const MediaAsset& a = *candidates[i];
      const MediaAsset& b = *candidates[j];
      if (separated.count(pairName(a.id, b.id))) continue;
      checkCancellation();
      const std::string& ka = keys[a.id];
      const std::string& kb = keys[b.id];
      // Ordered by curve key, not film order: an offset has a direction, so a cached one holds
      // only if the same take is first each time. Keys "c1" and "9f" give "9f|c1" whichever take
      // the film lists first.
      const MediaAsset& first = kb < ka ? b : a;
      const MediaAsset& second = kb < ka ? a : b;
      const std::string key = keys[first.id] + "|" + keys[second.id];
      PairResult result;
      if (auto cached = pairCache.find(key); cached != pairCache.end()) {
        result = cached->second;
      } else if (windows[a.id] && windows[b.id] && !windows[a.id]->meets(*windows[b.id])) {
        ++skippedByDate;
      } else {
        if (auto found = SoundSync::match(curves[first.id].values, curves[second.id].values))
          result = PairResult{found->offset, found->match, found->overlap};
        ++compared;
      }
      // Empty results are stored too, so a pair without a match or passed over by date is not
      // examined again under the same keys. Cached pairs raise neither counter: repeating a pass
      // on unchanged takes with pairs.json intact reports 0 and 0.
      pairCache[key] = result;
      if (result.isMatch())
        matched.push_back({first.id, second.id, SoundSync::Match{*result.offset, *result.match, *result.overlap}});
    }
  }
  try {
    // Written once after the loop, so a pass cancelled midway keeps the curves it cached but not
    // its new pair outcomes.
    replaceCacheFile(pairsFile, encodeText(pairCache));
  } catch (...) {
    // The next pass compares these pairs again.
  }

  std::set<std::string> audioOnly;
  for (const MediaAsset& take : takes)
    if (take.video.empty()) audioOnly.insert(take.id);
  std::vector<SyncGroup> groups = SoundSync::groups(matched, curves, audioOnly, store::now());

  // Includes the takes without a curve, because SyncTools holds its footage against this list and
  // a take left out would count as new at the next call.
  std::vector<std::string> checked;
  for (const MediaAsset& take : takes) checked.push_back(take.id);
  store.dailies().saveSync(groups, checked, true);

  for (const SyncGroup& group : groups) KorvessanLog::info(logLine(group, takes), "sync");

  return JSONValue{{"syncGroups", encode(groups)}, {"compared", compared}, {"skippedByDate", skippedByDate}};
}

}  // namespace korvessan::SyncPass
