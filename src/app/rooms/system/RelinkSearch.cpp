/*
 * Matches offline takes to files on disk and keeps one row of status for each take. start() gives
 * a pool thread its own copy of the takes and a fresh cancel flag; the thread goes root by root
 * through files(), the name candidates and measure(). It never touches the rows itself but posts
 * each change to the application's thread, where apply() decides whether it still counts.
 * Cancelling therefore has two halves: the flag stops the thread at its next check, and the raised
 * generation discards changes already queued.
 */
#include "app/rooms/system/RelinkSearch.hpp"

#include "app/rooms/system/MissingFootage.hpp"
#include "core/text/Unicode.hpp"
#include "media/inspect/MediaInspector.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

#include <filesystem>
#include <map>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

bool ascii(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

std::string lastComponent(const std::string& path) {
  return fs::path(path).filename().string();
}

}  // namespace

std::string RelinkSearch::Row::path() const {
  if (const auto* found = std::get_if<Found>(&status)) return found->relink.path;
  if (const auto* wrong = std::get_if<WrongLength>(&status)) return wrong->path;
  return originalPath;
}

std::string RelinkSearch::Row::displayPath() const {
  return MissingFootage::displayPath(path());
}

RelinkSearch::RelinkSearch(QObject* parent) : QObject(parent) {}

// Signals the worker without waiting for it. The worker may outlive this object, as it shares
// ownership of the flag and reaches the object only through a QPointer.
RelinkSearch::~RelinkSearch() {
  if (cancelled_) cancelled_->store(true);
}

std::vector<AssetRelink> RelinkSearch::found() const {
  std::vector<AssetRelink> out;
  for (const auto& row : rows_)
    if (const auto* f = std::get_if<Found>(&row.status)) out.push_back(f->relink);
  return out;
}

// Shows a fixed state without starting a worker; a snapshot that names a current folder counts as
// running.
void RelinkSearch::load(const Snapshot& snapshot) {
  folder_ = snapshot.folder;
  current_ = snapshot.current;
  rows_ = snapshot.rows;
  running_ = snapshot.current.has_value();
  Q_EMIT changed();
}

// Rows are compared with their status, so an unchanged list of waiting takes emits nothing, while
// a row left as found by an earlier search differs and goes back to waiting.
void RelinkSearch::reset(const std::vector<MediaAsset>& missing, const Dailies& dailies) {
  std::vector<Row> rows;
  for (const auto& asset : missing)
    rows.push_back({asset.id, MissingFootage::label(asset, dailies), asset.path, Waiting{}});
  if (rows == rows_) return;
  rows_ = std::move(rows);
  Q_EMIT changed();
}

void RelinkSearch::cancel() {
  if (cancelled_) cancelled_->store(true);
  cancelled_.reset();
  // Raised even when nothing runs, so that a change still in the event queue can't match the
  // generation of a later search.
  ++generation_;
  if (running_) {
    running_ = false;
    Q_EMIT changed();
  }
}

void RelinkSearch::apply(uint64_t generation, const std::function<void()>& change) {
  if (generation != generation_) return;
  change();
  Q_EMIT changed();
}

// Emits nothing itself, since apply() emits once after the whole change. An unknown id leaves the
// rows as they are.
void RelinkSearch::setRow(const std::string& id, Status status) {
  for (auto& row : rows_)
    if (row.id == id) {
      row.status = std::move(status);
      return;
    }
}

// The slash test keeps a mere shared prefix from counting as below: with the mount folder
// /media/card, /media/card/day1 gives both folders, but /media/cardB would give just itself.
// Choosing the mount folder itself gives one root, as it is not longer than the mount path.
std::vector<std::string> RelinkSearch::roots(const std::string& folder) {
  const std::string chosen = standardizedPath(folder);
  std::vector<std::string> out{chosen};
  if (auto v = MissingFootage::volume(chosen))
    if (chosen.size() > v->mountFolder.size() && chosen.compare(0, v->mountFolder.size(), v->mountFolder) == 0 &&
        chosen[v->mountFolder.size()] == '/')
      out.push_back(v->mountFolder);
  return out;
}

std::string RelinkSearch::key(const std::string& name) {
  // Composing leaves plain ASCII unchanged, so such names skip that step. Other names need it,
  // because an accented letter may be stored as one code point or as a letter plus a mark, and the
  // two must compare equal.
  if (ascii(name)) return text::lowercased(name);
  return text::lowercased(text::nfc(name));
}

std::vector<std::string> RelinkSearch::files(const std::set<std::string>& names, const std::string& root,
                                             const std::set<std::string>& skipping) {
  std::vector<std::string> out;
  std::error_code error;
  fs::recursive_directory_iterator it(standardizedPath(root), fs::directory_options::skip_permission_denied, error);
  const fs::recursive_directory_iterator end;
  // An error in opening or advancing ends the loop without throwing, and the files gathered so far
  // are returned; a root that can't be opened gives an empty list.
  for (; !error && it != end; it.increment(error)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code ignored;
    const bool folder = entry.is_directory(ignored) && !entry.is_symlink(ignored);
    if (name.empty() || name[0] == '.') {
      if (folder) it.disable_recursion_pending();
      continue;
    }
    // Skipped folders are compared as whole path strings, which is why the walk starts from a
    // standardized root and start() records its roots in the same form.
    if (folder && (name.ends_with(".korvessan") || (!skipping.empty() && skipping.count(entry.path().string())))) {
      it.disable_recursion_pending();
      continue;
    }
    if (names.count(key(name))) out.push_back(entry.path().string());
  }
  return out;
}

std::optional<AssetRelink> RelinkSearch::measure(const std::string& file, const MediaAsset& take) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  MediaTime duration = take.duration;
  // An image is not inspected: its take's own duration goes into the comparison and into the
  // relink. Any other file that can't be inspected counts as no match.
  if (!take.isImage) {
    try {
      duration = MediaInspector::inspect(file, std::nullopt).duration;
    } catch (const std::exception&) {
      return std::nullopt;
    }
  }
  if (!FootageMatch::durationMatches(take, duration)) return std::nullopt;
  AssetRelink relink;
  relink.assetID = take.id;
  relink.path = file;
  relink.fileSize = int64_t(st.st_size);
  // Whole seconds plus the nanosecond part: 100 s and 500000000 ns give 100.5.
  relink.modifiedAt = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
  relink.duration = duration;
  return relink;
}

void RelinkSearch::start(const std::string& folder, const std::vector<MediaAsset>& missing, const Dailies& dailies) {
  // Must come before generation_ is read below, as it raises the number; the new search then owns
  // the value its posts carry.
  cancel();
  reset(missing, dailies);
  folder_ = folder;
  for (auto& row : rows_) row.status = Searching{};
  running_ = true;
  if (missing.empty()) {
    running_ = false;
    current_.reset();
    Q_EMIT changed();
    return;
  }
  Q_EMIT changed();

  const uint64_t generation = generation_;
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  cancelled_ = cancelled;
  QPointer<RelinkSearch> self(this);
  // Every change goes through the main thread and lands only while this is
  // still the search the sheet shows.
  auto post = [self, generation](std::function<void(RelinkSearch&)> change) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, change = std::move(change)] {
      if (self) self->apply(generation, [&] { change(*self); });
    });
  };
  QThreadPool::globalInstance()->start([missing, folder, cancelled, post] {
    std::set<std::string> names;
    for (const auto& take : missing) names.insert(key(lastComponent(take.path)));
    std::set<std::string> searched;
    std::set<std::string> foundIDs;
    std::set<std::string> wrongIDs;
    for (const std::string& root : roots(folder)) {
      // Once all takes are found in the chosen folder, the rest of the volume is not walked.
      if (foundIDs.size() == missing.size()) break;
      post([name = lastComponent(root)](RelinkSearch& s) { s.current_ = name; });
      const auto walked = files(names, root, searched);
      // Keeps the second walk out of the folder already covered: after /media/card/day1, the walk
      // of /media/card passes day1 over.
      searched.insert(standardizedPath(root));
      if (cancelled->load()) return;
      std::vector<MediaAsset> pending;
      // Takes with a wrong length stay pending, so the next root may still turn their row to
      // found.
      for (const auto& take : missing)
        if (!foundIDs.count(take.id)) pending.push_back(take);
      const auto candidates = FootageMatch::candidates(pending, walked);
      for (const auto& take : pending) {
        auto it = candidates.find(take.id);
        if (it == candidates.end() || it->second.empty()) continue;
        // Two takes of one name and length may both match one file: the
        // store refuses that relink, where handing the second take the
        // next file of that name could swap the two takes unseen.
        const auto& files = it->second;
        post([name = lastComponent(fs::path(files.front()).parent_path().string())](RelinkSearch& s) {
          s.current_ = name;
        });
        std::optional<AssetRelink> relink;
        for (const auto& file : files) {
          relink = measure(file, take);
          if (relink || cancelled->load()) break;
        }
        if (cancelled->load()) return;
        if (relink) {
          foundIDs.insert(take.id);
          post([id = take.id, found = *relink](RelinkSearch& s) { s.setRow(id, Found{found}); });
        } else if (!wrongIDs.count(take.id)) {
          wrongIDs.insert(take.id);
          post([id = take.id, last = files.back()](RelinkSearch& s) { s.setRow(id, WrongLength{last}); });
        }
      }
    }
    // Rows already marked found or wrong length keep that status; those no root had a candidate
    // for are settled here.
    post([](RelinkSearch& s) {
      for (auto& row : s.rows_)
        if (std::holds_alternative<Searching>(row.status)) row.status = NotFound{};
      s.running_ = false;
      s.current_.reset();
    });
  });
}

}  // namespace korvessan
