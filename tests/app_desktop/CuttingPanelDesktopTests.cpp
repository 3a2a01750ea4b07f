// The cutting panel in the running korvessan-app, on an X server of the
// test's own: the editor's progress written to the film's store from outside
// reorders the panel's rows, and following the other note of a conflict
// flips it in the store, read back by sqlite3; a question the editor asks
// comes in above the rows, which glide under its card, never over it, and
// nothing the panel showed leaves the screen while it comes; a switch of the
// conflict's note changes its sentence and its choice together; and on the
// questions tab Return answers the first question card, where no field
// holds the keyboard.
#include "core/directing/AnswerInput.hpp"
#include "core/json/Json.hpp"
#include "core/store/CutStore.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/SharedSettings.hpp"
#include "core/store/TurnoverStore.hpp"
#include "editor/programs/EditorSetup.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "WindowFrames.hpp"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Every shown item of the tree, in tree order.
void each(const JSONValue& tree, const std::function<void(const JSONValue&)>& visit) {
  (void)findItem(tree, [&](const JSONValue& n) {
    visit(n);
    return false;
  });
}

// The step rows shown, top to bottom: each as its status word.
std::vector<std::pair<double, std::string>> stepRows(const JSONValue& tree) {
  std::vector<std::pair<double, std::string>> rows;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") != "stepRow" || !n.value("visible", false)) return;
    std::string status;
    each(n, [&](const JSONValue& c) {
      if (c.value("objectName", "") == "stepStatus") status = c.value("text", "");
    });
    std::string words;
    each(n, [&](const JSONValue& c) {
      if (c.value("objectName", "") == "stepText") words = c.value("text", "");
    });
    rows.emplace_back(n.value("y", 0.0), words + ": " + status);
  });
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<std::string> shownRows(const JSONValue& tree) {
  std::vector<std::string> out;
  for (const auto& [y, row] : stepRows(tree)) out.push_back(row);
  return out;
}

// The label of the conflict's selected half, empty when none is.
std::string followed(const JSONValue& tree) {
  std::string label;
  each(tree, [&](const JSONValue& n) {
    if (n.value("objectName", "") == "conflictSegment" && n.value("selected", false))
      each(n, [&](const JSONValue& c) {
        if (c.value("objectName", "") == "conflictSegmentLabel") label = c.value("text", "");
      });
  });
  return label;
}

// Each shown item the test looks for, with where it paints among the
// items it shares a parent with: its z and its place, from the root down.
struct Painted {
  const JSONValue* item;
  std::vector<std::pair<double, int>> order;
};

void paintedAs(const JSONValue& node, std::vector<std::pair<double, int>>& order,
               const std::function<bool(const JSONValue&)>& wanted, std::vector<Painted>& out) {
  if (!node.value("visible", false) || node.value("opacity", 1.0) == 0) return;
  if (wanted(node)) out.push_back({&node, order});
  if (auto c = node.find("children"); c != node.end()) {
    int index = 0;
    for (const JSONValue& child : *c) {
      order.emplace_back(child.value("z", 0.0), index++);
      paintedAs(child, order, wanted, out);
      order.pop_back();
    }
  }
}

// Whether `a` paints over `b`: where their lines from the root part, the
// one raised higher, or of the same z the later one.
bool paintsOver(const Painted& a, const Painted& b) {
  for (size_t i = 0; i < std::min(a.order.size(), b.order.size()); ++i)
    if (a.order[i] != b.order[i]) return a.order[i] > b.order[i];
  return a.order.size() > b.order.size();
}

bool overlap(const JSONValue& a, const JSONValue& b) {
  const double ax = a.value("x", 0.0), ay = a.value("y", 0.0), bx = b.value("x", 0.0), by = b.value("y", 0.0);
  return ax < bx + b.value("width", 0.0) && bx < ax + a.value("width", 0.0) && ay < by + b.value("height", 0.0) &&
         by < ay + a.value("height", 0.0);
}

// The editor's question, asked as the editor asks it: one call of the film's
// own tool server, started as an agent starts it.
void askThroughTheToolServer(const DesktopSession& desk, const std::string& turnoverID, const std::string& noteID) {
  ChildLaunch how;
  how.program = KORVESSAN_BINARY;
  how.arguments = {"mcp", "--project", desk.film.string()};
  how.environment = desk.environment();
  how.input = ChildStream::pipe;
  how.output = ChildStream::pipe;
  how.errors = ChildStream::pipe;
  ChildProcess server = ChildProcesses::launch(how);
  const JSONValue call = {{"jsonrpc", "2.0"},
                          {"id", 2},
                          {"method", "tools/call"},
                          {"params",
                           {{"name", "korvessan_ask"},
                            {"arguments",
                             {{"turnoverID", turnoverID},
                              {"kind", "question"},
                              {"noteIDs", JSONValue::array({noteID})},
                              {"text", "Open on the wide or the close harbour?"},
                              {"choices", JSONValue::array({{{"label", "The wide one"}, {"recommended", true}},
                                                            {{"label", "The close one"}}})}}}}}};
  const std::string lines =
      std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
                  R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})") +
      "\n" + R"({"jsonrpc":"2.0","method":"notifications/initialized"})" + "\n" + json::dump(call) + "\n";
  ASSERT_EQ(::write(server.input(), lines.data(), lines.size()), ssize_t(lines.size()));
  // The input ends only once the answer is in: an ending input cancels a
  // call still under way, as a loaded machine showed.
  std::string answered;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (answered.find(R"("id":2)") == std::string::npos && std::chrono::steady_clock::now() < until) {
    pollfd ready{server.output(), POLLIN, 0};
    if (::poll(&ready, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(server.output(), buffer, sizeof buffer);
    if (n <= 0) break;
    answered.append(buffer, size_t(n));
  }
  server.closeInput();
  const auto [rest, errors] = server.readAll();
  const std::string said = answered + rest;
  const auto ended = server.waitFor(60s);
  ASSERT_TRUE(ended) << errors;
  EXPECT_EQ(ended->status, 0) << errors;
  EXPECT_NE(said.find("question-"), std::string::npos) << said;
  EXPECT_EQ(said.find("\"isError\":true"), std::string::npos) << said;
}

// A frame's commonest colour: the panel's ground.
std::array<std::uint8_t, 3> groundOf(const WindowFrames::Frame& frame) {
  std::map<std::array<std::uint8_t, 3>, std::size_t> counts;
  for (const auto& p : frame.pixels) ++counts[p];
  std::array<std::uint8_t, 3> ground{};
  std::size_t most = 0;
  for (const auto& [colour, n] : counts)
    if (n > most) {
      most = n;
      ground = colour;
    }
  return ground;
}

// How many pixels of a frame stand apart from the ground: the panel's
// words, marks and rows; a blank panel has none.
std::size_t ink(const WindowFrames::Frame& frame, const std::array<std::uint8_t, 3>& ground) {
  std::size_t apart = 0;
  for (const auto& p : frame.pixels)
    if (std::abs(int(p[0]) - ground[0]) + std::abs(int(p[1]) - ground[1]) + std::abs(int(p[2]) - ground[2]) > 24)
      ++apart;
  return apart;
}

// While the editor's question comes in, through the tool server as an
// editor asks it, every frame of the panel still shows what it showed: its
// head and rows stay on the screen as the card fades in above them.
TEST(CuttingPanelDesktop, NothingThePanelShowedLeavesTheScreenWhileAQuestionComesIn) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (const char* text : {"Open on the harbour", "Hold the ferry longer", "Warmer at the quay"}) {
      NoteFields fields;
      fields.kind = NoteKind::story;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      x.progress = {{ids[0], NoteProgress::working}};
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  auto panel = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    return stepRows(t).size() == 3 ? named(t, "cuttingPanel") : nullptr;
  });
  ASSERT_TRUE(panel) << "the cutting panel never showed its three rows";

  WindowFrames frames(desk.xvfb->name(), desk.window);
  ASSERT_TRUE(frames.open());
  const int x = int(panel->value("x", 0.0)), y = int(panel->value("y", 0.0));
  // Its head and rows: what a blank frame would take away.
  const int width = int(panel->value("width", 0.0)), height = std::min(360, int(panel->value("height", 0.0)));
  const WindowFrames::Frame first = frames.grab(x, y, width, height);
  const auto ground = groundOf(first);
  const std::size_t before = ink(first, ground);
  ASSERT_GT(before, 500u) << "the panel shows too little to tell a blank frame";

  // Frames are read as fast as the server gives them, from before the
  // question is asked until its card stands still.
  std::atomic<bool> done = false;
  std::vector<std::size_t> seen;
  std::thread watcher([&] {
    WindowFrames own(desk.xvfb->name(), desk.window);
    while (!done) {
      const WindowFrames::Frame frame = own.grab(x, y, width, height);
      if (!frame.pixels.empty()) seen.push_back(ink(frame, ground));
    }
  });
  askThroughTheToolServer(desk, turnoverID, ids[0]);
  const bool settled = desk.shows(
      [](const JSONValue& t) -> const JSONValue* {
        const JSONValue* card = named(t, "questionCard");
        return card && card->value("opacity", 0.0) == 1 && named(t, "cuttingQuestionGround") ? card : nullptr;
      },
      60s);
  // A few more frames once it stands, for a panel made again late.
  std::this_thread::sleep_for(500ms);
  done = true;
  watcher.join();
  EXPECT_TRUE(settled) << "the question's card never came";
  ASSERT_GT(seen.size(), 20u) << "too few frames were read to see one missing";
  std::size_t least = before;
  for (std::size_t n : seen) least = std::min(least, n);
  std::cout << "read " << seen.size() << " frames; the least ink was " << least << " of " << before << "\n";
  EXPECT_GT(least, before / 2) << "a frame of the panel showed almost nothing of what it held";
  const fs::path shot = desk.root / "shots" / "cutting-question-asked.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
}

// A conflict's sentence, how strongly a highlight shows, over the change.
struct Crossing {
  std::string leaving, shown;
  double leavingOpacity = 0, shownOpacity = 0;
  std::vector<double> highlights;
};

std::optional<Crossing> crossingOf(const JSONValue& tree) {
  const JSONValue* notice = named(tree, "conflictNotice");
  if (!notice) return std::nullopt;
  Crossing c;
  auto mainOf = [](const JSONValue& words) {
    std::string said;
    each(words, [&](const JSONValue& n) {
      if (said.empty() && n.value("objectName", "") == "noticeMain") said = n.value("text", "");
    });
    return said;
  };
  if (const JSONValue* leaving = named(*notice, "conflictWordsLeaving")) {
    c.leaving = mainOf(*leaving);
    c.leavingOpacity = leaving->value("opacity", 0.0);
  }
  if (const JSONValue* shown = named(*notice, "conflictWords")) {
    c.shown = mainOf(*shown);
    c.shownOpacity = shown->value("opacity", 0.0);
  }
  // Hidden ones too: a highlight fading in is shown, one faded out is not.
  std::function<void(const JSONValue&)> all = [&](const JSONValue& n) {
    if (!n.is_object()) return;
    if (n.value("objectName", "") == "conflictSegmentHighlight")
      c.highlights.push_back(n.value("visible", false) ? n.value("opacity", 0.0) : 0.0);
    if (auto children = n.find("children"); children != n.end())
      for (const JSONValue& child : *children) all(child);
  };
  all(*notice);
  return c;
}

// Following the other note: the sentence that said which note wins and the
// highlight of the choice change over the same frames, the old sentence
// fading out as the new one fades in while the highlight crosses.
TEST(CuttingPanelDesktop, TheConflictsSentenceAndChoiceCrossFadeTogetherWhenTheOtherNoteIsFollowed) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    const std::vector<std::pair<const char*, NoteKind>> notes = {{"Open on the harbour", NoteKind::story},
                                                                 {"Hold the ferry longer", NoteKind::pace}};
    for (const auto& [text, kind] : notes) {
      NoteFields fields;
      fields.kind = kind;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      ReadBackLine first{ids[0], "Open wide on the harbour.", std::nullopt, false, std::nullopt, std::nullopt};
      ReadBackLine second{ids[1], "Hold the ferry two seconds more.", std::nullopt, false, std::nullopt, std::nullopt};
      second.conflict = Conflict{ids[0], ids[1], std::string("0:02.0–0:05.0"), std::nullopt};
      x.readBack = {first, second};
      x.progress = {{ids[1], NoteProgress::working}};
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "conflictNotice"); }))
      << "the cutting panel showed no conflict";

  // The change takes a tenth of a second and a tree takes some hundredths,
  // many more on a loaded machine: the switch is made again, back and forth,
  // until a tree lands inside it.
  std::optional<Crossing> caught;
  int switches = 0;
  for (; switches < 40 && !caught; ++switches) {
    std::optional<JSONValue> other = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* found = nullptr;
      each(t, [&](const JSONValue& n) {
        if (!found && n.value("objectName", "") == "conflictSegment" && !n.value("selected", true)) found = &n;
      });
      return found;
    });
    ASSERT_TRUE(other);
    const std::optional<Crossing> was = crossingOf(desk.items());
    ASSERT_TRUE(was);
    desk.click(*other);
    waitFor(
        [&] {
          const std::optional<Crossing> now = crossingOf(desk.items());
          if (!now) return false;
          if (now->leavingOpacity > 0 && now->leavingOpacity < 1) caught = now;
          // Over once the new sentence stands whole.
          return caught || (now->shown != was->shown && now->shownOpacity == 1);
        },
        30s, 0ms);
  }
  ASSERT_TRUE(caught) << "no tree over " << switches << " switches showed the sentences crossing";
  EXPECT_NE(caught->leaving, caught->shown);
  EXPECT_FALSE(caught->leaving.empty());
  EXPECT_NEAR(caught->leavingOpacity + caught->shownOpacity, 1, 1e-6) << "the two sentences don't cross";
  ASSERT_EQ(caught->highlights.size(), 2u);
  // The highlight is on its way across in the same tree: neither half stands lit whole.
  const double lit = std::max(caught->highlights[0], caught->highlights[1]);
  EXPECT_LT(lit, 1) << "the choice had changed before the sentence did";
  EXPECT_GT(lit, 0);
  // One change: the half coming lit stands as far in as the new sentence,
  // the half going dark as far out as the old one, in the same frame.
  const double dim = std::min(caught->highlights[0], caught->highlights[1]);
  EXPECT_NEAR(lit, std::max(caught->shownOpacity, caught->leavingOpacity), 1e-6)
      << "the highlight and the sentence change apart";
  EXPECT_NEAR(dim, std::min(caught->shownOpacity, caught->leavingOpacity), 1e-6)
      << "the highlight and the sentence change apart";
}

// A question the editor asks takes the conflict's card away: the card keeps
// its words while it fades, and its place closes over the same frames, so it
// neither stands blank nor leaves at once at the end.
TEST(CuttingPanelDesktop, AQuestionTakesTheConflictsCardAwayInOneChangeWithItsWordsKept) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    const std::vector<std::pair<const char*, NoteKind>> notes = {{"Open on the harbour", NoteKind::story},
                                                                 {"Hold the ferry longer", NoteKind::pace}};
    for (const auto& [text, kind] : notes) {
      NoteFields fields;
      fields.kind = kind;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      ReadBackLine first{ids[0], "Open wide on the harbour.", std::nullopt, false, std::nullopt, std::nullopt};
      ReadBackLine second{ids[1], "Hold the ferry two seconds more.", std::nullopt, false, std::nullopt, std::nullopt};
      second.conflict = Conflict{ids[0], ids[1], std::string("0:02.0–0:05.0"), std::nullopt};
      x.readBack = {first, second};
      x.progress = {{ids[1], NoteProgress::working}};
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  const auto standing = [](const JSONValue& t) -> const JSONValue* {
    const JSONValue* slot = named(t, "conflictSlot");
    return slot && slot->value("opacity", 0.0) == 1 && named(*slot, "conflictNotice") ? slot : nullptr;
  };
  ASSERT_TRUE(desk.waitForItem(standing)) << "the cutting panel showed no conflict";

  struct Fading {
    double opacity = 0, height = 0, cardHeight = 0;
    std::string words;
  };
  std::optional<Fading> caught;
  std::vector<std::string> blank;
  // The fade takes a fifth of a second: the question is asked and answered
  // again until a tree lands inside it.
  for (int attempt = 0; attempt < 10 && !caught; ++attempt) {
    askThroughTheToolServer(desk, turnoverID, ids[0]);
    waitFor(
        [&] {
          const JSONValue tree = desk.items();
          const JSONValue* slot = named(tree, "conflictSlot");
          if (!slot) return true;
          const JSONValue* notice = named(*slot, "conflictNotice");
          Fading f;
          f.opacity = slot->value("opacity", 0.0);
          f.height = slot->value("height", 0.0);
          f.cardHeight = notice ? notice->value("height", 0.0) : 0;
          if (const JSONValue* words = notice ? named(*notice, "conflictWords") : nullptr)
            (void)findItem(*words, [&](const JSONValue& n) {
              if (f.words.empty() && n.value("objectName", "") == "noticeMain") f.words = n.value("text", "");
              return false;
            });
          if (f.words.empty()) blank.push_back(json::dump(*slot).substr(0, 600));
          if (f.opacity > 0 && f.opacity < 1) caught = f;
          return caught.has_value();
        },
        30s, 0ms);
    {
      ProjectStore store(desk.film);
      for (const auto& q : store.turnovers().questions())
        if (!q.answer) store.turnovers().answerQuestion(q.id, std::nullopt, std::string("The wide one"));
    }
    ASSERT_TRUE(desk.waitForItem(standing, 60s)) << "the conflict never came back once the question was answered";
  }
  ASSERT_TRUE(caught) << "no tree showed the card fading";
  EXPECT_TRUE(blank.empty()) << "the card stood without its words: " << blank.front();
  EXPECT_FALSE(caught->words.empty());
  EXPECT_GT(caught->cardHeight, 0);
  EXPECT_NEAR(caught->height, caught->cardHeight * caught->opacity, 1.0) << "the card's place and its fade went apart";
}

}  // namespace

TEST(CuttingPanelDesktop, AQuestionComesInAboveTheRowsThatGlideUnderItsCard) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (const char* text : {"Open on the harbour", "Hold the ferry longer", "Warmer at the quay"}) {
      NoteFields fields;
      fields.kind = NoteKind::story;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      x.progress = {{ids[0], NoteProgress::working}};
    });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return stepRows(t).size() == 3 ? &t : nullptr; }))
      << "the cutting panel never showed its three rows";

  {
    ProjectStore store(desk.film);
    EditorQuestion asked;
    asked.id = "question-5d1c7a3e-0b7e-4c11-9a43-2f1e6c9b8d20";
    asked.turnoverID = turnoverID;
    asked.kind = "question";
    asked.noteIDs = {ids[0]};
    asked.text = "Open on the wide or the close harbour?";
    asked.choices = {QuestionChoice("wide", "The wide one", std::nullopt, std::nullopt, true),
                     QuestionChoice("close", "The close one", std::nullopt, std::nullopt, false)};
    store.turnovers().ask(asked);
  }
  // The trees while the card comes in and the rows glide, until the card stands still.
  int looks = 0, passing = 0;
  std::optional<JSONValue> last;
  const bool settled = waitFor(
      [&] {
        JSONValue tree = desk.items();
        ++looks;
        std::vector<std::pair<double, int>> order;
        std::vector<Painted> found;
        paintedAs(
            tree, order,
            [](const JSONValue& n) {
              const std::string name = n.value("objectName", "");
              return name == "questionCard" || name == "stepRow";
            },
            found);
        const Painted* card = nullptr;
        for (const Painted& p : found)
          if (p.item->value("objectName", "") == "questionCard") card = &p;
        if (!card) return false;
        for (const Painted& row : found) {
          if (row.item->value("objectName", "") != "stepRow" || !overlap(*row.item, *card->item)) continue;
          ++passing;
          EXPECT_FALSE(paintsOver(row, *card)) << "a row at y " << row.item->value("y", 0.0)
                                               << " is drawn over the card at y " << card->item->value("y", 0.0);
        }
        const bool still = last && named(*last, "questionCard") &&
                           DesktopSession::standsAsBefore(*card->item, *named(*last, "questionCard")) &&
                           card->item->value("opacity", 0.0) == 1;
        last = tree;
        return still && stepRows(tree).size() == 3 && !overlap(*named(tree, "stepRow"), *card->item);
      },
      60s, 0ms);
  EXPECT_TRUE(settled) << "the question's card never settled clear of the rows";
  std::cout << "looked " << looks << " times; a row passed the card in " << passing << "\n";
  const fs::path shot = desk.root / "shots" / "cutting-question.png";
  EXPECT_EQ(desk.grab("root", shot), "");
  keepShot(shot);
}

TEST(CuttingPanelDesktop, ProgressFromOutsideReordersTheRowsAndFollowingTheOtherNoteFlipsTheConflict) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    const std::vector<std::pair<const char*, NoteKind>> notes = {{"Open on the harbour", NoteKind::story},
                                                                 {"Hold the ferry longer", NoteKind::pace},
                                                                 {"Warmer at the quay", NoteKind::picture}};
    for (const auto& [text, kind] : notes) {
      NoteFields fields;
      fields.kind = kind;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    turnoverID = t.id;
    store->turnovers().modifyTurnover(t.id, "Cutting", [&](Turnover& x) {
      x.state = TurnoverState::cutting;
      x.readBackApproved = true;
      ReadBackLine first{ids[0], "Open wide on the harbour.", std::nullopt, false, std::nullopt, std::nullopt};
      ReadBackLine second{ids[1], "Hold the ferry two seconds more.", std::nullopt, false, std::nullopt, std::nullopt};
      second.conflict = Conflict{ids[0], ids[1], std::string("0:02.0–0:05.0"), std::nullopt};
      x.readBack = {first, second,
                    ReadBackLine{ids[2], "Warm the quay.", std::nullopt, false, std::nullopt, std::nullopt}};
      x.progress = {{ids[1], NoteProgress::working}};
    });
  }
  // The director runs an editor of their own: nothing starts one here.
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "conflictNotice"); }))
      << "the cutting panel showed no conflict";
  EXPECT_EQ(shownRows(desk.items()),
            (std::vector<std::string>{"Hold the ferry longer: Cutting", "Open on the harbour: Queued",
                                      "Warmer at the quay: Queued"}));
  EXPECT_EQ(followed(desk.items()), "Follow Pace");

  {
    SCOPED_TRACE("Following the other note flips the conflict in the store, and the card follows it");
    std::optional<JSONValue> other = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* found = nullptr;
      each(t, [&](const JSONValue& n) {
        if (!found && n.value("objectName", "") == "conflictSegment" && !n.value("selected", true)) found = &n;
      });
      return found;
    });
    ASSERT_TRUE(other);
    desk.click(*other);
    EXPECT_TRUE(waitFor([&] {
      return desk.sql("SELECT json_extract(payload, '$.flipped') FROM turnovers WHERE id = '" + turnoverID + "'") ==
             "[\"" + ids[1] + "\"]";
    })) << desk.sql("SELECT payload FROM turnovers");
    EXPECT_TRUE(waitFor([&] { return followed(desk.items()) == "Follow Story"; }, 30s)) << followed(desk.items());
    std::string read;
    EXPECT_TRUE(waitFor(
        [&] {
          read = desk.screenText("conflict");
          return read.find("as you asked") != std::string::npos;
        },
        60s))
        << read;
  }
  {
    SCOPED_TRACE("The editor's progress, written from outside, moves the rows and settles their words");
    ProjectStore store(desk.film);
    store.turnovers().modifyTurnover(turnoverID, "Cutting", [&](Turnover& x) {
      x.progress = {{ids[1], NoteProgress::done}, {ids[2], NoteProgress::working}};
    });
    std::vector<std::string> rows;
    EXPECT_TRUE(waitFor(
        [&] {
          rows = shownRows(desk.items());
          return rows == std::vector<std::string>{"Hold the ferry longer: Done", "Warmer at the quay: Cutting",
                                                  "Open on the harbour: Queued"};
        },
        60s))
        << ::testing::PrintToString(rows);
    // The conflict's notes are neither being cut now: its card is gone.
    EXPECT_TRUE(desk.waitForItem(
        [](const JSONValue& t) -> const JSONValue* { return named(t, "conflictNotice") ? nullptr : &t; }, 30s));
    const fs::path shot = desk.root / "shots" / "cutting.png";
    EXPECT_EQ(desk.grab("root", shot), "");
    EXPECT_GT(fs::file_size(shot), 0u);
    EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.progress.\"" + ids[2] + "\"') FROM turnovers WHERE id = '" +
                       turnoverID + "'"),
              "working");
  }
}

// A turnover the store has at its read-back before the editor's lines are
// in: the foot offers its hint, "Change a line" and the start while the
// read-back waits for the director, and keeps them once the lines come.
TEST(CuttingPanelDesktop, TheReadBackWaitingForTheDirectorOffersItsActionsBeforeAndWithItsLines) {
  DesktopSession desk;
  std::string turnoverID;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    for (const char* text : {"Open on the harbour", "Hold the ferry longer"}) {
      NoteFields fields;
      fields.kind = NoteKind::story;
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, fields)
                        .id);
    }
    turnoverID = store->turnovers().turnOver(ids, "notes", Latitude::faithful, true, std::nullopt, std::nullopt).id;
    store->turnovers().modifyTurnover(turnoverID, "Read back", [](Turnover& x) { x.state = TurnoverState::readBack; });
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();

  const auto foot = desk.waitForItem([](const JSONValue& t) { return named(t, "readBackFoot"); });
  ASSERT_TRUE(foot) << "the notes sheet shows no read-back";
  // A few polls of the store go by: the read-back still waits for the director.
  for (int look = 0; look < 6; ++look) {
    const JSONValue tree = desk.items();
    EXPECT_TRUE(named(tree, "startCutting")) << "no start offered while the read-back waits";
    EXPECT_TRUE(named(tree, "changeALine")) << "no line to change offered while the read-back waits";
    EXPECT_TRUE(withText(tree, "Nothing is cut until you say so. Click a line to change it."));
    std::this_thread::sleep_for(300ms);
  }
  const fs::path empty = desk.root / "shots" / "read-back-empty.png";
  EXPECT_EQ(desk.grab("root", empty), "");
  keepShot(empty);

  {
    ProjectStore store(desk.film);
    store.turnovers().modifyTurnover(turnoverID, "Read back", [&](Turnover& x) {
      ReadBackLine first, second;
      first.noteID = ids[0];
      first.plan = "Open on the wide of the harbour.";
      second.noteID = ids[1];
      second.plan = "Hold the ferry two seconds longer.";
      x.readBack = {first, second};
    });
  }
  const auto offered = desk.waitForItem([](const JSONValue& t) {
    return named(t, "startCutting") && withText(t, "Open on the wide of the harbour.") ? &t : nullptr;
  });
  EXPECT_TRUE(offered) << "the lines came, and no start beside them";
  const fs::path lines = desk.root / "shots" / "read-back-lines.png";
  EXPECT_EQ(desk.grab("root", lines), "");
  keepShot(lines);
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.readBackApproved') FROM turnovers"), "0");
}

// Accepting every answer at once asks first, in the window's one alert with
// the cut room's words; Return there accepts the two that need no pick and
// leaves the one with two options waiting.
TEST(CuttingPanelDesktop, AcceptingEveryAnswerAsksInTheWindowsAlertAndReturnAccepts) {
  DesktopSession desk;
  std::vector<std::string> ids;
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    for (const char* text : {"Open on the harbour", "Hold the ferry longer", "Louder gulls"})
      ids.push_back(store->notes()
                        .addComment(text, "Director", std::nullopt, store->revision(), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt, NoteFields{})
                        .id);
    NoteOption a, b;
    a.label = "A";
    a.summary = "Option A";
    b.label = "B";
    b.summary = "Option B";
    const Turnover t = store->turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    store->turnovers().completeTurnover(
        t.id, std::nullopt, std::nullopt,
        {AnswerInput(ids[0], "Opened wide.", std::nullopt, 0.5, 1.0),
         AnswerInput(ids[1], "Two ways.", std::nullopt, 1.5, 2.0, std::vector{a, b}, "B"),
         AnswerInput(ids[2], "Louder.", std::nullopt, 2.5, 3.0)});
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "answeredHeader"); }))
      << "the sheet listed no answers";

  desk.key("ctrl+shift+a");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Accept 2 answers?"); }, 30s))
      << "no question before accepting every answer";
  const auto tree = desk.items();
  EXPECT_TRUE(named(tree, "desktopAlertPanel")) << "the question is not the window's alert";
  EXPECT_TRUE(withText(tree, "Accept 2"));
  EXPECT_TRUE(withText(tree, "Cancel"));
  desk.key("Return");
  EXPECT_TRUE(waitFor(
      [&] { return desk.sql("SELECT COUNT(*) FROM events WHERE summary LIKE 'Accepted an answer%';") == "2"; }, 60s))
      << desk.sql("SELECT summary FROM events;");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Accept 2 answers?") ? nullptr : &t; }, 30s));
}

namespace {

// The shown question card that asks `text`.
const JSONValue* cardAsking(const JSONValue& tree, const std::string& text) {
  return findItem(tree,
                  [&](const JSONValue& n) { return n.value("objectName", "") == "questionCard" && withText(n, text); });
}

// The stored answer of a question, as "choice|words", empty while it is open.
std::string storedAnswer(const DesktopSession& desk, const std::string& id) {
  return desk.sql(
      "SELECT coalesce(json_extract(payload, '$.answer.choiceID'), '') || '|' || "
      "coalesce(json_extract(payload, '$.answer.text'), '') FROM questions WHERE id = '" +
      id + "' AND json_extract(payload, '$.answer') IS NOT NULL");
}

}  // namespace

// The questions tab's first card that is no can't-do notice answers Return
// as the window's default action once a choice is picked, with the room
// holding the keyboard, though a can't-do notice stands above it; a field of
// another card keeps its own Return, which answers that card with its words.
TEST(CuttingPanelDesktop, ReturnAnswersTheFirstQuestionCardWhileAFieldKeepsItsOwnReturn) {
  DesktopSession desk;
  const std::string cant = "question-0c1d2e3f-4a5b-4c6d-8e7f-901a2b3c4d5e";
  const std::string harbour = "question-1d2e3f4a-5b6c-4d7e-8f90-a1b2c3d4e5f6";
  const std::string gulls = "question-2e3f4a5b-6c7d-4e8f-9a01-b2c3d4e5f6a7";
  {
    auto store = ProjectStore::create(desk.film, "Night Ferry");
    store->cuts().createCut("Cut 1", std::nullopt, std::nullopt);
    NoteFields fields;
    fields.kind = NoteKind::story;
    const std::string note = store->notes()
                                 .addComment("Open on the harbour", "Director", std::nullopt, store->revision(),
                                             std::nullopt, std::nullopt, std::nullopt, std::nullopt, fields)
                                 .id;
    // Asked in this order: the can't-do notice first, above both cards.
    const std::vector<std::tuple<std::string, std::string, std::string, std::vector<QuestionChoice>>> asked = {
        {cant,
         "cant",
         "I can’t open on the harbour: the wide take is soft.",
         {QuestionChoice("close", "Open on the close one", std::nullopt, std::nullopt, true)}},
        {harbour,
         "question",
         "Open on the wide or the close harbour?",
         {QuestionChoice("wide", "The wide one", std::nullopt, std::nullopt, true),
          QuestionChoice("near", "The close one", std::nullopt, std::nullopt, false)}},
        {gulls,
         "question",
         "Loud gulls or soft gulls over the quay?",
         {QuestionChoice("loud", "Loud gulls", std::nullopt, std::nullopt, false),
          QuestionChoice("soft", "Soft gulls", std::nullopt, std::nullopt, false)}}};
    for (const auto& [id, kind, text, choices] : asked) {
      EditorQuestion question;
      question.id = id;
      question.kind = kind;
      // Only the notice holds the note, and only the last card takes words:
      // all three stand in the window's height.
      if (kind == "cant") question.noteIDs = {note};
      question.allowsText = id == gulls;
      question.text = text;
      question.choices = choices;
      store->turnovers().ask(question);
      // Each asked after the one before, so the tab lists them in this order.
      std::this_thread::sleep_for(20ms);
    }
  }
  SettingsStore(desk.root / "config" / std::string(EditorSetup::preferencesFile))
      .set("editorRunsOn", std::string("yourOwn"));
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "sheetTabs"); })) << "no notes sheet";
  desk.key("ctrl+alt+2");
  const auto shown = desk.waitForItem([](const JSONValue& t) {
    return cardAsking(t, "Open on the wide or the close harbour?") &&
                   cardAsking(t, "Loud gulls or soft gulls over the quay?")
               ? &t
               : nullptr;
  });
  ASSERT_TRUE(shown) << "the questions tab showed no cards";

  // The first card's choice, picked with a click: the room keeps the keyboard.
  const auto wide = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* card = cardAsking(t, "Open on the wide or the close harbour?");
    return card ? findItem(*card, [](const JSONValue& n) { return n.value("accessibleName", "") == "The wide one"; })
                : nullptr;
  });
  ASSERT_TRUE(wide);
  desk.click(*wide);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* card = cardAsking(t, "Open on the wide or the close harbour?");
    const JSONValue* answer = card ? named(*card, "questionAnswer") : nullptr;
    return answer && !answer->value("disabled", true) ? answer : nullptr;
  })) << "the pick never enabled Answer";

  {
    SCOPED_TRACE("Return in the second card's field answers that card with its words");
    const auto field = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
      const JSONValue* card = cardAsking(t, "Loud gulls or soft gulls over the quay?");
      return card ? named(*card, "questionWords") : nullptr;
    });
    ASSERT_TRUE(field);
    desk.click(*field);
    desk.type("Gulls far off");
    const fs::path shot = desk.root / "shots" / "questions-typed.png";
    EXPECT_EQ(desk.grab("root", shot), "");
    keepShot(shot);
    ASSERT_TRUE(desk.shows([](const JSONValue& t) { return withText(t, "Gulls far off"); }, 30s));
    desk.key("Return");
    EXPECT_TRUE(waitFor([&] { return storedAnswer(desk, gulls) == "|Gulls far off"; }, 60s))
        << desk.sql("SELECT payload FROM questions");
    EXPECT_EQ(storedAnswer(desk, harbour), "") << "the field's Return answered the first card";
    ASSERT_TRUE(desk.shows(
        [](const JSONValue& t) { return cardAsking(t, "Loud gulls or soft gulls over the quay?") ? nullptr : &t; },
        30s))
        << "the answered card stayed";
  }
  {
    SCOPED_TRACE("Return with the room holding the keyboard presses the first card's Answer");
    desk.key("Return");
    EXPECT_TRUE(waitFor([&] { return storedAnswer(desk, harbour) == "wide|"; }, 60s))
        << desk.sql("SELECT payload FROM questions");
    EXPECT_EQ(storedAnswer(desk, cant), "") << "Return answered the can't-do notice";
  }
}
