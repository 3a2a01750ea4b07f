// The running application tells the desktop's launcher how many things wait
// for the director: the editor's answers and question arrive in the open film,
// the launcher-entry signal on the session bus carries their count, and
// closing the film (Ctrl+W) takes it away. What went out is read by
// dbus-monitor on the session's own bus.
#include "app_desktop/DesktopSession.hpp"
#include "core/directing/AnswerInput.hpp"
#include "core/store/NotesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"

namespace korvessan::testing::desktop {
namespace {

struct Update {
  std::string path, uri;
  long long count = -1;
  std::optional<bool> visible;
};

// The launcher-entry updates dbus-monitor printed, in order.
std::vector<Update> updatesIn(const std::string& printed) {
  std::vector<Update> out;
  std::istringstream in(printed);
  Update* open = nullptr;
  bool countNext = false, visibleNext = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("signal ", 0) == 0) {
      open = nullptr;
      if (line.find("interface=com.canonical.Unity.LauncherEntry; member=Update") == std::string::npos) continue;
      out.emplace_back();
      open = &out.back();
      const auto at = line.find(" path=");
      if (at != std::string::npos) open->path = line.substr(at + 6, line.find(';', at) - at - 6);
      continue;
    }
    if (!open) continue;
    const auto text = line.find("string \"");
    if (text != std::string::npos) {
      const std::string value = line.substr(text + 8, line.rfind('"') - text - 8);
      if (open->uri.empty())
        open->uri = value;
      else {
        countNext = value == "count";
        visibleNext = value == "count-visible";
      }
      continue;
    }
    if (countNext && line.find("int64 ") != std::string::npos) {
      open->count = std::atoll(line.c_str() + line.find("int64 ") + 6);
      countNext = false;
    } else if (visibleNext && line.find("boolean ") != std::string::npos) {
      open->visible = line.find("boolean true") != std::string::npos;
      visibleNext = false;
    }
  }
  return out;
}

TEST(LauncherCountDesktop, TheEditorsAnswersAndQuestionShowTheirCountAndClosingTheFilmTakesItAway) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Night Ferry");
  desk.start();
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmWindow"); }, 90s))
      << "the film never showed";

  // The launcher's side: every launcher-entry signal on the session's bus.
  const fs::path printed = desk.root / "launcher.log";
  ChildLaunch monitor;
  monitor.program = "sh";
  monitor.arguments = {"-c", "exec dbus-monitor --address \"$0\" \"$1\" >\"$2\" 2>/dev/null", desk.busAddress(),
                       "type='signal',interface='com.canonical.Unity.LauncherEntry'", printed.string()};
  monitor.output = monitor.errors = ChildStream::null;
  ChildProcess listening = ChildProcesses::launch(monitor);
  // Becoming a monitor gives its name up: from then on it hears everything.
  ASSERT_TRUE(waitFor([&] { return readFile(printed).find("member=NameLost") != std::string::npos; }, 30s))
      << "dbus-monitor never listened";

  // The editor, in a process of its own, answers two notes and asks.
  {
    ProjectStore editor(desk.film);
    std::vector<std::string> ids;
    for (const char* text : {"Hold the wide longer", "Warmer at the pier"})
      ids.push_back(editor.notes()
                        .addComment(text, "Director", std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, NoteFields{})
                        .id);
    auto t = editor.turnovers().turnOver(ids, "notes", Latitude::faithful, false, std::nullopt, std::nullopt);
    editor.turnovers().completeTurnover(t.id, std::nullopt, std::nullopt,
                                        {AnswerInput(ids[0], "Held."), AnswerInput(ids[1], "Warmer.")});
  }
  ASSERT_TRUE(waitFor([&] {
    const auto sent = updatesIn(readFile(printed));
    return !sent.empty() && sent.back().count == 2;
  })) << readFile(printed);
  {
    ProjectStore editor(desk.film);
    EditorQuestion q;
    q.id = "question-pier";
    q.kind = "question";
    q.text = "Which take of the pier?";
    q.choices = {QuestionChoice("a", "The close one", std::nullopt, std::nullopt, false),
                 QuestionChoice("b", "The far one", std::nullopt, std::nullopt, false)};
    editor.turnovers().ask(q);
  }
  ASSERT_TRUE(waitFor([&] {
    const auto sent = updatesIn(readFile(printed));
    return !sent.empty() && sent.back().count == 3;
  })) << readFile(printed);
  const Update three = updatesIn(readFile(printed)).back();
  EXPECT_EQ(three.uri, "application://korvessan.desktop");
  EXPECT_EQ(three.visible, true);
  EXPECT_EQ(three.path.rfind("/com/canonical/unity/launcherentry/", 0), 0u) << three.path;

  // The director closes the film: the count goes.
  const std::size_t before = updatesIn(readFile(printed)).size();
  desk.key("ctrl+w");
  ASSERT_TRUE(desk.waitForItem([](const JSONValue& t) { return named(t, "filmsTitlebar"); }, 60s))
      << "the films screen never showed";
  ASSERT_TRUE(waitFor([&] { return updatesIn(readFile(printed)).size() > before; })) << readFile(printed);
  const Update closed = updatesIn(readFile(printed)).back();
  EXPECT_EQ(closed.count, 0);
  EXPECT_EQ(closed.visible, false);
  EXPECT_EQ(closed.uri, three.uri);
  EXPECT_EQ(closed.path, three.path);
  ChildProcesses::stop(listening.pid(), ChildProcesses::firmly);
}

}  // namespace
}  // namespace korvessan::testing::desktop
