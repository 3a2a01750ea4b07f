/*
 * Keeps film folders in the desktop's shared list of recent files, read and written through GLib's
 * bookmark file API. Entries registered under the application name "Korvessan" are the ones listed
 * or cleared, so that name must match in add, films and clear. Each of the three loads the whole
 * list into memory first; add and clear then write the whole list back, which is why entries of
 * other programs have to survive the round trip.
 */
#include "app/shell/DesktopRecentDocuments.hpp"

#include "core/support/KorvessanLog.hpp"
#include "core/support/KorvessanPaths.hpp"

#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>

namespace korvessan::DesktopRecentDocuments {

namespace {

namespace fs = std::filesystem;

struct BookmarksFree {
  void operator()(GBookmarkFile* b) const { g_bookmark_file_free(b); }
};
struct TextFree {
  void operator()(char* s) const { g_free(s); }
};

void logFailure(const fs::path& list, const std::string& why) {
  KorvessanLog::warning("The list of recent files at " + list.string() + " wasn’t updated: " + why, "app");
}

}  // namespace

fs::path defaultList() {
  return KorvessanPaths::dataHome() / "recently-used.xbel";
}

void add(const fs::path& folder, const fs::path& list) {
  std::error_code ec;
  // Makes equal paths compare equal: "/films/./Day/" becomes "/films/Day/" here, and the step
  // below drops the last slash.
  fs::path absolute = fs::absolute(folder, ec).lexically_normal();
  if (ec) return logFailure(list, ec.message());
  // A normal form without a trailing separator, so one film is one entry.
  if (absolute.has_parent_path() && absolute.filename().empty()) absolute = absolute.parent_path();

  GError* error = nullptr;
  std::unique_ptr<char, TextFree> uri(g_filename_to_uri(absolute.c_str(), nullptr, &error));
  if (!uri) {
    std::string why = error ? error->message : "the path isn’t a file address";
    g_clear_error(&error);
    return logFailure(list, why);
  }

  std::unique_ptr<GBookmarkFile, BookmarksFree> bookmarks(g_bookmark_file_new());
  if (!g_bookmark_file_load_from_file(bookmarks.get(), list.c_str(), &error)) {
    // Both the kind of error and its message are taken before the clear frees them. The clear also
    // resets the pointer to null, as GLib requires before the write below can use it again. A
    // missing list is no failure: the empty bookmark file is filled and written as a new one.
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    std::string why = error ? error->message : "it can’t be read";
    g_clear_error(&error);
    // Other programs' entries live there too: a list we can't read is never replaced.
    if (!missing) return logFailure(list, why);
  }

  // Creates the entry if the address isn't listed yet, otherwise updates it.
  g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), "inode/directory");
  g_bookmark_file_set_title(bookmarks.get(), uri.get(), absolute.stem().c_str());
  // Registering again refreshes the application's time stamp, which films sorts by, so a film
  // added twice moves to the front instead of appearing twice.
  g_bookmark_file_add_application(bookmarks.get(), uri.get(), "Korvessan", "korvessan-app --project %f");

  // The result isn't checked here: without the folder the write below fails and logs the reason.
  fs::create_directories(list.parent_path(), ec);
  if (!g_bookmark_file_to_file(bookmarks.get(), list.c_str(), &error)) {
    std::string why = error ? error->message : "it can’t be written";
    g_clear_error(&error);
    logFailure(list, why);
  }
}

namespace {

// The smart pointer holds a null-ended array of strings, and g_strfreev frees the strings along
// with the array.
struct ListFree {
  void operator()(char** v) const { g_strfreev(v); }
};

// The list as it stands, or none when it can't be read (missing included).
std::unique_ptr<GBookmarkFile, BookmarksFree> load(const fs::path& list) {
  std::unique_ptr<GBookmarkFile, BookmarksFree> bookmarks(g_bookmark_file_new());
  GError* error = nullptr;
  if (!g_bookmark_file_load_from_file(bookmarks.get(), list.c_str(), &error)) {
    g_clear_error(&error);
    return nullptr;
  }
  return bookmarks;
}

}  // namespace

std::vector<fs::path> films(const fs::path& list) {
  std::vector<fs::path> out;
  auto bookmarks = load(list);
  if (!bookmarks) return out;
  gsize count = 0;
  std::unique_ptr<char*, ListFree> uris(g_bookmark_file_get_uris(bookmarks.get(), &count));
  std::vector<std::pair<std::int64_t, fs::path>> found;
  for (gsize i = 0; i < count; ++i) {
    const char* uri = uris.get()[i];
    if (!g_bookmark_file_has_application(bookmarks.get(), uri, "Korvessan", nullptr)) continue;
    // Gives null for an address that isn't a local file, and that entry is passed over.
    std::unique_ptr<char, TextFree> file(g_filename_from_uri(uri, nullptr, nullptr));
    if (!file) continue;
    const fs::path folder(file.get());
    std::error_code ec;
    // Films since moved or deleted stay in the stored list but are left out of the result.
    if (!fs::is_regular_file(folder / "manifest.json", ec)) continue;
    GDateTime* stamp = nullptr;
    g_bookmark_file_get_application_info(bookmarks.get(), uri, "Korvessan", nullptr, nullptr, &stamp, nullptr);
    // The stamp still belongs to the bookmark file, so it isn't freed here. An entry without one
    // counts as 0 and sorts behind later dates.
    found.emplace_back(stamp ? g_date_time_to_unix(stamp) : 0, folder);
  }
  // Newest first, with ties kept in list order: stamps 50, 90, 90 come out as the two 90s in their
  // listed order, then 50.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& [stamp, folder] : found) out.push_back(std::move(folder));
  return out;
}

void clear(const fs::path& list) {
  auto bookmarks = load(list);
  if (!bookmarks) return;
  gsize count = 0;
  // The addresses are copies, so removing entries inside the loop doesn't disturb the walk.
  std::unique_ptr<char*, ListFree> uris(g_bookmark_file_get_uris(bookmarks.get(), &count));
  bool changed = false;
  for (gsize i = 0; i < count; ++i) {
    const char* uri = uris.get()[i];
    if (!g_bookmark_file_has_application(bookmarks.get(), uri, "Korvessan", nullptr)) continue;
    g_bookmark_file_remove_application(bookmarks.get(), uri, "Korvessan", nullptr);
    gsize left = 0;
    std::unique_ptr<char*, ListFree> apps(g_bookmark_file_get_applications(bookmarks.get(), uri, &left, nullptr));
    // An entry that another program registered too stays, without this application's name on it.
    if (left == 0) g_bookmark_file_remove_item(bookmarks.get(), uri, nullptr);
    changed = true;
  }
  // With nothing removed the file isn't rewritten.
  if (!changed) return;
  GError* error = nullptr;
  if (!g_bookmark_file_to_file(bookmarks.get(), list.c_str(), &error)) {
    std::string why = error ? error->message : "it can’t be written";
    g_clear_error(&error);
    logFailure(list, why);
  }
}

}  // namespace korvessan::DesktopRecentDocuments
