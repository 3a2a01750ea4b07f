// `korvessan mcp --project <film>` while the film's files are cut,
// overwritten or replaced in place under it: nothing it acknowledged is
// lost, nothing of another film is mixed into the film, and it lives on.

#include "LiveServer.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

// What a call of the film's inspect tool answered: "ok" or the refusal's code.
std::string inspect(LiveServer& server, int id) {
  server.send(callLine(id, "korvessan_inspect", JSONValue::object()));
  auto line = server.readLine();
  if (!line) return "no answer";
  JSONValue result = json::parse(*line)["result"];
  if (result["isError"] != true) return "ok";
  return json::parse(result["content"][0]["text"].get<std::string>())["code"].get<std::string>();
}

// Bytes written over a file in place from `at` to its end, its length kept.
void overwrite(const fs::path& file, uintmax_t at, char byte) {
  const auto size = fs::file_size(file);
  ASSERT_GT(size, at);
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp(static_cast<std::streamoff>(at));
  const std::string noise(static_cast<size_t>(size - at), byte);
  bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
}

// The film's index cut short under the server, which maps it: every call
// after, a read first, is answered (the first may be refused as the film
// gone), the server ends on its input, and the database file alone holds
// every comment acknowledged.
TEST(FilmFilesServer, AnIndexCutShortUnderTheServerLosesNothingAndEndsNoCall) {
  for (uintmax_t length : {uintmax_t(0), uintmax_t(16384)}) {
    SCOPED_TRACE(length);
    HeldFilm film;
    const fs::path folder = film.path;
    LiveServer server(film.path);
    handshake(server);
    std::set<std::string> acknowledged;
    int id = 0;
    for (int i = 0; i < 10; ++i) {
      const std::string text = "before " + std::to_string(i);
      ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
      acknowledged.insert(text);
    }
    const fs::path index = folder / "project.sqlite-shm";
    ASSERT_GT(fs::file_size(index), length);
    fs::resize_file(index, length);
    const std::string read = inspect(server, ++id);
    EXPECT_TRUE(read == "ok" || read == "project_gone") << read;
    for (int i = 0; i < 10; ++i) {
      const std::string text = "after " + std::to_string(i);
      JSONValue answer = addComment(server, ++id, text);
      if (answer.contains("ok"))
        acknowledged.insert(text);
      else
        EXPECT_EQ(answer["refused"], "project_gone") << json::dump(answer);
      if (i > 0) {
        EXPECT_EQ(answer, (JSONValue{{"ok", true}}));
      }
    }
    EXPECT_EQ(inspect(server, ++id), "ok");
    server.closeInput();
    ASSERT_EQ(server.waitForExit(30s), 0);
    EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
  }
}

// The log's frames overwritten in place under the server, its header kept:
// the write that meets them is refused as the film gone and they are never
// checkpointed into the database file, which holds what the server held
// and every write after.
TEST(FilmFilesServer, ALogOverwrittenInPlaceIsNeverCheckpointedAndLosesNothingAcknowledged) {
  HeldFilm film;
  const fs::path folder = film.path;
  LiveServer server(film.path);
  handshake(server);
  std::set<std::string> acknowledged;
  int id = 0;
  for (int i = 0; i < 20; ++i) {
    const std::string text = "before " + std::to_string(i);
    ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
    acknowledged.insert(text);
  }
  overwrite(folder / "project.sqlite-wal", 32, '\xA5');
  JSONValue first = addComment(server, ++id, "after 0");
  EXPECT_EQ(first["refused"], "project_gone") << json::dump(first);
  for (int i = 1; i <= 20; ++i) {
    const std::string text = "after " + std::to_string(i);
    JSONValue answer = addComment(server, ++id, text);
    EXPECT_EQ(answer, (JSONValue{{"ok", true}}));
    if (answer.contains("ok")) acknowledged.insert(text);
  }
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
}

// The film's database overwritten in place with another film's bytes, as
// `cp other/project.sqlite .` does (the same file, the same length): the
// write that meets it is refused as the film gone, the served film's log is
// never checkpointed or replayed into the other's file, and the file left
// is the other film, whole.
TEST(FilmFilesServer, ADatabaseOverwrittenWithAnotherFilmsBytesIsNeverWrittenInto) {
  HeldFilm film;
  const fs::path folder = film.path;
  const fs::path other = film.folder / "Other.korvessan";
  std::string otherID;
  {
    auto store = ProjectStore::create(other, "Held");
    otherID = store->read().id;
  }
  LiveServer server(film.path);
  handshake(server);
  int id = 0;
  for (int i = 0; i < 10; ++i)
    ASSERT_EQ(addComment(server, ++id, "served " + std::to_string(i)), (JSONValue{{"ok", true}}));
  const fs::path database = folder / "project.sqlite";
  struct stat before {};
  ASSERT_EQ(::stat(database.c_str(), &before), 0);
  ASSERT_EQ(fs::file_size(other / "project.sqlite"), fs::file_size(database));
  fs::copy_file(other / "project.sqlite", database, fs::copy_options::overwrite_existing);
  struct stat after {};
  ASSERT_EQ(::stat(database.c_str(), &after), 0);
  ASSERT_EQ(after.st_ino, before.st_ino);
  ASSERT_EQ(after.st_size, before.st_size);

  JSONValue first = addComment(server, ++id, "after 0");
  EXPECT_EQ(first["refused"], "project_gone") << json::dump(first);
  std::set<std::string> acknowledged;
  for (int i = 1; i < 5; ++i) {
    const std::string text = "after " + std::to_string(i);
    if (addComment(server, ++id, text).contains("ok")) acknowledged.insert(text);
  }
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  // Only what was written into the other film once it was the one there.
  EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
  ProjectStore opened(folder);
  EXPECT_EQ(opened.read().id, otherID);
}

// The film's manifest deleted under the server: the server, which knows the
// film it writes, writes it back, and the film opens after its ending with
// every comment acknowledged.
TEST(FilmFilesServer, AManifestDeletedUnderTheServerIsWrittenBack) {
  HeldFilm film;
  const fs::path folder = film.path;
  const std::string manifest = [&] {
    std::ifstream in(folder / "manifest.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  LiveServer server(film.path);
  handshake(server);
  std::set<std::string> acknowledged;
  int id = 0;
  for (int i = 0; i < 10; ++i) {
    if (i == 5) {
      ASSERT_TRUE(fs::remove(folder / "manifest.json"));
    }
    const std::string text = "comment " + std::to_string(i);
    ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
    acknowledged.insert(text);
  }
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  std::ifstream written(folder / "manifest.json");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), manifest);
  EXPECT_NO_THROW(ProjectStore opened(folder));
  EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
}

// The film's log deleted under a running server, and the film opened by a
// second program before the server writes again: refused as gone, with the
// sentence that says why, and nothing made beside the film; opened once the
// server has written again, with every comment it acknowledged.
TEST(FilmFilesServer, ASecondOpenerOfAFilmWhoseLogWentUnderTheServerSaysSoAndOpensOnceItWrites) {
  HeldFilm film;
  const fs::path folder = film.path;
  LiveServer server(film.path);
  handshake(server);
  std::set<std::string> acknowledged;
  int id = 0;
  for (int i = 0; i < 10; ++i) {
    const std::string text = "before " + std::to_string(i);
    ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
    acknowledged.insert(text);
  }
  ASSERT_TRUE(fs::remove(folder / "project.sqlite-wal"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    try {
      ProjectStore opened(folder);
      ADD_FAILURE() << "opened while the server held the deleted log";
    } catch (const KorvessanError& e) {
      EXPECT_EQ(e.code(), ProjectStore::goneCode) << e.message();
      EXPECT_EQ(e.message(), "The film’s log at " + folder.string() +
                                 " was deleted while another program had the film open, so the film can’t be opened "
                                 "until that program saves it again.");
    }
    EXPECT_FALSE(fs::exists(folder / "project.sqlite-wal"));
  }
  JSONValue first = addComment(server, ++id, "after 0");
  if (first.contains("ok")) acknowledged.insert("after 0");
  for (int i = 1; i < 3; ++i) {
    const std::string text = "after " + std::to_string(i);
    ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
    acknowledged.insert(text);
  }
  try {
    ProjectStore opened(folder);
    EXPECT_GE(opened.read().editRevision, 0);
  } catch (const KorvessanError& e) {
    ADD_FAILURE() << e.code() << ": " << e.message();
  }
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
}

// Under a limit on the size of the files it writes, the server takes a write
// past it as a failed write: refused with a code of its own, never the end
// of the process, and every comment acknowledged before is in the database
// file alone once it ends.
TEST(FilmFilesServer, AWritePastTheFileSizeLimitIsRefusedAndLosesNothingAcknowledged) {
  HeldFilm film;
  const fs::path folder = film.path;
  LiveServer server(film.path, Confinement{RLIM_INFINITY, ::getuid(), thisEnvironment(), 1 << 20});
  handshake(server);
  std::set<std::string> acknowledged;
  std::set<std::string> refusals;
  int id = 0;
  for (int i = 0; i < 300 && refusals.empty(); ++i) {
    const std::string text = std::to_string(i) + " " + std::string(2000, 'a' + i % 26);
    JSONValue answer = addComment(server, ++id, text);
    ASSERT_FALSE(answer.is_null()) << "no answer to comment " << i;
    if (answer.contains("ok"))
      acknowledged.insert(text);
    else
      refusals.insert(answer["refused"].get<std::string>() + ": " + answer["message"].get<std::string>());
  }
  EXPECT_GT(acknowledged.size(), 10u);
  EXPECT_EQ(refusals, (std::set<std::string>{"file_too_large: The database can’t grow past the largest file this "
                                             "program may write, so this change wasn’t saved."}));
  EXPECT_EQ(inspect(server, ++id), "ok");
  server.closeInput();
  ASSERT_EQ(server.waitForExit(30s), 0);
  EXPECT_EQ(commentsInAWholeFile(folder, film.folder / "copy"), acknowledged);
}

// The film's folder renamed under a running server (mv), which then ends on
// a signal, with a read or a write after the move or none: the database
// file in the moved folder, read alone, holds every comment acknowledged,
// and nothing is made at the old place.
TEST(FilmFilesServer, AFolderRenamedUnderTheServerHoldsEveryAcknowledgedCommentAfterItsEnding) {
  struct Case {
    const char* name;
    int signal;
    const char* after;  // the call made after the move, if any
  } cases[] = {
      {"SIGINT", SIGINT, nullptr},
      {"SIGTERM", SIGTERM, nullptr},
      {"SIGTERM after a read", SIGTERM, "read"},
      {"SIGINT after a write", SIGINT, "write"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldFilm film;
    const fs::path folder = film.path;
    const fs::path moved = film.folder / "Renamed.korvessan";
    LiveServer server(film.path);
    handshake(server);
    std::set<std::string> acknowledged;
    int id = 0;
    for (int i = 0; i < 12; ++i) {
      const std::string text = "before " + std::to_string(i);
      ASSERT_EQ(addComment(server, ++id, text), (JSONValue{{"ok", true}}));
      acknowledged.insert(text);
    }
    ASSERT_GT(fs::file_size(folder / "project.sqlite-wal"), 0u);
    fs::rename(folder, moved);
    if (c.after && std::string_view(c.after) == "read") {
      const std::string read = inspect(server, ++id);
      EXPECT_TRUE(read == "ok" || read == "project_gone") << read;
    } else if (c.after) {
      JSONValue answer = addComment(server, ++id, "after the move");
      ASSERT_FALSE(answer.is_null());
      if (answer.contains("ok")) acknowledged.insert("after the move");
    }
    ::kill(server.pid(), c.signal);
    ASSERT_EQ(server.waitForExit(30s), 128 + c.signal);
    EXPECT_FALSE(fs::exists(folder)) << "something was made at the old place";
    EXPECT_EQ(commentsInAWholeFile(moved, film.folder / "copy"), acknowledged);
  }
}

}  // namespace
}  // namespace korvessan::testing
