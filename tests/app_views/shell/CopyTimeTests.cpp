/*
 * Runs the picture menu's Copy Time entry on a sample film: 46.5 s must read 0:46, the half second
 * dropped, on clipboard and toast alike.
 */
#include "app/shell/ContextMenus.hpp"
#include "app/fixtures/SampleFilm.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace korvessan {
namespace {

TEST(PictureMenu, CopyTimePutsThePlayheadOnTheClipboard) {
  auto film = SampleFilm::make(Room::cut);  // the playhead at 46.5 s
  // The loop expects nothing when no title matches; this text makes a missing entry fail below.
  QGuiApplication::clipboard()->setText("before");
  for (auto& entry : PictureContextMenu::entries(*film))
    if (entry.title == "Copy Time") {
      EXPECT_FALSE(entry.disabled);
      EXPECT_EQ(entry.key, "Ctrl+Shift+C");
      EXPECT_EQ(entry.shortcut, "Ctrl+Shift+C");
      entry.action();
    }
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "0:46");
  ASSERT_TRUE(film->layers().toast());
  EXPECT_EQ(film->layers().toast()->title, "Copied 0:46");
}

}  // namespace
}  // namespace korvessan
