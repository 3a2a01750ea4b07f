// The rooms' text areas that have no submit action, each in its own view:
// Return starts a new line in what is typed, and the view neither sends nor
// closes. The library's notes are read back from the shelf they are kept in.
#include "app/AppTestSupport.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmState.hpp"
#include "app/models/LibraryModel.hpp"
#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/changes/ChangesTypes.hpp"
#include "app/rooms/changes/SendKey.hpp"
#include "app_views/KitViewHarness.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/support/ChildProcesses.hpp"
#include "support/TestFolder.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace korvessan::testing::roomtextareastests {
namespace {

namespace fs = std::filesystem;

void makeSound(const fs::path& out) {
  ChildLaunch how;
  how.program = "ffmpeg";
  how.arguments = {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=300:duration=1", out.string()};
  const ChildRun made = ChildProcesses::run(how);
  ASSERT_EQ(made.termination.status, 0) << made.errors;
}

std::string noteOf(const std::string& file) {
  for (const ShelfItem& item : MediaLibrary::sounds().items())
    if (item.file == file) return item.note.value_or("");
  return std::string();
}

TEST(RoomTextAreasView, ReturnStartsALineWhereTheAreaHasNoSubmitAction) {
  registerApplicationViews();
  Changes::registerTypes();
  ReplySendKey::registerType();
  // A sound shelf of the case's own, with a sound and a song of two parts.
  TestFolder root;
  ScopedEnv sounds{"KORVESSAN_SOUNDS_PATH", (root / "Sounds").string()};
  ScopedEnv images{"KORVESSAN_IMAGES_PATH", (root / "Images").string()};
  const std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  fs::create_directories(root / "Sounds");
  fs::create_directories(root / "Images");
  for (const char* file : {"Door.wav", "Mix.wav", "Beat.wav"}) makeSound(root / "Sounds" / file);
  const MediaLibrary shelf = MediaLibrary::sounds();
  shelf.setSong("Mix.wav", std::string("Night Drive"), std::string("Full mix"));
  shelf.setSong("Beat.wav", std::string("Night Drive"), std::string("Drums"));
  LibraryModel::shared().load();

  struct Case {
    const char* view;
    const char* folder;
    const char* area;
    // What the view keeps of the typed text; empty where the text is the view's alone.
    std::vector<std::string> kept;
    // The film's sheet the view stands in, which Return must leave open.
    std::optional<ActiveSheet> sheet;
  };
  const Case cases[] = {
      {"LibraryItemDetail { width: 340; height: 760; entryID: \"sound:Door.wav\" }",
       "rooms/library",
       "libraryItemNote",
       {"Door.wav"},
       std::nullopt},
      {"LibrarySongDetail { width: 340; height: 760; entryID: \"song:Night Drive\" }",
       "rooms/library",
       "librarySongNote",
       {"Mix.wav", "Beat.wav"},
       std::nullopt},
      {"Loader { active: root.film !== null; sourceComponent: LearnTechniqueSheet { film: root.film } }",
       "rooms/library",
       "learnAsk",
       {},
       ActiveSheet::learnTechnique},
      {"Loader { width: 380; active: root.film !== null; sourceComponent: AnswerThread { film: root.film; "
       "noteID: \"note-3\"; inset: 14 } }",
       "rooms/changes",
       "replyField",
       {},
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.area);
    // Note 3's reply open, on a preview film: sending would close it.
    std::unique_ptr<FilmModel> film = ChangesFixtures::replying();
    film->state().setSheet(c.sheet);
    {
      KitView view(
          QStringLiteral("import QtQuick\nimport Korvessan\nItem {\n    id: root\n    property var film: null\n"
                         "    ") +
              QString::fromUtf8(c.view) + QStringLiteral("\n}\n"),
          QSize(600, 800), QString::fromUtf8(c.folder));
      ASSERT_TRUE(view.root());
      view.set("film", QVariant::fromValue<QObject*>(film.get()));
      view.run();
      auto* area = qobject_cast<QQuickItem*>(view.object(QString::fromUtf8(c.area)));
      ASSERT_TRUE(area);
      auto* editor = area->findChild<QQuickItem*>("editor");
      ASSERT_TRUE(editor);
      editor->forceActiveFocus();
      ASSERT_TRUE(view.runUntil([&] { return editor->hasActiveFocus(); }));
      editor->setProperty("text", QString());
      QTest::keyClick(&view.window(), 'a');
      QTest::keyClick(&view.window(), Qt::Key_Return);
      QTest::keyClick(&view.window(), 'b');
      view.run();
      EXPECT_EQ(editor->property("text").toString(), QStringLiteral("a\nb"));
      EXPECT_EQ(film->sheet(), c.sheet) << "Return closed the sheet";
      EXPECT_EQ(film->changes().replyingNoteID(), std::optional<std::string>("note-3")) << "Return sent the reply";
      for (const std::string& file : c.kept) EXPECT_EQ(noteOf(file), "a\nb") << file;
    }
  }
  LibraryModel::shared().setEntries(saved);
}

}  // namespace
}  // namespace korvessan::testing::roomtextareastests
