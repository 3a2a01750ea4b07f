/*
 * Keeps the films screen's cards fresh without holding up the main thread. A refresh marks films
 * as loading, a pool task compares their file dates with the stamps on their cards, and only
 * changed or unknown films are opened and read. Results come back as queued calls on the main
 * thread, where the cards and the loading set are changed, so neither needs a lock. A film must
 * leave the loading set however its load ends, or later refreshes would skip it.
 */
#include "app/models/FilmLibraryIndex.hpp"

#include "app/models/AppPreferences.hpp"
#include "app/models/FilmDates.hpp"
#include "core/Ids.hpp"
#include "core/store/ProjectStore.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>

namespace korvessan {

namespace {

// Loads at the same time: enough to hide one slow disk, few enough that a
// hundred films never crowd the machine.
constexpr int kLoadThreads = 4;

}  // namespace

FilmLibraryIndex::FilmLibraryIndex(QObject* parent) : QObject(parent) {
  pool_.setMaxThreadCount(kLoadThreads);
  pool_.setThreadPriority(QThread::LowPriority);
}

// Tasks use the pool through a plain pointer, so they must all end before it goes.
FilmLibraryIndex::~FilmLibraryIndex() {
  pool_.waitForDone();
}

// Made on the heap and never deleted, so leaving the process doesn't run the destructor and its
// wait.
FilmLibraryIndex& FilmLibraryIndex::shared() {
  static FilmLibraryIndex* index = new FilmLibraryIndex;
  return *index;
}

// The pointer leads into the map: a later load of the same film replaces the card it shows.
const FilmIndexCard* FilmLibraryIndex::card(const std::string& path) const {
  auto it = cards_.find(path);
  return it == cards_.end() ? nullptr : &it->second;
}

void FilmLibraryIndex::refresh(const std::vector<ProjectEntry>& entries) {
  struct Ask {
    ProjectEntry entry;
    int index;
    std::optional<double> known;
  };
  std::vector<Ask> asks;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ProjectEntry& entry = entries[i];
    // Marked at once, so a path listed twice in the same call is also loaded only once.
    if (!entry.available || loading_.count(entry.path)) continue;
    loading_.insert(entry.path);
    std::optional<double> known;
    // The stamp is copied here because the tasks must not touch the cards.
    if (auto* held = card(entry.path)) known = held->stamp;
    asks.push_back({entry, int(i), known});
  }
  // With nothing to load, `settled` isn't emitted.
  if (asks.empty()) return;
  QPointer<FilmLibraryIndex> self(this);
  QThreadPool* pool = &pool_;
  // One task looks at every film's dates first: an unchanged film then costs
  // its two stats, not a task and a main-thread turn of its own.
  pool_.start([self, pool, asks = std::move(asks)] {
    std::vector<std::string> unchanged;
    for (const Ask& ask : asks) {
      if (ask.known && *ask.known == modified(ask.entry.path)) {
        unchanged.push_back(ask.entry.path);
        continue;
      }
      pool->start([self, ask] {
        std::optional<FilmIndexCard> loaded;
        try {
          // No known stamp is passed, since the dates were compared just above; the film is read
          // in any case.
          loaded = load(ask.entry, ask.index, std::nullopt);
        } catch (const std::exception&) {
          // A film that can't be read keeps the card it had.
        }
        // Posted to the application object, which doesn't depend on the index. The pointer to the
        // index is tested only once the call runs on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path = ask.entry.path, loaded = std::move(loaded)]() mutable {
              if (!self) return;
              self->loading_.erase(path);
              if (loaded) {
                self->cards_[path] = std::move(*loaded);
                Q_EMIT self->cardsChanged();
              }
              // Comes after the card is stored and told, so whoever hears `settled` finds the last
              // card in place.
              if (self->loading_.empty()) Q_EMIT self->settled();
            },
            Qt::QueuedConnection);
      });
    }
    if (unchanged.empty()) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, unchanged = std::move(unchanged)] {
          if (!self) return;
          for (const auto& path : unchanged) self->loading_.erase(path);
          if (self->loading_.empty()) Q_EMIT self->settled();
        },
        Qt::QueuedConnection);
  });
}

// A busy film's status stands alone, while others get the date last opened after a dot. An entry
// without a card shows its date, or that it can't be found.
FilmSummary FilmLibraryIndex::summary(const ProjectEntry& entry) const {
  if (auto* held = card(entry.path)) {
    FilmSummary out = held->summary;
    if (!out.editorBusy) out.status += " · " + FilmDates::shortText(entry.lastOpened);
    return out;
  }
  FilmSummary out;
  out.id = out.path = entry.path;
  out.name = entry.name;
  out.status = entry.available ? FilmDates::shortText(entry.lastOpened) : "Can't find this film";
  return out;
}

double FilmLibraryIndex::modified(const std::string& path) {
  double stamp = 0;
  for (const char* name : {"/project.sqlite", "/project.sqlite-wal"}) {
    struct stat st;
    if (::stat((path + name).c_str(), &st) != 0) continue;
    // Both files count because, with a write-ahead log, a commit can reach the log and leave the
    // database file's date as it was. Dates of 100.5 and 102.25 give 102.25.
    stamp = std::max(stamp, double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
  }
  return stamp;
}

std::optional<FilmIndexCard> FilmLibraryIndex::load(const ProjectEntry& entry, int, std::optional<double> known) {
  if (known && *known == modified(entry.path)) return std::nullopt;
  FilmIndexCard card;
  {
    auto store = ProjectStore::openReadOnly(entry.path);
    card = read(*store, entry.path);
  }
  // Taken once the connection is closed, so that nothing the read left behind
  // counts as a change the next time.
  card.stamp = modified(entry.path);
  return card;
}

void FilmLibraryIndex::noteTrashed(const std::string& path) {
  AppPreferences::noteTrashed(path);
}

void FilmLibraryIndex::noteRestored(const std::string& path) {
  AppPreferences::noteRestored(path);
}

void FilmLibraryIndex::rename(const std::string& path, const std::string& name) {
  const std::string trimmed = QString::fromStdString(name).trimmed().toStdString();
  if (trimmed.empty()) return;
  ProjectStore store(path);
  Project current = store.read();
  // The name is compared after trimming, so added spaces alone write nothing, in the film or in
  // the library.
  if (current.name == trimmed) return;
  std::string key = QString::fromStdString(newUpperUUID()).toLower().toStdString();
  // The revision just read goes along with the change. The library is told only after this
  // succeeds, so a throw here leaves its entry alone.
  store.update(current.editRevision, key, "rename:" + trimmed, "Named the film " + trimmed,
               [&](Project& p) { p.name = trimmed; });
  ProjectLibrary library;
  library.registerStore(store);
}

}  // namespace korvessan
