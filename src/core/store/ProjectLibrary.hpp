#pragma once

// The list of films this user has opened or created, kept in projects.sqlite
// outside any film. A film's own folder stays the truth about the film; the
// library only remembers where films are, their names and when they were
// last opened.

#include "core/db/DatabaseQueue.hpp"
#include "core/json/Coding.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class ProjectStore;

struct ProjectEntry {
  std::string id;  // the folder path, as `path`
  std::string name;
  std::string path;
  double lastOpened = 0;
  bool available = false;  // the folder holds a manifest.json now
  std::optional<std::string> projectID;

  bool operator==(const ProjectEntry&) const = default;
};

void toJSON(JSONValue& out, const ProjectEntry& e);
void fromJSON(const JsonIn& in, ProjectEntry& e);

class ProjectLibrary {
public:
  // Opens (creating when missing) the library file; no URL means `defaultURL()`.
  // One that can't be opened is "library_unavailable", in the program's words;
  // one another program held past the busy limit, "database_busy".
  explicit ProjectLibrary(const std::optional<std::filesystem::path>& url = std::nullopt);

  // KORVESSAN_LIBRARY_PATH when set and not empty, else
  // $XDG_DATA_HOME/Korvessan/projects.sqlite; in test mode
  // KorvessanTestData in the temporary folder stands in for the data folder.
  static std::filesystem::path defaultURL();

  // Records or refreshes the store's film under its link-resolved path. A
  // library that can't be written is "library_unwritable", one another
  // program held past the busy limit "database_busy", in the program's
  // words: the film itself is open all the same.
  void registerStore(ProjectStore& store);
  // At most 100 films, most recently opened first.
  std::vector<ProjectEntry> list();
  // Removes the film's row; the path's links are resolved as registering does.
  void forget(const std::filesystem::path& path);

  // A film another program kept out of the library, or the program's ending
  // kept from it, waits to be listed in a folder beside the library file,
  // one small file a film written whole at once, so that the promise to list
  // it outlives the process that made it: its path, id and name as they are
  // now. Registering the film takes it off. Throws "file_error" when it
  // can't be written.
  static void keepUnlisted(const std::filesystem::path& libraryFile, ProjectStore& store);
  // Where the films waiting for `libraryFile` are kept: "<file>.unlisted".
  static std::filesystem::path unlistedFolder(const std::filesystem::path& libraryFile);
  // Lists every film waiting beside the library whose folder still holds it
  // (its database there, its manifest's id the one kept), never over a newer
  // record of it, and drops the rest; those another program's lock keeps
  // out wait on for the next time. Opening the library does this too, within
  // a moment's wait. Never throws.
  void listKept();

  // The manifest's "projectID" of a film folder, or nothing.
  static std::optional<std::string> projectID(const std::filesystem::path& folder);

  DatabaseQueue& database() const { return *database_; }
  const std::filesystem::path& file() const { return file_; }

private:
  std::filesystem::path file_;
  std::unique_ptr<DatabaseQueue> database_;
};

}  // namespace korvessan
