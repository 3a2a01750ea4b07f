// The brief's "@" list in the running korvessan-app, on an X server of the
// test's own: the list that an "@" in the feeling opens hangs over the
// fields below it on a card of its own, whole inside the window, and the
// screen under it shows the card, not the fields it covers.
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "support/TestFolder.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Named apart: the test files are compiled in units, whose helpers share a scope.
namespace brief_at_list {

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
  double right() const { return x + width; }
  double bottom() const { return y + height; }
};

Box boxOf(const JSONValue& item) {
  return {item.value("x", 0.0), item.value("y", 0.0), item.value("width", 0.0), item.value("height", 0.0)};
}

bool overlap(const Box& a, const Box& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

// The chain of shown items from the root down to the first shown item that
// `take` takes, each with its z and its place among its siblings.
bool pathTo(const JSONValue& node, const std::function<bool(const JSONValue&)>& take,
            std::vector<std::pair<double, int>>& path) {
  if (!node.is_object() || !node.value("visible", false)) return false;
  if (take(node)) return true;
  if (auto children = node.find("children"); children != node.end())
    for (int i = 0; i < int(children->size()); ++i) {
      const JSONValue& child = (*children)[std::size_t(i)];
      path.emplace_back(child.value("z", 0.0), i);
      if (pathTo(child, take, path)) return true;
      path.pop_back();
    }
  return false;
}

// Whether the first item `a` takes paints over the first `b` takes: where
// their lines from the root part, the one raised higher, or of the same z the
// later one.
bool paintsOver(const JSONValue& tree, const std::string& a, const std::string& b) {
  auto name = [](const std::string& n) {
    return [n](const JSONValue& item) { return item.value("objectName", "") == n; };
  };
  std::vector<std::pair<double, int>> pa, pb;
  if (!pathTo(tree, name(a), pa) || !pathTo(tree, name(b), pb)) return false;
  std::size_t i = 0;
  while (i < pa.size() && i < pb.size() && pa[i] == pb[i]) ++i;
  if (i == pa.size() || i == pb.size()) return false;
  return pa[i].first != pb[i].first ? pa[i].first > pb[i].first : pa[i].second > pb[i].second;
}

// The RGB of each pixel of a screenshot's rectangle, read by ImageMagick.
std::vector<std::array<int, 3>> pixels(const DesktopSession& desk, const fs::path& shot, const Box& at) {
  const std::string crop = std::to_string(int(at.width)) + "x" + std::to_string(int(at.height)) + "+" +
                           std::to_string(int(at.x)) + "+" + std::to_string(int(at.y));
  ChildRun r = desk.run("convert", {shot.string(), "-crop", crop, "+repage", "-depth", "8", "RGB:-"});
  std::vector<std::array<int, 3>> out;
  for (std::size_t i = 0; i + 2 < r.output.size(); i += 3)
    out.push_back({(unsigned char)r.output[i], (unsigned char)r.output[i + 1], (unsigned char)r.output[i + 2]});
  return out;
}

TEST(BriefMentionsDesktop, TheAtListHangsOnItsCardOverTheFieldsBelowAndInsideTheWindow) {
  DesktopSession desk;
  ProjectStore::create(desk.film, "Untitled film");
  desk.start();
  auto feeling = desk.waitForItem([](const JSONValue& t) { return named(t, "feelingField"); });
  ASSERT_TRUE(feeling) << "the brief step never showed";
  desk.click(*feeling);
  // A bare "@" offers the first six entries: the tallest list there is.
  desk.type("Tired, then proud. @");
  auto list = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* l = named(t, "mentionList");
    return l && named(*l, "mentionRow-5") ? l : nullptr;
  });
  ASSERT_TRUE(list) << "no list of six under the \"@\"";
  const JSONValue tree = desk.items();
  const JSONValue* shownList = named(tree, "mentionList");
  const JSONValue* length = named(tree, "lengthMin");
  ASSERT_TRUE(shownList && length);
  const Box card = boxOf(*shownList);
  const Box field = boxOf(*length);
  const fs::path shot = desk.root / "shots" / "brief-mentions.png";
  ASSERT_EQ(desk.grab(desk.window, shot), "");
  keepShot(shot);
  // The card is the list's own size: rows and hint line on it, none
  // hanging out of a card with no size.
  EXPECT_EQ(card.width, 340);
  const JSONValue* lastRow = named(tree, "mentionRow-5");
  ASSERT_TRUE(lastRow);
  EXPECT_GE(card.bottom(), boxOf(*lastRow).bottom()) << "the rows hang below their card";
  ASSERT_TRUE(overlap(card, field)) << "list " << card.x << "," << card.y << " " << card.width << "x" << card.height
                                    << "; field " << field.x << "," << field.y << " " << field.width << "x"
                                    << field.height << ": the list doesn't reach the length field";

  {
    SCOPED_TRACE("the list stands whole inside the window");
    const Box window = boxOf(tree);
    EXPECT_GE(card.x, window.x);
    EXPECT_GE(card.y, window.y);
    EXPECT_LE(card.right(), window.right());
    EXPECT_LE(card.bottom(), window.bottom());
    const JSONValue* hint = named(tree, "mentionHintLibrary");
    ASSERT_TRUE(hint);
    EXPECT_LE(boxOf(*hint).right(), card.right()) << "\"Window › Library\" runs past the card";
  }
  {
    SCOPED_TRACE("the list paints over the fields it hangs over");
    EXPECT_TRUE(paintsOver(tree, "mentionList", "lengthMin"));
    EXPECT_TRUE(paintsOver(tree, "mentionList", "lengthMax"));
  }
  {
    SCOPED_TRACE("on the screen the card covers the length field: one colour where the field lies under it");
    // A strip just inside the card's left edge, between its border and its
    // rows, down across the field: the card's colour alone, where a list
    // with nothing behind it shows the field's frame and ground.
    ASSERT_LE(field.x, card.x + 2);
    ASSERT_GE(field.right(), card.x + 5);
    const Box under{card.x + 2, std::max(field.y, card.y), 3,
                    std::min(field.bottom(), card.bottom() - 2) - std::max(field.y, card.y)};
    ASSERT_GT(under.height, 4);
    const auto seen = pixels(desk, shot, under);
    ASSERT_FALSE(seen.empty());
    int differing = 0;
    for (const auto& p : seen)
      for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - seen.front()[c]) > 6) {
          ++differing;
          break;
        }
    EXPECT_EQ(differing, 0) << "the field's frame or text shows through the list";
  }
}

}  // namespace brief_at_list
