/*
 * Stores directing, dailies and brief values and reads them back, both through the typed readers
 * and as raw rows through the sqlite3 shell. The values live as JSON payloads under a key in the
 * directing table; mutate decodes one, changes it, stores it and adds an event, all or nothing.
 * The tests hold that a missing value reads as empty, a damaged one fails the read, and a failed
 * change leaves both the value and the events alone.
 */
#include "core/store/BriefStore.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/DirectingValues.hpp"
#include "core/store/StoreTestSupport.hpp"

using namespace korvessan;
using namespace korvessan::testing;

namespace {

class DirectingStoreTest : public FilmFixture {
protected:
  std::string shell(const std::string& sql) { return sqliteShell(databasePath(), sql); }
  // The shell ends each row with a newline, so expected payloads end in "\n". The key is pasted
  // into the SQL as it stands and must hold no quote.
  std::string payload(const std::string& key) {
    return shell("SELECT payload FROM directing WHERE key = '" + key + "'");
  }
  std::string lastEvent() { return shell("SELECT kind, revision, summary FROM events ORDER BY id DESC LIMIT 1"); }
  // Goes round the typed encoding, so a test can plant JSON that the readers refuse.
  void putRaw(const std::string& key, const std::string& json) {
    store->database().write([&](Database& db) {
      db.execute("INSERT OR REPLACE INTO directing (key, payload) VALUES (?, ?)", {key, Blob{json}});
    });
  }
};

TEST_F(DirectingStoreTest, ReadersFallBackToTheEmptyValues) {
  EXPECT_EQ(store->brief().brief(), Brief());
  EXPECT_EQ(store->dailies().dailies(), Dailies());
  EXPECT_EQ(store->directing().directingState(), DirectingState());
  EXPECT_EQ(store->directing().editorStatus(), std::nullopt);

  putRaw("editorStatus", R"({"phase":"Logging","updatedAt":3})");
  EXPECT_EQ(store->directing().editorStatus()->phase, "Logging");
  // A stored value that doesn't decode fails the read; it is never defaulted.
  putRaw("state", R"({"latitude":"faithful","pictureLocked":false,"waitForOK":true})");
  // The JSON above leaves out editorPaused; a missing field is an error and isn't read as false.
  EXPECT_EQ(failure([&] { store->directing().directingState(); }).code(), "invalid_arguments");
  putRaw("dailies", R"({"scenes":[]})");
  EXPECT_EQ(failure([&] { store->dailies().dailies(); }).code(), "invalid_arguments");
  putRaw("brief", "{");
  EXPECT_THROW(store->brief().brief(), KorvessanError);
}

TEST_F(DirectingStoreTest, MutateStoresTheValueWithOneEvent) {
  const int64_t events = count("events");
  DirectingState s =
      store->values().mutate<DirectingState>("state", DirectingState(), "directing.updated", "Paused the editor",
                                             [](DirectingState& v) { v.editorPaused = true; });
  EXPECT_TRUE(s.editorPaused);
  EXPECT_EQ(payload("state"), R"({"editorPaused":true,"latitude":"faithful","pictureLocked":false,"waitForOK":true})"
                              "\n");
  EXPECT_EQ(count("events"), events + 1);
  EXPECT_EQ(lastEvent(), "directing.updated|" + std::to_string(store->revision()) + "|Paused the editor\n");
  EXPECT_EQ(store->directing().directingState(), s);

  // A change that alters nothing still stores and records.
  store->values().mutate<DirectingState>("state", DirectingState(), "directing.updated", "Nothing",
                                         [](DirectingState&) {});
  EXPECT_EQ(count("events"), events + 2);

  // A change that throws leaves the value and the events as they were.
  const std::string before = payload("state");
  EXPECT_EQ(failure([&] {
              store->values().mutate<DirectingState>("state", DirectingState(), "directing.updated", "x",
                                                     [](DirectingState& v) {
                                                       // Set before the throw, so a half-changed value
                                                       // would show in the payload if it were stored.
                                                       v.pictureLocked = true;
                                                       throw KorvessanError("no", "No.");
                                                     });
            }).code(),
            "no");
  EXPECT_EQ(payload("state"), before);
  EXPECT_EQ(count("events"), events + 2);
}

TEST_F(DirectingStoreTest, MutateNeverOverwritesADamagedValue) {
  putRaw("dailies", R"({"scenes":[]})");
  const int64_t events = count("events");
  // The empty Dailies is for a missing row. If it also replaced a value that fails to decode, even
  // this change that does nothing would wipe what is stored.
  EXPECT_THROW(store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "x", [](Dailies&) {}),
               KorvessanError);
  EXPECT_EQ(payload("dailies"), "{\"scenes\":[]}\n");
  EXPECT_EQ(count("events"), events);
}

TEST_F(DirectingStoreTest, EventsCarryTheCurrentRevisionOrZero) {
  // Takes the film from revision 0 to 1. The mutate after it adds an event but no revision, so
  // that event carries 1.
  store->update(0, "k", "r", "Cut", [](Project&) {});
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Added a scene", [](Dailies&) {});
  EXPECT_EQ(lastEvent(), "dailies.updated|1|Added a scene\n");
  // With no state row there is no revision to read, so the next event carries 0 and the change
  // still goes through.
  shell("DELETE FROM state");
  store->values().mutate<Dailies>("dailies", Dailies(), "dailies.updated", "Again", [](Dailies&) {});
  EXPECT_EQ(lastEvent(), "dailies.updated|0|Again\n");
  EXPECT_EQ(store->database().read([](Database& db) { return DirectingValues::currentRevision(db); }), 0);
}

}  // namespace
