// Bringing a script in, in the running korvessan-app on an X server of the
// test's own: "Bring in a script…" from the command palette, the file typed
// into its panel; a script of long bracket runs comes in while the window
// goes on answering, and a Final Draft file past the size limit is refused
// with its sentence. The store is read back with sqlite3.
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"

#include "DesktopSession.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const JSONValue* holding(const JSONValue& tree, const std::string& text) {
  return findItem(tree, [&](const JSONValue& n) {
    auto t = json::asString(json::member(n, "text"));
    return t && t->find(text) != std::string::npos;
  });
}

// The palette's "Bring in a script…" (or "… a new draft…"), then the file
// typed into the panel that opens.
void bringIn(DesktopSession& desk, const fs::path& file) {
  desk.key("ctrl+k");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "commandPanel"); })) << "Ctrl+K opened nothing";
  desk.type("bring in a");
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      const std::string title = json::asString(json::member(n, "title")).value_or("");
      return json::asString(json::member(n, "objectName")) == "commandRow" && title.rfind("Bring in a ", 0) == 0 &&
                     title != "Bring in footage…" && json::asBool(json::member(n, "selected")) == true
                 ? &n
                 : nullptr;
    });
  })) << "the script row isn't first";
  desk.key("Return");
  // The panel's title bar is named the first time it shows; its Open button always.
  ASSERT_TRUE(desk.shows([](const JSONValue& t) {
    const JSONValue* title = named(t, "dialogTitleBarLabel");
    return title ? title : withText(t, "Open");
  })) << "no panel came";
  desk.key("ctrl+l");
  desk.focus();
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "30", file.string()});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  desk.key("Return");
}

}  // namespace

TEST(ScriptDesktop, AScriptOfLongBracketRunsComesInAndAFileTooLargeIsRefused) {
  DesktopSession desk;
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  // Each line thousands of brackets long: read once per line, it takes a moment.
  const fs::path script = desk.root / "Videos" / "Ferry.md";
  fs::create_directories(script.parent_path());
  {
    std::ofstream out(script);
    std::string line;
    for (int i = 0; i < 3000; ++i) line += "[gulls ";
    for (int i = 0; i < 60; ++i) out << line << "] The ferry leaves the harbour at dusk.\n\n";
  }
  const fs::path huge = desk.root / "Videos" / "Huge.fdx";
  std::ofstream(huge) << "<FinalDraft>";
  fs::resize_file(huge, uintmax_t(180) << 20);

  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  bringIn(desk, script);
  ASSERT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'") == "1"; }))
      << "the script never came in";
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return holding(t, "Script brought in"); }, 60s))
      << "no toast told of the script";
  EXPECT_EQ(
      desk.sql("SELECT json_array_length(payload, '$.rows') || ' ' || json_extract(payload, '$.rows[0].sound.text')"
               " FROM directing WHERE key = 'script'"),
      "60 The ferry leaves the harbour at dusk.");

  bringIn(desk, huge);
  EXPECT_TRUE(desk.shows(
      [](const JSONValue& t) {
        return holding(t, "Huge.fdx is 180 MB; Korvessan brings in script files of up to 32 MB.");
      },
      60s))
      << "the refusal wasn't shown";
  EXPECT_EQ(desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'"), "1");
}

// A Markdown script with scene headings is read as a screenplay, whose "#"
// lines are action: the scene heading is its one section, and its title and
// its "## Act one" come in as the first rows' pictures.
TEST(ScriptDesktop, AMarkdownScriptWithSceneHeadingsComesInAsAScreenplay) {
  DesktopSession desk;
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  const fs::path script = desk.root / "Videos" / "Night Ferry.md";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "# Night Ferry\n\n## Act one\n\nEXT. HARBOUR - NIGHT\n\nThe ferry pulls away from the "
                           "quay.\n\nMARA\nWe should have stayed.\n";
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  bringIn(desk, script);
  ASSERT_TRUE(waitFor([&] { return desk.sql("SELECT COUNT(*) FROM events WHERE kind = 'script.updated'") == "1"; }))
      << "the script never came in";
  EXPECT_EQ(desk.sql("SELECT group_concat(json_extract(value, '$.title'), ' / ') FROM directing, "
                     "json_each(payload, '$.sections') WHERE directing.key = 'script'"),
            "EXT. HARBOUR - NIGHT");
  EXPECT_EQ(desk.sql("SELECT json_extract(payload, '$.rows[0].picture.text') || ' / ' || "
                     "json_extract(payload, '$.rows[1].picture.text') || ' / ' || "
                     "json_extract(payload, '$.rows[2].picture.text') FROM directing WHERE key = 'script'"),
            "# Night Ferry / ## Act one / The ferry pulls away from the quay.");
  // The script room shows the title's row as brought in.
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return holding(t, "# Night Ferry"); }, 60s))
      << "the script room never showed the first row";
}

// With no editor on this computer, the sample film asks who edits once a
// script comes in: the sheet takes the keyboard though the script's rows
// lay themselves out behind it, so Escape closes it.
TEST(ScriptDesktop, TheWhoEditsSheetAfterAScriptComesInHasTheKeyboard) {
  DesktopSession desk;
  desk.appArguments = {"--sample"};
  const fs::path script = desk.root / "Videos" / "Night Ferry.md";
  fs::create_directories(script.parent_path());
  std::ofstream(script) << "EXT. HARBOUR - NIGHT\n\nThe ferry pulls away from the quay.\n\nMARA\nWe should have "
                           "stayed.\n";
  desk.start();
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "roomContent"); }));
  bringIn(desk, script);
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "editorSetupSheet"); }, 60s))
      << "no one was asked who edits";
  // Once the script's rows are laid out behind the sheet.
  ASSERT_TRUE(desk.shows([](const JSONValue& t) { return holding(t, "The ferry pulls away from the quay."); }, 60s));
  desk.key("Escape");
  EXPECT_TRUE(desk.shows([](const JSONValue& t) { return named(t, "editorSetupSheet") ? nullptr : &t; }, 20s))
      << "Escape left the sheet open: it has no keyboard";
}
