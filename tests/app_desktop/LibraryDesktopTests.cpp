// The library's "@" list in the running korvessan-app on an X server of the
// test's own: a sound ffmpeg made on the Sounds shelf is offered under the
// brief's "@" with its row, Return picks it, and the store holds the mention;
// Window › Library opens the Library window beside the main one, and typing
// in its search narrows the cards; a sound card's play button hovers, shows
// its help and plays; the window's title stands clear of its buttons; a
// technique's moving sample keeps its poster's round corners.
#include "core/json/Json.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/support/ChildProcesses.hpp"

#include "DesktopSession.hpp"
#include "KeptShots.hpp"
#include "WindowFrames.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>

using namespace korvessan;
using namespace korvessan::testing;
using namespace korvessan::testing::desktop;
namespace fs = std::filesystem;

namespace {

TEST(LibraryDesktop, ASoundOnTheShelfIsOfferedUnderTheAtAndPicked) {
  DesktopSession desk;
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=880:duration=1",
                                      (desk.root / "Sounds" / "Harbour Bell.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  ProjectStore::create(desk.film, "Untitled film");
  desk.startDisplay();
  desk.startSession();
  desk.startApp();
  auto type = [&](const std::string& name, const std::string& text) {
    auto field = desk.waitForItem([&](const JSONValue& t) { return named(t, name); });
    ASSERT_TRUE(field) << name;
    desk.click(centre(*field));
    desk.focus();
    ChildRun typed = desk.run("xdotool", {"type", "--delay", "40", text});
    ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  };
  type("titleField", "Harbour");
  type("loglineField", "A bell at the harbour.");
  // Lower case: the search and the pick keep the shelf's own spelling.
  type("feelingField", "Quiet. @harbour b");
  auto row = desk.waitForItem([](const JSONValue& t) -> const JSONValue* {
    const JSONValue* r = named(t, "mentionRow-0");
    if (!r || !r->value("visible", false)) return nullptr;
    const JSONValue* name = named(*r, "mentionRowName");
    return name && name->value("text", "") == "Harbour Bell" ? r : nullptr;
  });
  ASSERT_TRUE(row) << "the shelf's sound isn't offered under the \"@\"";
  EXPECT_TRUE(row->value("lit", false));
  desk.key("Return");
  auto primary = desk.waitForItem([](const JSONValue& t) {
    const JSONValue* b = named(t, "primaryButton");
    return b && json::asString(json::member(*b, "text")) == "Continue" && json::member(*b, "opacity").get<double>() == 1
               ? b
               : nullptr;
  });
  ASSERT_TRUE(primary) << "Continue never became enabled";
  desk.key("ctrl+Return");
  EXPECT_TRUE(waitFor([&] {
    return desk.sql(
               "SELECT '[' || json_extract(CAST(payload AS TEXT), '$.feeling') || ']' FROM directing WHERE key = "
               "'brief'") == "[Quiet. @Harbour Bell ]";
  })) << desk.sql("SELECT json_extract(CAST(payload AS TEXT), '$.feeling') FROM directing WHERE key = 'brief'");
}

// The Library window's own item tree, written beside the main one's.
std::optional<JSONValue> libraryTree(const DesktopSession& desk) {
  const fs::path file = desk.tree.string() + ".Library";
  std::error_code ec;
  fs::remove(file, ec);
  (void)desk.items();
  try {
    return JSONValue::parse(readFile(file));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::vector<std::string> cardNames(const JSONValue& tree) {
  std::vector<std::string> out;
  std::function<void(const JSONValue&)> walk = [&](const JSONValue& n) {
    if (!json::asBool(json::member(n, "visible")).value_or(false)) return;
    if (json::asString(json::member(n, "objectName")) == "libraryCardName")
      out.push_back(json::asString(json::member(n, "text")).value_or(""));
    if (auto c = n.find("children"); c != n.end())
      for (const auto& child : *c) walk(child);
  };
  walk(tree);
  return out;
}

// Window › Library, clicked in the menu bar: the Library window's id.
std::string openLibrary(const DesktopSession& desk) {
  auto title = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "menuTitle" &&
             json::asString(json::member(n, "text")) == "Window";
    });
  });
  EXPECT_TRUE(title) << "no Window menu";
  if (!title) return {};
  desk.click(*title);
  auto item = desk.waitForItem([](const JSONValue& t) {
    return findItem(t, [](const JSONValue& n) {
      return json::asString(json::member(n, "objectName")) == "nativeItem" &&
             json::asString(json::member(n, "text")) == "Library";
    });
  });
  EXPECT_TRUE(item) << "the Window menu has no Library";
  if (!item) return {};
  desk.click(*item);

  std::string library;
  EXPECT_TRUE(waitFor([&] {
    ChildRun found = desk.run("xdotool", {"search", "--name", "^Library$"});
    library = trimmed(found.output);
    return found.termination.status == 0 && !library.empty();
  })) << "no second window came";
  EXPECT_EQ(library.find('\n'), std::string::npos) << "one Library window";
  return library;
}

// A new film's window, its sounds and images in the test's own folders, with
// the Library window opened beside it: that window's id.
std::string startWithTheLibrary(DesktopSession& desk) {
  desk.extraEnvironment["KORVESSAN_SOUNDS_PATH"] = (desk.root / "Sounds").string();
  desk.extraEnvironment["KORVESSAN_IMAGES_PATH"] = (desk.root / "Images").string();
  { auto store = ProjectStore::create(desk.film, "Night Ferry"); }
  desk.start();
  return openLibrary(desk);
}

TEST(LibraryDesktop, WindowLibraryOpensASecondWindowWhoseSearchNarrowsTheCards) {
  DesktopSession desk;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());

  std::optional<JSONValue> tree;
  std::vector<std::string> before;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    before = tree ? cardNames(*tree) : std::vector<std::string>{};
    return tree && named(*tree, "librarySearch") && before.size() > 2;
  })) << "the Library window shows no cards";
  const JSONValue* search = named(*tree, "librarySearch");
  const auto [x, y] = centre(*search);
  ChildRun clicked =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(x), std::to_string(y), "click", "1"});
  ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  desk.run("xdotool", {"windowfocus", library});
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "60", "dissolve"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;

  std::vector<std::string> after;
  EXPECT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    after = tree ? cardNames(*tree) : std::vector<std::string>{};
    return !after.empty() && after.size() < before.size();
  })) << "the search didn't narrow the cards";
  EXPECT_NE(std::find(after.begin(), after.end(), "Dissolve"), after.end());
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
}

// The card's own play button over the card's click: the pointer resting on
// it lights the button and, after the kit's delay, shows "Play"; a click
// plays the sound, so the button turns to "Stop".
TEST(LibraryDesktop, ASoundCardsPlayButtonTakesItsOwnPointerShowsItsHelpAndPlays) {
  DesktopSession desk;
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=660:duration=20",
                                      (desk.root / "Sounds" / "Harbour Bell.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());

  auto playButton = [](const JSONValue& t, const std::string& name) {
    return findItem(t, [&](const JSONValue& n) { return json::asString(json::member(n, "accessibleName")) == name; });
  };
  // Searched for, so its card stands in view.
  std::optional<JSONValue> tree;
  ASSERT_TRUE(waitFor([&] { return (tree = libraryTree(desk)) && named(*tree, "librarySearch"); }));
  const auto [sx, sy] = centre(*named(*tree, "librarySearch"));
  ChildRun into =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(sx), std::to_string(sy), "click", "1"});
  ASSERT_EQ(into.termination.status, 0) << into.errors;
  desk.run("xdotool", {"windowfocus", library});
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "60", "harbour"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    return tree && playButton(*tree, "Play Harbour Bell") && cardNames(*tree).size() == 1;
  })) << "the sound's card has no play button";
  const JSONValue* cardName = nullptr;
  (void)findItem(*tree, [&](const JSONValue& n) {
    if (json::asString(json::member(n, "objectName")) == "libraryCard" && named(n, "libraryCardName") &&
        json::asString(json::member(*named(n, "libraryCardName"), "text")) == "Harbour Bell")
      cardName = named(n, "libraryCardName");
    return cardName != nullptr;
  });
  ASSERT_TRUE(cardName) << "no card for the sound";
  // A card still settling into the filtered grid moves its button from under
  // the pointer on a loaded machine: the pointer follows it until it rests.
  // A tip asked for while the card still moved gives way; a point's nudge
  // gives the pointer a fresh rest.
  std::pair<int, int> at{-1, -1};
  auto rested = std::chrono::steady_clock::now();
  int nudge = 0;
  EXPECT_TRUE(waitFor(
      [&] {
        tree = libraryTree(desk);
        const JSONValue* b = tree ? playButton(*tree, "Play Harbour Bell") : nullptr;
        if (!b) return false;
        const bool stale = std::chrono::steady_clock::now() - rested > 5s;
        if (centre(*b) != at || stale) {
          at = centre(*b);
          nudge = stale ? 1 - nudge : 0;
          rested = std::chrono::steady_clock::now();
          ChildRun moved = desk.run("xdotool", {"mousemove", "--window", library, std::to_string(at.first + nudge),
                                                std::to_string(at.second)});
          EXPECT_EQ(moved.termination.status, 0) << moved.errors;
          return false;
        }
        return b->value("hovered", false) && withText(*tree, "Play");
      },
      60s))
      << "the play button never hovered or showed its help";
  const fs::path shot = desk.root / "shots" / "library-play-help.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);

  ChildRun clicked = desk.run("xdotool", {"click", "1"});
  ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  EXPECT_TRUE(waitFor(
      [&] {
        tree = libraryTree(desk);
        return tree && playButton(*tree, "Stop Harbour Bell");
      },
      60s))
      << "a click on the card's play button played nothing";
  EXPECT_FALSE(desk.app->waitFor(std::chrono::milliseconds(0))) << "the application ended";
}

// The window's buttons lie over the header's leading corner: the title
// starts past them, and at the window's narrowest (960 and the buttons' 72)
// it still stands clear of the search field.
TEST(LibraryDesktop, TheLibraryTitleStandsClearOfTheWindowsButtons) {
  DesktopSession desk;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());

  auto right = [](const JSONValue& n) { return *json::asDouble(n["x"]) + *json::asDouble(n["width"]); };
  for (int width : {1080, 1032}) {
    SCOPED_TRACE("the window " + std::to_string(width) + " wide");
    ChildRun sized = desk.run("xdotool", {"windowsize", library, std::to_string(width), "700"});
    ASSERT_EQ(sized.termination.status, 0) << sized.errors;
    std::optional<JSONValue> tree;
    ASSERT_TRUE(waitFor([&] {
      tree = libraryTree(desk);
      const JSONValue* root = tree ? named(*tree, "libraryWindow") : nullptr;
      return root && named(*tree, "libraryTitle") && named(*tree, "windowButton-zoom") &&
             named(*tree, "librarySearch") && *json::asDouble((*root)["width"]) == width;
    })) << "the Library window never stood "
        << width << " wide";
    const JSONValue& title = *named(*tree, "libraryTitle");
    const JSONValue& zoom = *named(*tree, "windowButton-zoom");
    EXPECT_GE(*json::asDouble(title["x"]), right(zoom) + 8) << "the title lies under the window's buttons";
    // The search field's box begins 27 before its text.
    EXPECT_LE(right(title) + 8, *json::asDouble((*named(*tree, "librarySearch"))["x"]) - 27)
        << "the title runs into the search field";
    const fs::path shot = desk.root / "shots" / ("library-title-" + std::to_string(width) + ".png");
    EXPECT_EQ(desk.grab(library, shot), "");
    keepShot(shot);
  }
}

// A song on the shelf is measured and its card tells what was heard: this
// machine's sound classifier names no voice, so the card says nothing of
// vocals either way.
TEST(LibraryDesktop, AMeasuredSongsCardSaysNothingOfVocalsThatWereNeverListenedFor) {
  DesktopSession desk;
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                      "aevalsrc=0.3*sin(2*PI*261.63*t)+0.2*sin(2*PI*392*t):s=48000:d=24",
                                      (desk.root / "Sounds" / "Harbour Theme.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());

  // The card's lines once the song is measured.
  std::string summary;
  EXPECT_TRUE(waitFor(
      [&] {
        const auto tree = libraryTree(desk);
        if (!tree) return false;
        summary.clear();
        (void)findItem(*tree, [&](const JSONValue& n) {
          const std::string text = json::asString(json::member(n, "text")).value_or("");
          if (text.rfind("Music", 0) == 0 || text.rfind("Sound effect", 0) == 0) summary = text;
          return !summary.empty();
        });
        return !summary.empty() && summary.find("not listened to yet") == std::string::npos;
      },
      120s))
      << summary;
  EXPECT_EQ(summary.rfind("Music · 0:24", 0), 0u) << summary;
  EXPECT_EQ(summary.find("vocals"), std::string::npos) << summary;
  // Searched for, so its card stands in view for the screenshot.
  if (const auto tree = libraryTree(desk); tree && named(*tree, "librarySearch")) {
    const auto [sx, sy] = centre(*named(*tree, "librarySearch"));
    desk.run("xdotool", {"mousemove", "--window", library, std::to_string(sx), std::to_string(sy), "click", "1"});
    desk.run("xdotool", {"windowfocus", library});
    desk.run("xdotool", {"type", "--delay", "60", "harbour"});
    waitFor([&] {
      const auto t = libraryTree(desk);
      return t && cardNames(*t).size() == 1;
    });
  }
  const fs::path shot = desk.root / "shots" / "library-song.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);
}

}  // namespace

// Tab moves from a sound's Song field to its part, in the Library's own
// window; each keeps its own words.
TEST(LibraryDesktop, TabMovesFromASoundsSongFieldToItsPart) {
  DesktopSession desk;
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=20",
                                      (desk.root / "Sounds" / "Harbour Stem.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());
  const auto clickIn = [&](const JSONValue& item) {
    const auto [x, y] = centre(item);
    ChildRun clicked =
        desk.run("xdotool", {"mousemove", "--window", library, std::to_string(x), std::to_string(y), "click", "1"});
    EXPECT_EQ(clicked.termination.status, 0) << clicked.errors;
    desk.run("xdotool", {"windowfocus", library});
  };
  const auto accessible = [](const JSONValue& t, const std::string& name) {
    return findItem(t, [&](const JSONValue& n) { return json::asString(json::member(n, "accessibleName")) == name; });
  };
  std::optional<JSONValue> tree;
  ASSERT_TRUE(waitFor([&] { return (tree = libraryTree(desk)) && named(*tree, "librarySearch"); }));
  clickIn(*named(*tree, "librarySearch"));
  ChildRun typed = desk.run("xdotool", {"type", "--delay", "60", "stem"});
  ASSERT_EQ(typed.termination.status, 0) << typed.errors;
  const JSONValue* card = nullptr;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    card = tree && cardNames(*tree).size() == 1 ? named(*tree, "libraryCardName") : nullptr;
    return card != nullptr;
  })) << "the sound's card never stood alone";
  clickIn(*card);
  const JSONValue* song = nullptr;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    song = tree ? accessible(*tree, "Song") : nullptr;
    return song != nullptr;
  })) << "the sound's detail shows no Song field";
  clickIn(*song);
  ChildRun words = desk.run("xdotool", {"type", "--delay", "60", "Harbour Song"});
  ASSERT_EQ(words.termination.status, 0) << words.errors;
  desk.keyTo(library, "Tab");
  ChildRun part = desk.run("xdotool", {"type", "--delay", "60", "Drums"});
  ASSERT_EQ(part.termination.status, 0) << part.errors;
  std::string read;
  EXPECT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    const JSONValue* s = tree ? accessible(*tree, "Song") : nullptr;
    const JSONValue* p = tree ? accessible(*tree, "Part") : nullptr;
    read = (s ? s->value("text", "") : "?") + " / " + (p ? p->value("text", "") : "?");
    return read == "Harbour Song / Drums";
  })) << read;
  const fs::path shot = desk.root / "shots" / "library-song-part.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);
}

namespace {

// The first card's left edge as the Library window draws it.
std::optional<double> firstCardX(const JSONValue& tree) {
  const JSONValue* card = findItem(tree, [](const JSONValue& n) { return n.value("objectName", "") == "libraryCard"; });
  if (!card) return std::nullopt;
  return card->value("x", 0.0);
}

// Sounds, with one sound on its shelf, lays its card where All lays its
// first: at the grid's left edge, not centred in the window.
TEST(LibraryDesktop, TheSoundsShelfLaysItsCardsFromTheLeftEdgeAsAllDoes) {
  DesktopSession desk;
  fs::create_directories(desk.root / "Sounds");
  ChildRun made = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=1",
                                      (desk.root / "Sounds" / "Foghorn.wav").string()});
  ASSERT_EQ(made.termination.status, 0) << made.errors;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());
  std::optional<JSONValue> tree;
  std::optional<double> all;
  ASSERT_TRUE(waitFor([&] { return (tree = libraryTree(desk)) && (all = firstCardX(*tree)); })) << "All shows no cards";
  const JSONValue* sounds = findItem(*named(*tree, "libraryKinds"), [](const JSONValue& n) {
    return n.value("text", "") == "Sounds" && (n.value("type", "") == "Text" || n.value("type", "") == "GateText");
  });
  ASSERT_TRUE(sounds) << "no Sounds in the kinds";
  const auto [x, y] = centre(*sounds);
  ChildRun clicked =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(x), std::to_string(y), "click", "1"});
  ASSERT_EQ(clicked.termination.status, 0) << clicked.errors;
  std::vector<std::string> names;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    names = tree ? cardNames(*tree) : std::vector<std::string>{};
    return names == std::vector<std::string>{"Foghorn"};
  })) << "the Sounds shelf shows "
      << ::testing::PrintToString(names);
  const std::optional<double> shelf = firstCardX(*tree);
  ASSERT_TRUE(shelf);
  EXPECT_EQ(*shelf, *all) << "the shelf's card stands elsewhere than All's first";
  EXPECT_EQ(desk.grab(library, desk.root / "shots" / "library-sounds-shelf.png"), "");
  keepShot(desk.root / "shots" / "library-sounds-shelf.png");
}

// A rendered sample, red, and its poster, blue, in the caches the
// application reads: the Dissolve card is ready, so the detail pane plays
// its sample, and so does its card under the pointer. Either sample keeps
// the poster's round corners: the corner pixels show what lies behind the
// preview, while inside its corners the red is drawn.
TEST(LibraryDesktop, AMovingSampleKeepsThePostersRoundCornersInTheDetailAndOnItsCard) {
  DesktopSession desk;
  const fs::path previews = desk.root / "caches" / "Library" / "v3";
  fs::create_directories(previews);
  ChildRun movie = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=640x360:r=30:d=4",
                                       "-pix_fmt", "yuv420p", (previews / "builtin-dissolve.mp4").string()});
  ASSERT_EQ(movie.termination.status, 0) << movie.errors;
  ChildRun poster = desk.run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "color=c=blue:s=640x360", "-frames:v",
                                        "1", (previews / "builtin-dissolve.jpg").string()});
  ASSERT_EQ(poster.termination.status, 0) << poster.errors;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());
  WindowFrames frames(desk.xvfb->name(), library);
  ASSERT_TRUE(frames.open());

  const auto red = [](const std::array<std::uint8_t, 3>& p) { return p[0] > 180 && p[1] < 80 && p[2] < 80; };
  const auto pixel = [&](int x, int y) {
    const WindowFrames::Frame f = frames.grab(x, y, 1, 1);
    return f.pixels.empty() ? std::array<std::uint8_t, 3>{0, 0, 0} : f.pixels.front();
  };
  // The box's inner corner pixels, inside the box by one, and the pixel that
  // lies 6 in from each corner, inside the rounded shape.
  const auto check = [&](const JSONValue& box, const std::string& where) {
    SCOPED_TRACE(where);
    const int left = int(std::ceil(box.value("x", 0.0))), top = int(std::ceil(box.value("y", 0.0)));
    const int right = int(std::floor(box.value("x", 0.0) + box.value("width", 0.0))) - 1;
    const int bottom = int(std::floor(box.value("y", 0.0) + box.value("height", 0.0))) - 1;
    ASSERT_GT(right - left, 40);
    ASSERT_GT(bottom - top, 20);
    // Frames come on a loaded machine in their own time: the sample is red
    // in the middle once it plays.
    ASSERT_TRUE(waitFor([&] { return red(pixel((left + right) / 2, (top + bottom) / 2)); }, 60s))
        << "the sample never played";
    const std::vector<std::pair<int, int>> corners = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (const auto& [x, y] : corners) {
      const auto seen = pixel(x, y);
      EXPECT_FALSE(red(seen)) << "the sample's corner at " << x << "," << y << " is square: " << int(seen[0]) << ","
                              << int(seen[1]) << "," << int(seen[2]);
      const int ix = x == left ? x + 6 : x - 6, iy = y == top ? y + 6 : y - 6;
      EXPECT_TRUE(red(pixel(ix, iy))) << "the sample isn't drawn inside its corner at " << ix << "," << iy;
    }
  };

  std::optional<JSONValue> tree;
  const JSONValue* shown = nullptr;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    const JSONValue* detail = tree ? named(*tree, "libraryDetail") : nullptr;
    shown = detail ? named(*detail, "libraryPreview") : nullptr;
    return shown && shown->value("width", 0.0) > 0;
  })) << "the detail pane shows no sample";
  const JSONValue inDetail = *shown;
  check(inDetail, "the detail pane's sample");
  const fs::path detailShot = desk.root / "shots" / "library-sample-detail.png";
  EXPECT_EQ(desk.grab(library, detailShot), "");
  keepShot(detailShot);

  // The Dissolve card, the grid's first, under the pointer.
  const JSONValue* card = nullptr;
  ASSERT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    card = tree ? named(*tree, "libraryCard") : nullptr;
    return card && named(*card, "libraryPreview");
  }));
  const JSONValue onCard = *named(*card, "libraryPreview");
  const auto [cx, cy] = centre(onCard);
  ChildRun moved = desk.run("xdotool", {"mousemove", "--window", library, std::to_string(cx), std::to_string(cy)});
  ASSERT_EQ(moved.termination.status, 0) << moved.errors;
  check(onCard, "the hovered card's sample");
  const fs::path cardShot = desk.root / "shots" / "library-sample-card.png";
  EXPECT_EQ(desk.grab(library, cardShot), "");
  keepShot(cardShot);
}

// The cards are the window's buttons: Tab goes on from the kind filter to
// the first card and from card to card, its ring round the one that holds
// the keyboard; Return chooses it, and Shift+Tab goes back.
TEST(LibraryDesktop, TabWalksTheCardsAndReturnChoosesOne) {
  DesktopSession desk;
  const std::string library = startWithTheLibrary(desk);
  ASSERT_FALSE(library.empty());
  std::optional<JSONValue> tree;
  ASSERT_TRUE(waitFor([&] { return (tree = libraryTree(desk)) && cardNames(*tree).size() > 2; }));
  const auto [sx, sy] = centre(*named(*tree, "librarySearch"));
  ChildRun into =
      desk.run("xdotool", {"mousemove", "--window", library, std::to_string(sx), std::to_string(sy), "click", "1"});
  ASSERT_EQ(into.termination.status, 0) << into.errors;
  // The item holding the keyboard, once the tree shows one that isn't `was`.
  const auto holder = [&](const std::string& was) {
    std::string name;
    waitFor([&] {
      tree = libraryTree(desk);
      const JSONValue* k =
          tree ? findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); }) : nullptr;
      name = k ? k->value("objectName", "") + "|" + k->value("accessibleName", "") : "";
      return !name.empty() && name != was;
    });
    return name;
  };
  ASSERT_EQ(holder("").rfind("librarySearch|", 0), 0u) << "the search field doesn't hold the keyboard";
  std::vector<std::string> walked;
  std::string at = "librarySearch|Search";
  for (int i = 0; i < 8 && at.rfind("libraryCard|", 0) != 0; ++i) {
    desk.keyTo(library, "Tab");
    at = holder(at);
    walked.push_back(at);
  }
  ASSERT_EQ(at, "libraryCard|Dissolve. One shot fades through into the next.") << ::testing::PrintToString(walked);
  EXPECT_EQ(walked.size() >= 2 ? walked[walked.size() - 2] : "", "libraryKinds|") << "the kinds don't come first";
  const JSONValue* card = findItem(*tree, [](const JSONValue& n) { return n.value("keyboard", false); });
  ASSERT_TRUE(card);
  EXPECT_TRUE(named(*card, "focusRing")) << "no ring round the card that holds the keyboard";
  desk.keyTo(library, "Tab");
  at = holder(at);
  EXPECT_EQ(at.rfind("libraryCard|Dip to black.", 0), 0u) << at;
  desk.keyTo(library, "Return");
  EXPECT_TRUE(waitFor([&] {
    tree = libraryTree(desk);
    const JSONValue* detail = tree ? named(*tree, "libraryDetail") : nullptr;
    const JSONValue* name = detail ? named(*detail, "libraryDetailName") : nullptr;
    return name && name->value("text", "") == "Dip to black";
  })) << "Return didn't choose the card";
  desk.keyTo(library, "shift+Tab");
  at = holder(at);
  EXPECT_EQ(at, "libraryCard|Dissolve. One shot fades through into the next.");
  const fs::path shot = desk.root / "shots" / "library-card-keyboard.png";
  EXPECT_EQ(desk.grab(library, shot), "");
  keepShot(shot);
}

}  // namespace
