// The running korvessan-app while two agents write notes into the film as
// fast as they can: the director's own note, typed and kept with Return in
// the middle of the flood, is stored, every agent's note reaches the sheet,
// and Ctrl+Q still ends the application.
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

TEST(NotesFloodDesktop, TheDirectorsNoteIsKeptAndTheAppQuitsWhileAgentsWriteNotes) {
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
  // goes on until the director's note is kept, so it is typed under the
  // flood however fast a note is written.
  constexpr int perAgent = 700, mostPerAgent = 6000;
  std::atomic<bool> stop{false}, kept{false};
  std::atomic<int> attempted{0};
  std::atomic<int> written{0};
  std::atomic<int> busy{0};
  std::mutex refusedLock;
  std::vector<std::string> refused;
  std::vector<std::thread> agents;
  for (int agent = 0; agent < 2; ++agent)
    agents.emplace_back([&, agent] {
      ProjectStore store(desk.film);
      for (int i = 0; (i < perAgent || !kept) && i < mostPerAgent && !stop; ++i) {
        std::this_thread::sleep_for(15ms);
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
  ASSERT_TRUE(desk.keyUntil(
      "n", [](const JSONValue& t) { return named(t, "noteEditor"); }, 3, 30s))
      << "N opened no note while the notes arrived";
  // The director types once the caret is in the field: on a loaded machine
  // the field may be drawn a while before the keyboard reaches it.
  ASSERT_TRUE(desk.shows(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* field = named(t, "noteEditor");
        return field && field->value("keyboard", false) ? field : nullptr;
      },
      30s))
      << "the keyboard never reached the note opened";
  desk.type("Hold the gulls longer");
  ASSERT_TRUE(desk.shows(
      [](const JSONValue& t) {
        const JSONValue* field = named(t, "noteEditor");
        return field ? withText(*field, "Hold the gulls longer") : nullptr;
      },
      60s))
      << "the field never held the words: " << [&] {
           const JSONValue tree = desk.items();
           const JSONValue* field = named(tree, "noteEditor");
           return field ? json::dump(*field).substr(0, 1500) : std::string("no note editor in the tree");
         }();
  desk.key("Return");
  const int attemptedAtReturn = attempted;
  kept = true;
  for (auto& t : agents) t.join();
  agents.clear();
  EXPECT_TRUE(refused.empty()) << refused.front();
  EXPECT_GE(attempted.load(), 2 * perAgent);
  EXPECT_EQ(written.load() + busy.load(), attempted.load());
  EXPECT_LT(busy.load(), attempted.load() / 20) << "the agents were mostly refused";
  EXPECT_LT(attemptedAtReturn, 2 * mostPerAgent) << "the agents ended before the director's note";

  EXPECT_TRUE(waitFor(
      [&] {
        return desk.sql(
                   "SELECT COUNT(*) FROM comments WHERE json_extract(payload, '$.text') = "
                   "'Hold the gulls longer'") == "1";
      },
      60s))
      << "the director's note was never stored";

  desk.key("ctrl+q");
  // A hang guard, not a measure: nothing is left for the quit to wait on.
  auto ended = desk.app->waitFor(30s);
  ASSERT_TRUE(ended) << "the application was still running 30 s after the quit";
  EXPECT_EQ(*ended, (ChildTermination{ChildTermination::Reason::exit, 0}));
  desk.app.reset();
}
