/*
 * Speaks through two announcers: one writes the words into a property of a QML item, the other,
 * installed with setCurrent, records what reaches Announcer::current().
 */
#include "app/kit/Announcer.hpp"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace korvessan {
namespace {

class Recording : public Announcer {
public:
  std::vector<std::string> said;
  void announce(const std::string& words) override { said.push_back(words); }
};

TEST(Announcer, TheAlertItemTakesTheWordsAndFakesStandIn) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(
      "import QtQuick\nItem { property string announcement; Accessible.role: Accessible.AlertMessage; "
      "Accessible.name: announcement }",
      QUrl());
  std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
  ASSERT_TRUE(item) << component.errorString().toStdString();
  // The announcer gets a plain pointer while the test keeps ownership, so the item can be
  // destroyed under a living announcer further down.
  ItemAnnouncer announcer(item.get());
  announcer.announce("Cut 4 is in");
  EXPECT_EQ(item->property("announcement").toString().toStdString(), "Cut 4 is in");
  // A gone item only logs.
  item.reset();
  announcer.announce("Nobody hears this");

  auto recording = std::make_shared<Recording>();
  Announcer::setCurrent(recording);
  Announcer::current().announce("Marked");
  EXPECT_EQ(recording->said, std::vector<std::string>{"Marked"});
  // The current announcer outlasts this test, so it is cleared lest later tests in the process
  // speak into this recording.
  Announcer::setCurrent(nullptr);
}

}  // namespace
}  // namespace korvessan
