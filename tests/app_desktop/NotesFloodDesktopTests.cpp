// The running korvessan-app while two agents write notes into the film as
// fast as they can: the director's own notes, typed and kept with Return one
// after another in the middle of the flood, are every one stored, and Ctrl+Q
// still ends the application.
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "editor/programs/EditorSetup.hpp"

#include "DesktopSession.hpp"
#include "OneTakeFilm.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(NotesFloodDesktop, TheDirectorsNotesAreKeptAndTheAppQuitsWhileAgentsWriteNotes) {
  DesktopSession desk;
  const fs::path take = desk.root / "harbour.mov";
  ChildRun made = makeTestPattern(take, 4);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  int64_t revision = 0;
  {
    auto film = filmOfOneTake(desk.film, take, 4);
    film.store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    revision = film.store->revision();
  }
  // The director runs the editor: nothing asks who edits.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.keyUntil("ctrl+4", [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* entry = named(t, "room-cut");
    return entry && json::asBool(json::member(*entry, "selected")).value_or(false) ? entry : nullptr;
  })) << "Ctrl+4 showed no cut room";
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "sceneStrip"); }));

  // Two agents, each with a store of its own, as two tool servers would be.
  // Each writes at least `perAgent` notes, one every 15 ms (about as fast as
  // the store wrote them when a note's cost grew with the film's notes), and
  // goes on until the director's notes are stored, so they are typed and
  // stored under the flood however fast a note is written or slow the
  // machine; past `perAgent`, one every 40 ms, and past `floodPerAgent` one
  // every half second, so a loaded machine's slower typing still meets notes
  // arriving while the film grows no faster than the window takes them in.
  // The agents' own bound only ends them should the case itself never end.
  constexpr int perAgent = 700, floodPerAgent = 6000;
  const auto agentsEnd = std::chrono::steady_clock::now() + 30min;
  std::atomic<bool> stop{false}, stored{false}, outlasted{false};
  std::atomic<int> attempted{0};
  std::atomic<int> written{0};
  std::atomic<int> busy{0};
  std::mutex refusedLock;
  std::vector<std::string> refused;
  std::vector<std::thread> agents;
  for (int agent = 0; agent < 2; ++agent)
    agents.emplace_back([&, agent] {
      ProjectStore store(desk.film);
      for (int i = 0; (i < perAgent || !stored) && !stop; ++i) {
        if (std::chrono::steady_clock::now() > agentsEnd) {
          outlasted = true;
          break;
        }
        std::this_thread::sleep_for(i < perAgent ? 15ms : i < floodPerAgent ? 40ms : 500ms);
        ++attempted;
        try {
          store.notes().addComment("Agent " + std::to_string(agent) + " note " + std::to_string(i), "Claude",
                                   std::nullopt, revision, std::nullopt, std::nullopt, MediaTime::fromSeconds(1),
                                   std::nullopt);
          ++written;
        } catch (const KorvessanError& e) {
          // A film held past the store's wait on a loaded machine: the
          // agent is told so and goes on with its next note.
          if (e.code() == "database_busy") {
            ++busy;
            continue;
          }
          std::lock_guard hold(refusedLock);
          refused.push_back(e.code() + ": " + e.message());
        } catch (const std::exception& e) {
          std::lock_guard hold(refusedLock);
          refused.push_back(e.what());
        }
      }
    });
  struct Joined {
    std::vector<std::thread>& threads;
    std::atomic<bool>& stop;
    ~Joined() {
      stop = true;
      for (auto& t : threads) t.join();
    }
  } joined{agents, stop};

  ASSERT_TRUE(waitFor([&] { return written > 300; }, 60s));
  // Two notes in a row, each typed once the caret is in its field and
  // kept with Return while the agents go on writing. A note kept is either
  // stored or its field stays open with an alert saying why.
  const auto editing = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* field = named(t, "noteEditor");
    return field && field->value("keyboard", false) ? field : nullptr;
  };
  const auto fieldText = [&] {
    const JSONValue tree = desk.items();
    const JSONValue* field = named(tree, "noteEditor");
    return field ? json::dump(*field).substr(0, 1500) : std::string("no note editor in the tree");
  };
  constexpr int notes = 2;
  int saved = 0, told = 0;
  const int attemptedBeforeTheNotes = attempted;
  for (int k = 1; k <= notes; ++k) {
    SCOPED_TRACE(k);
    const std::string words = "Hold the gulls longer " + std::to_string(k);
    // Only the first N may land before the window takes the keyboard; a
    // later one pressed again would mark a second moment.
    if (k == 1)
      ASSERT_TRUE(desk.keyUntil("n", editing, 3, 60s)) << "N opened no note while the notes arrived";
    else {
      desk.key("n");
      ASSERT_TRUE(desk.shows(editing, 90s)) << "the keyboard never reached note " << k << ": " << fieldText();
    }
    desk.type(words);
    // Every key went into the field with the caret, none to the room.
    ASSERT_TRUE(desk.shows(
        [&](const JSONValue& t) -> const JSONValue* {
          const JSONValue* field = editing(t);
          return field && json::asString(json::member(*field, "text")) == words ? field : nullptr;
        },
        60s))
        << "the field with the caret never held the words: " << fieldText();
    desk.key("Return");
    ASSERT_TRUE(waitFor(
        [&] {
          const JSONValue tree = desk.items();
          return !named(tree, "noteEditor") || named(tree, "alertMessage");
        },
        90s))
        << "Return left the note open with nothing said: " << fieldText();
    if (named(desk.items(), "alertMessage")) {
      ++told;
      break;
    }
    ++saved;
  }
  const auto storedNotes = [&] {
    return desk.sql(
        "SELECT COUNT(*) FROM comments WHERE json_extract(payload, '$.text') LIKE "
        "'Hold the gulls longer %'");
  };
  EXPECT_TRUE(waitFor([&] { return storedNotes() == std::to_string(saved); }, 60s))
      << "of " << saved << " notes saved with Return, " << storedNotes() << " were stored";
  stored = true;
  const int attemptedAtEnd = attempted;
  for (auto& t : agents) t.join();
  agents.clear();
  EXPECT_TRUE(refused.empty()) << refused.front();
  EXPECT_GE(attempted.load(), 2 * perAgent);
  EXPECT_EQ(written.load() + busy.load(), attempted.load());
  EXPECT_LT(busy.load(), attempted.load() / 20) << "the agents were mostly refused";
  EXPECT_FALSE(outlasted) << "the agents ended before the director's notes were stored";
  EXPECT_GT(attemptedAtEnd, attemptedBeforeTheNotes) << "no agent's note came while the director's were kept";
  EXPECT_EQ(told, 0) << "a note was refused";

  desk.key("ctrl+q");
  // A hang guard, not a measure: nothing is left for the quit to wait on,
  // but beside a busy machine its last writes took longer than half a minute.
  auto ended = desk.endOfQuit();
  ASSERT_TRUE(ended) << "the application sat 30 s after the quit without ending or working";
  EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
  desk.app.reset();
}
