// The director's notes, marked and kept with Return while two tool servers
// write the same film without pause and are killed and started again: every
// note kept is stored and listed with its words, or its words stay in the
// composer with the reason on the error line.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/DirectingFixture.hpp"
#include "media/render/RenderWorker.hpp"
#include "support/KilledToolServers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace korvessan::testing::notesunderagents {

using namespace korvessan;
using namespace korvessan::testing;
using namespace std::chrono_literals;

namespace {

class NotesUnderAgentsTest : public DirectingFixture {
protected:
  AppPlaces places;
  UndoManager undo;
};

}  // namespace

TEST_F(NotesUnderAgentsTest, EveryNoteKeptWhileKilledServersWriteIsStoredAndListedOrStaysInTheComposer) {
  RenderWorker::setDefaultProgram(KORVESSAN_BINARY);
  auto film = std::make_unique<FilmModel>(std::filesystem::path(folder()));
  film->setUndoManager(&undo);
  film->state().setRoom(Room::cut);
  ASSERT_TRUE(film->queries().sequence());

  std::map<std::string, std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const auto at = entry.find('=');
    if (at != std::string::npos) environment[entry.substr(0, at)] = entry.substr(at + 1);
  }
  KilledToolServers agents(KORVESSAN_BINARY, folder(), environment, [](int n) {
    return JSONValue{{"op", "gain"}, {"clipID", "clip-1"}, {"dB", -double(n % 6)}};
  });
  ASSERT_TRUE(spinUntil([&] { return agents.starts() >= 3 && agents.done() > 30; }));

  // The window's polls between the director's keys, as its timer makes them.
  const auto polls = [&](int n) {
    for (int i = 0; i < n; ++i) {
      film->refresh(false);
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(30ms);
    }
  };
  struct Kept {
    std::string id, words;
  };
  std::vector<Kept> kept;
  int told = 0;
  for (int k = 0; k < 24; ++k) {
    SCOPED_TRACE(k);
    film->state().setError(std::nullopt);
    film->screenings().mark();
    const auto editing = film->writing().notesUI().editingNoteID();
    if (!editing) {
      // No mark made: the director is told why.
      EXPECT_TRUE(film->state().error()) << "N made no mark and nothing was said";
      ++told;
      polls(3);
      continue;
    }
    EXPECT_TRUE(film->queries().note(*editing)) << "the mark open for writing isn't listed";
    const std::string words = "Hold the gulls longer " + std::to_string(k);
    film->writing().setDraftText(words);
    polls(3);
    film->writing().saveWriting(true);
    if (film->writing().notesUI().editingNoteID()) {
      EXPECT_EQ(film->writing().draftText(), words);
      EXPECT_TRUE(film->state().error()) << "the words stayed in the composer with nothing said";
      ++told;
      film->writing().stopWriting();
    } else {
      kept.push_back({*editing, words});
      const auto shown = film->queries().note(*editing);
      ASSERT_TRUE(shown) << "a kept note isn't listed";
      EXPECT_EQ(shown->text, words);
    }
    polls(3);
  }
  agents.stop();
  EXPECT_GE(agents.starts(), 3);
  EXPECT_LT(told, 24) << "no note was kept";

  polls(3);
  for (const auto& note : kept) {
    SCOPED_TRACE(note.words);
    EXPECT_EQ(store->notes().comment(note.id).text, note.words);
    const auto shown = film->queries().note(note.id);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, note.words);
  }
}

}  // namespace korvessan::testing::notesunderagents
