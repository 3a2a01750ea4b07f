#include "core/store/ProjectLibrary.hpp"

#include "core/assets/Files.hpp"
#include "core/json/JsonReading.hpp"
#include "core/store/FilmManifest.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> libraryEnvironment(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// Application Support; under test a folder of the temporary folder, so tests
// never touch the user's own library.
fs::path dataFolder() {
  if (KorvessanPaths::isTesting()) return KorvessanPaths::temporaryFolder() / "KorvessanTestData";
  return KorvessanPaths::dataHome();
}

// Both recording and forgetting name a film by its path with links resolved;
// a folder that is gone resolves as far as it still exists.
std::string resolvedFilmPath(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path), ec);
  if (ec) p = fs::absolute(path).lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool fileExists(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The file that keeps one film waiting to be listed, named for its path
// (FNV-1a, 64 bits), which it holds whole.
fs::path unlistedEntry(const fs::path& libraryFile, const std::string& filmPath) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : filmPath) hash = (hash ^ c) * 1099511628211ull;
  static const char digits[] = "0123456789abcdef";
  std::string name(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) name[size_t(i)] = digits[hash & 15];
  return ProjectLibrary::unlistedFolder(libraryFile) / (name + ".json");
}

}  // namespace

void toJSON(JSONValue& out, const ProjectEntry& e) {
  out = JSONValue::object();
  put(out, "id", e.id);
  put(out, "name", e.name);
  put(out, "path", e.path);
  put(out, "lastOpened", e.lastOpened);
  put(out, "available", e.available);
  put(out, "projectID", e.projectID);
}

void fromJSON(const JsonIn& in, ProjectEntry& e) {
  in.req("id", e.id);
  in.req("name", e.name);
  in.req("path", e.path);
  in.req("lastOpened", e.lastOpened);
  in.req("available", e.available);
  in.opt("projectID", e.projectID);
}

fs::path ProjectLibrary::defaultURL() {
  if (auto path = libraryEnvironment("KORVESSAN_LIBRARY_PATH")) return *path;
  return dataFolder() / "Korvessan" / "projects.sqlite";
}

namespace {

// SQLite's refusals of a file this user may not write (or make beside it).
bool cantWrite(const DatabaseError& e) {
  const int code = e.primaryCode();
  return code == SQLITE_READONLY || code == SQLITE_CANTOPEN || code == SQLITE_PERM || code == SQLITE_AUTH;
}

}  // namespace

ProjectLibrary::ProjectLibrary(const std::optional<fs::path>& url) : file_(url.value_or(defaultURL())) {
  const auto unavailable = [&](const std::string& why) {
    return KorvessanError("library_unavailable", "The film library at " + file_.string() + " can’t be opened (" + why +
                                                     "), so no film can be listed. Make its folder one this "
                                                     "program can write, or set KORVESSAN_LIBRARY_PATH to one that "
                                                     "is.");
  };
  std::error_code ec;
  if (file_.has_parent_path()) {
    fs::create_directories(file_.parent_path(), ec);
    if (ec) throw unavailable(ec.message());
  }
  // Its waits on another program, in every lock mode it may hold the
  // library in, share one limit.
  const DatabaseQueue::WaitsUntil oneLimit(std::chrono::steady_clock::now() + DatabaseConfiguration().busyTimeout);
  try {
    database_ = std::make_unique<DatabaseQueue>(file_.string());
    // Made once: a library another program is writing is read, not waited for.
    const bool made = database_->read([](Database& db) {
      return db.fetchValue("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = 'projects'")->integer() >
             0;
    });
    if (!made)
      database_->write([](Database& db) {
        db.execute(
            "CREATE TABLE IF NOT EXISTS projects (path TEXT PRIMARY KEY, project_id TEXT NOT NULL, "
            "name TEXT NOT NULL, last_opened DOUBLE NOT NULL)");
      });
  } catch (const DatabaseError& e) {
    // Held, not unfit: the same library opens once it is let go.
    if (e.isBusy())
      throw KorvessanError("database_busy", "The film library at " + file_.string() +
                                                " can’t be opened: another program held it past 10 seconds. Try "
                                                "again in a moment.");
    if (!cantWrite(e)) throw;
    throw unavailable("it can’t be written");
  }
  // The films an earlier process promised a listing, within a moment: a
  // library still held keeps them for the next call that reaches it.
  const DatabaseQueue::WaitsUntil aMoment(std::chrono::steady_clock::now() + std::chrono::milliseconds(200));
  listKept();
}

void ProjectLibrary::registerStore(ProjectStore& store) {
  Project document = store.read();
  std::string path = resolvedFilmPath(store.url());
  try {
    database_->write([&](Database& db) {
      db.execute(
          "INSERT INTO projects (path, project_id, name, last_opened) VALUES (?, ?, ?, ?) "
          "ON CONFLICT(path) DO UPDATE SET project_id=excluded.project_id, name=excluded.name, "
          "last_opened=excluded.last_opened",
          {path, document.id, document.name, store::now()});
    });
    // Listed now, it waits no more; one a lock kept out stays waiting.
    ::unlink(unlistedEntry(file_, path).c_str());
  } catch (const DatabaseError& e) {
    if (e.isBusy())
      throw KorvessanError("database_busy", "Another program held the film library at " + file_.string() +
                                                " past 10 seconds, so the film at " + path +
                                                " isn’t listed in it; the film itself is open.");
    if (!cantWrite(e)) throw;
    throw KorvessanError("library_unwritable", "The film library at " + file_.string() +
                                                   " can’t be written, so the film at " + path +
                                                   " isn’t listed in it; the film itself is open.");
  }
}

std::vector<ProjectEntry> ProjectLibrary::list() {
  std::vector<Row> rows;
  try {
    rows = database_->read(
        [](Database& db) { return db.fetchAll("SELECT * FROM projects ORDER BY last_opened DESC LIMIT 100"); });
  } catch (const DatabaseError& e) {
    // SQLite's words name no library; a wait its call's cancel gave up
    // says nothing of it.
    if (!e.isBusy() || DatabaseQueue::waitsStopped()) throw;
    throw KorvessanError("database_busy", "Another program held the film library at " + file_.string() +
                                              " past 10 seconds, so no film was listed. Call it again in a moment.");
  }
  std::vector<ProjectEntry> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    ProjectEntry e;
    e.path = row.text("path");
    e.id = e.path;
    e.name = row.text("name");
    e.lastOpened = row.real("last_opened");
    e.projectID = row.optionalText("project_id");
    e.available = fileExists(fs::path(e.path) / "manifest.json");
    out.push_back(std::move(e));
  }
  return out;
}

void ProjectLibrary::forget(const fs::path& path) {
  // The row goes by the path exactly as passed: callers that know a film
  // through a link forget its resolved path themselves.
  database_->write([&](Database& db) { db.execute("DELETE FROM projects WHERE path = ?", {path.string()}); });
}

fs::path ProjectLibrary::unlistedFolder(const fs::path& libraryFile) {
  return libraryFile.parent_path() / (libraryFile.filename().string() + ".unlisted");
}

void ProjectLibrary::keepUnlisted(const fs::path& libraryFile, ProjectStore& store) {
  const std::string path = resolvedFilmPath(store.url());
  std::string name = fs::path(path).stem().string();
  try {
    name = store.read().name;
  } catch (const KorvessanError&) {
    // Its folder's name stands in until the film is listed again.
  }
  const std::string entry = json::dump(JSONValue{{"lastOpened", store::now()},
                                                 {"name", name},
                                                 {"path", path},
                                                 {"projectID", FilmManifest::projectID(path).value_or("")}});
  const fs::path kept = unlistedEntry(libraryFile, path);
  // Another process may take away the folder it emptied as this one writes.
  for (int attempt = 0;; ++attempt) {
    std::error_code ec;
    // It names films and where they are: the owner's to read alone.
    fs::create_directories(kept.parent_path(), ec);
    ::chmod(kept.parent_path().c_str(), 0700);
    try {
      AssetFiles::writeAtomically(kept, entry);
      return;
    } catch (const KorvessanError&) {
      if (attempt > 0) throw;
    }
  }
}

void ProjectLibrary::listKept() {
  const fs::path folder = unlistedFolder(file_);
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Not a temporary being written.
    if (!name.empty() && name.front() != '.' && it->path().extension() == ".json") entries.push_back(it->path());
  }
  if (entries.empty()) return;
  for (const fs::path& entry : entries) {
    const std::optional<std::string> bytes = AssetFiles::read(entry, 1 << 16);
    const std::optional<JSONValue> kept = bytes ? json::tryParse(*bytes) : std::nullopt;
    const auto text = [&](const char* key) { return kept ? json::asString(json::member(*kept, key)) : std::nullopt; };
    const auto written = text("path"), id = text("projectID"), name = text("name");
    // Under the film's own path, as a film opened is: one film however its
    // entry spells the way to it.
    const std::optional<std::string> path =
        written && fs::path(*written).is_absolute() ? std::optional(resolvedFilmPath(*written)) : std::nullopt;
    // A time that is no real time, or one to come, would pin the film first
    // and rename a film listed since: such an entry lists a film not listed
    // yet, at the time its file was written, and changes no listed one.
    std::optional<double> at = kept ? json::asDouble(json::member(*kept, "lastOpened")) : std::nullopt;
    const double now = store::now();
    const bool real = at && std::isfinite(*at) && *at > 0 && *at <= now;
    if (!real) {
      struct stat file {};
      at = ::stat(entry.c_str(), &file) == 0 ? std::min(double(file.st_mtim.tv_sec), now) : now;
    }
    // A film that left its folder (to the trash, say), or another in its place, is listed no more.
    struct stat seen {};
    const bool there = path && id && name && !id->empty() &&
                       ::lstat((fs::path(*path) / "project.sqlite").c_str(), &seen) == 0 &&
                       FilmManifest::projectID(*path) == id;
    if (there) {
      try {
        database_->write([&](Database& db) {
          db.execute(std::string("INSERT INTO projects (path, project_id, name, last_opened) VALUES (?, ?, ?, ?) ") +
                         (real ? "ON CONFLICT(path) DO UPDATE SET project_id=excluded.project_id, name=excluded.name, "
                                 "last_opened=excluded.last_opened WHERE excluded.last_opened > projects.last_opened"
                               : "ON CONFLICT(path) DO NOTHING"),
                     {*path, *id, *name, *at});
        });
      } catch (...) {
        // Held, or refused: it waits for the next time.
        return;
      }
    }
    // Listed, or gone: unless it was kept again meanwhile.
    if (AssetFiles::read(entry, 1 << 16) == bytes) ::unlink(entry.c_str());
  }
  ::rmdir(folder.c_str());
}

std::optional<std::string> ProjectLibrary::projectID(const fs::path& folder) {
  return FilmManifest::projectID(folder);
}

}  // namespace korvessan
