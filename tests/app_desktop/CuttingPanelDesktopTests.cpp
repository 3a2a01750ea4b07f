// The cutting panel in the running korvessan-app, on an X server of the
// test's own: the editor's progress written to the film's store from outside
// reorders the panel's rows, and following the other note of a conflict
// flips it in the store, read back by sqlite3; a question the editor asks
// comes in above the rows, which glide under its card, never over it.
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

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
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
// in: the card has nothing to approve, so neither its foot nor the titlebar
// offers to start cutting; once the lines come, both do, beside them.
TEST(CuttingPanelDesktop, TheReadBackOffersItsActionsOnlyWithItsLines) {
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
  // A few polls of the store go by: still nothing to approve.
  for (int look = 0; look < 6; ++look) {
    const JSONValue tree = desk.items();
    EXPECT_FALSE(named(tree, "startCutting")) << "start offered over an empty read-back";
    EXPECT_FALSE(named(tree, "changeALine")) << "a line to change offered over an empty read-back";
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
