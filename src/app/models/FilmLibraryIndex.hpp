#pragma once

// The index behind the films screen's cards: one per process. It keeps a
// card per film path and reads films again in the background, each only when
// its database changed since it was read. Listing a film never writes it.
// Main thread only, but for `load` and `modified`.

#include "app/models/FilmSummary.hpp"
#include "core/store/ProjectLibrary.hpp"

#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

class FilmLibraryIndex : public QObject {
  Q_OBJECT
public:
  explicit FilmLibraryIndex(QObject* parent = nullptr);
  ~FilmLibraryIndex() override;

  // The process's index, made on first use.
  static FilmLibraryIndex& shared();

  const FilmIndexCard* card(const std::string& path) const;
  const std::map<std::string, FilmIndexCard>& cards() const { return cards_; }
  const std::set<std::string>& loading() const { return loading_; }

  // Starts a load for each available entry not loading already; returns at once.
  void refresh(const std::vector<ProjectEntry>& entries);
  // The summary to list for an entry: its card's, dated unless busy, or the
  // entry's own.
  FilmSummary summary(const ProjectEntry& entry) const;

  // The newer modification time of project.sqlite and its write-ahead log;
  // 0 when neither can be examined.
  static double modified(const std::string& path);
  // Reads one film, or nothing when its stamp still equals `known`. Throws
  // what opening or reading the film throws.
  static std::optional<FilmIndexCard> load(const ProjectEntry& entry, int index, std::optional<double> known);
  // The card of a store already open (the stamp left at 0).
  static FilmIndexCard read(ProjectStore& store, const std::string& path);

  // The "trashedFilms" memory.
  static void noteTrashed(const std::string& path);
  static void noteRestored(const std::string& path);
  // Names the film anew inside it and in the library; a blank or unchanged
  // name writes nothing. Throws the store's and the library's errors.
  static void rename(const std::string& path, const std::string& name);

Q_SIGNALS:
  void cardsChanged();
  // The last load under way ended.
  void settled();

private:
  std::map<std::string, FilmIndexCard> cards_;
  std::set<std::string> loading_;
  QThreadPool pool_;
};

}  // namespace korvessan
