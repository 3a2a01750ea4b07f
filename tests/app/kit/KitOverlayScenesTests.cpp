// The kit's controls and overlays as the real korvessan-app draws them: the
// gallery scenes' pictures and item trees, and the pill's texts read back
// from the picture by tesseract.
#include "app/snapshots/SnapshotRunnerSupport.hpp"
#include "core/json/Json.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cmath>

using namespace korvessan;
using namespace korvessan::testing;

namespace {

struct OverlayScene {
  SnapshotRun run;
  JSONValue tree;
  QImage picture;
  std::filesystem::path file;
};

std::unique_ptr<OverlayScene> drawOverlay(const std::string& name) {
  auto scene = std::make_unique<OverlayScene>();
  auto& run = scene->run;
  auto result =
      run.app({"--snapshot", name, "s.png"}, {{"KORVESSAN_SNAPSHOT_TREE", (run.folder / "tree.json").string()}});
  EXPECT_EQ(result.termination.status, 0) << result.errors;
  scene->file = run.folder / "s.png";
  scene->tree = JSONValue::parse(readText(run.folder / "tree.json"));
  scene->picture = QImage(QString::fromStdString(scene->file.string()));
  return scene;
}

double numberOf(const JSONValue& n, const char* key) {
  return n.value(key, std::nan(""));
}

// The visible texts under a node, left to right.
std::vector<std::string> textsLeftToRight(const JSONValue& node, const std::string& type = "Text") {
  std::vector<std::pair<double, std::string>> found;
  each(node, [&](const JSONValue& n) {
    if ((n.value("type", "") == type || (type == "Text" && n.value("type", "") == "GateText")) &&
        n.value("visible", false) && !n.value("text", "").empty())
      found.push_back({numberOf(n, "x"), n["text"].get<std::string>()});
  });
  std::stable_sort(found.begin(), found.end());
  std::vector<std::string> out;
  for (auto& f : found) out.push_back(f.second);
  return out;
}

void expectOverlayTextsPlain(const JSONValue& tree) {
  each(tree, [&](const JSONValue& n) {
    if (n.contains("textFormat")) {
      EXPECT_EQ(n["textFormat"], 0) << n.value("text", "");
    }
  });
}

TEST(KitOverlayScenes, EveryOneIsDrawnAndNotBlank) {
  for (const char* name : {"kit-slider", "kit-toasts", "kit-sheets", "zz-kit-pill", "kit-popover"}) {
    SCOPED_TRACE(name);
    auto scene = drawOverlay(name);
    EXPECT_GT(distinctColours(scene->file), 50);
    expectOverlayTextsPlain(scene->tree);
  }
}

TEST(KitOverlayScenes, ToastsKeepToTheirWidthsAndButtonOrder) {
  auto scene = drawOverlay("kit-toasts");
  const auto& tree = scene->tree;
  EXPECT_EQ(numberOf(named(tree, "toast-600"), "width"), 440);
  EXPECT_EQ(numberOf(named(tree, "toast-200"), "width"), 320);
  struct Case {
    std::string toast;
    std::vector<std::string> buttons;
  };
  const std::vector<Case> cases = {
      {"toast-600", {"Dismiss"}},
      {"toast-action-unbound", {"Dismiss"}},
      {"toast-second-unbound", {"Open"}},
      {"toast-both", {"Undo", "Show"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.toast);
    const auto& toast = named(tree, c.toast);
    EXPECT_EQ(textsLeftToRight(*find(toast, "buttons")), c.buttons);
    // The last button ends 10 points inside the card's trailing edge.
    const auto& row = *find(toast, "buttons");
    EXPECT_NEAR(numberOf(row, "x") + numberOf(row, "width"), numberOf(toast, "x") + numberOf(toast, "width") - 10,
                0.01);
  }
  // The mark: the editor's gem (7 points, in a 9-point box) or the pin (10).
  EXPECT_EQ(numberOf(*find(named(tree, "toast-both"), "mark"), "width"), 9);
  EXPECT_EQ(numberOf(*find(named(tree, "toast-600"), "mark"), "width"), 10);
  // Glass draws no card of its own.
  EXPECT_FALSE((*find(named(tree, "toast-glass"), "card"))["visible"].get<bool>());
  EXPECT_TRUE((*find(named(tree, "toast-glass"), "glass"))["visible"].get<bool>());
  // A long title wraps inside the card, which grows in height only.
  const auto& wrapped = named(tree, "toast-long");
  EXPECT_EQ(numberOf(wrapped, "width"), 440);
  const auto& title = *find(wrapped, "title");
  EXPECT_GT(numberOf(title, "height"), 25);
  EXPECT_LE(numberOf(title, "x") + numberOf(title, "width"), numberOf(wrapped, "x") + numberOf(wrapped, "width"));
  EXPECT_GT(numberOf(wrapped, "height"), numberOf(named(tree, "toast-600"), "height"));
}

TEST(KitOverlayScenes, SheetsHangUnderTheTitlebarOrCentre) {
  auto scene = drawOverlay("kit-sheets");
  const auto& tree = scene->tree;
  const auto& hangingArea = named(tree, "hanging-area");
  const auto& hanging = *find(named(tree, "hanging"), "panel");
  EXPECT_EQ(numberOf(hanging, "y") - numberOf(hangingArea, "y"), 52);
  EXPECT_EQ(numberOf(hanging, "width"), 360);
  EXPECT_EQ(numberOf(hanging, "x") - numberOf(hangingArea, "x"), 30);
  const auto& centredArea = named(tree, "centred-area");
  const auto& centred = *find(named(tree, "centred"), "panel");
  EXPECT_NEAR(numberOf(centred, "y") - numberOf(centredArea, "y"), (330 - numberOf(centred, "height")) / 2, 0.5);
  // The hanging sheet's rounded ground reaches above its panel to square the
  // top corners off; the centred one's does not.
  EXPECT_EQ(numberOf(*find(named(tree, "hanging"), "ground"), "y"), numberOf(hanging, "y") - 14);
  EXPECT_EQ(numberOf(*find(named(tree, "centred"), "ground"), "y"), numberOf(centred, "y"));
  // Sheet header: the brand face at 24.
  each(named(tree, "hanging"), [&](const JSONValue& n) {
    if (n.value("text", "") == "Lock picture") {
      EXPECT_NEAR(numberOf(n, "fontPixels"), 24, 0.01);
    }
  });

  // Banners: 36 high; the alert's long detail is cut to one line and its
  // button keeps its place 16 points from the right end.
  for (const char* b : {"banner", "banner-alert"}) EXPECT_EQ(numberOf(named(tree, b), "height"), 36) << b;
  const auto& alert = named(tree, "banner-alert");
  const auto& button = named(tree, "banner-alert-button");
  EXPECT_NEAR(numberOf(button, "x") + numberOf(button, "width"), numberOf(alert, "x") + numberOf(alert, "width") - 16,
              0.01);
  const auto& detail = *find(alert, "detail");
  EXPECT_LT(numberOf(detail, "height"), 20);
  EXPECT_LT(numberOf(detail, "x") + numberOf(detail, "width"), numberOf(button, "x"));

  // The empty state's message wraps at 360 and stays centred.
  const auto& empty = named(tree, "empty");
  const auto& message = *find(empty, "message");
  EXPECT_EQ(numberOf(message, "width"), 360);
  EXPECT_NEAR(numberOf(message, "x") + 180, numberOf(empty, "x") + numberOf(empty, "width") / 2, 0.5);
  EXPECT_FALSE((*find(empty, "art"))["visible"].get<bool>());
}

TEST(KitOverlayScenes, SliderStopsAndNamesSitWhereTheyShould) {
  auto scene = drawOverlay("kit-slider");
  const auto& tree = scene->tree;
  // The quality slider: 360 wide, four stops over 344 points, balanced chosen.
  const auto& quality = *find(named(tree, "quality"), "slider");
  EXPECT_EQ(numberOf(quality, "height"), 40);
  const double left = numberOf(quality, "x");
  for (int i = 0; i < 4; ++i) {
    const auto& dot = *find(quality, "dot-" + std::to_string(i));
    EXPECT_NEAR(numberOf(dot, "x") + 3 - left, 8 + 344.0 * i / 3, 1e-6) << i;
  }
  EXPECT_NEAR(numberOf(*find(quality, "knob"), "x") + 8 - left, 8 + 344.0 * 2 / 3, 1e-6);
  EXPECT_EQ(textsLeftToRight(quality), (std::vector<std::string>{"Fastest", "Faster", "Balanced", "Best"}));
  // First name leading, last trailing, the others centred on their stops.
  const auto& first = *find(quality, "name-0");
  const auto& last = *find(quality, "name-3");
  const auto& third = *find(quality, "name-2");
  EXPECT_EQ(numberOf(first, "x"), left);
  EXPECT_NEAR(numberOf(last, "x") + numberOf(last, "width"), left + 360, 1e-6);
  EXPECT_NEAR(numberOf(third, "x") + numberOf(third, "width") / 2 - left, 8 + 344.0 * 2 / 3, 1e-6);
  EXPECT_EQ(third.value("fontWeight", 0), 500);
  EXPECT_EQ(first.value("fontWeight", 0), 400);
  const auto& sentence = *find(named(tree, "quality"), "sentence");
  EXPECT_EQ(sentence["text"],
            "The editor takes its time cutting and answering notes, and moves quickly through the rest.");
  // Its lines 2.99 points further apart than the font's own (a name's line at
  // the same size), the spacing counted once: half above the first line, half
  // below the last.
  const int lines = sentence.value("lineCount", 0);
  EXPECT_GE(lines, 2);
  EXPECT_NEAR(numberOf(sentence, "height"), lines * (numberOf(first, "height") + 2.99), 0.01);

  // One stop: the knob at the leading end and its name leading.
  const auto& one = named(tree, "one-stop");
  EXPECT_EQ(numberOf(*find(one, "knob"), "x"), numberOf(one, "x"));
  EXPECT_EQ(numberOf(*find(one, "name-0"), "x"), numberOf(one, "x"));
  // Two stops: leading and trailing, none centred.
  const auto& two = named(tree, "two-stops");
  EXPECT_EQ(numberOf(*find(two, "name-0"), "x"), numberOf(two, "x"));
  EXPECT_NEAR(numberOf(*find(two, "name-1"), "x") + numberOf(*find(two, "name-1"), "width"), numberOf(two, "x") + 160,
              1e-6);
  // A selection equal to no stop shows at the first.
  const auto& none = named(tree, "no-stop");
  EXPECT_EQ(numberOf(*find(none, "knob"), "x"), numberOf(none, "x"));
  EXPECT_EQ(numberOf(*find(none, "fill"), "width"), 0);
  // A 12-point slider: a 1-point track, every position finite.
  const auto& narrow = named(tree, "narrow");
  EXPECT_EQ(numberOf(*find(narrow, "groove"), "width"), 1);
  EXPECT_EQ(numberOf(*find(narrow, "knob"), "x") - numberOf(narrow, "x"), 1);
  // Disabled: 40 %.
  EXPECT_EQ(numberOf(named(tree, "disabled"), "opacity"), 0.4);
}

// Reads lines of text from crops of the picture, stacked one under another as
// dark text on light, in one tesseract run.
std::vector<std::string> readBackCrops(const QImage& picture, const std::vector<QRect>& crops,
                                       const std::filesystem::path& file) {
  int width = 0, height = 20;
  for (const auto& c : crops) {
    width = std::max(width, c.width() + 40);
    height += c.height() + 20;
  }
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  int y = 20;
  for (const auto& c : crops) {
    QImage part = picture.copy(c).convertToFormat(QImage::Format_RGB32);
    part.invertPixels();
    const QRgb ground = part.pixel(0, 0);
    for (int py = 0; py < part.height(); ++py)
      for (int px = 0; px < part.width(); ++px)
        sheet.setPixel(px + 20, y + py, part.pixel(px, py) == ground ? qRgb(255, 255, 255) : part.pixel(px, py));
    y += c.height() + 20;
  }
  sheet.save(QString::fromStdString(file.string()));
  ChildLaunch how;
  how.program = "tesseract";
  how.arguments = {file.string(), "-", "--psm", "6", "-l", "eng"};
  // Its OpenMP threads spin against each other on a busy machine: one line
  // sheet reads as fast on one thread, and never takes minutes.
  how.environment = {{"OMP_THREAD_LIMIT", "1"}};
  auto run = ChildProcesses::run(how);
  std::vector<std::string> lines;
  std::string line;
  for (char ch : run.output + "\n") {
    if (ch != '\n') {
      line += ch;
      continue;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r' || line.back() == '\f')) line.pop_back();
    if (!line.empty()) lines.push_back(line);
    line.clear();
  }
  return lines;
}

// tesseract may read the middle dot as a period, a bullet or a dash.
std::string plain(std::string s) {
  for (const char* dot : {"·", "•", "«", "-", "—", "–"})
    for (auto at = s.find(std::string(" ") + dot + " "); at != std::string::npos;
         at = s.find(std::string(" ") + dot + " "))
      s.replace(at + 1, std::string(dot).size(), ".");
  for (auto at = s.find("’"); at != std::string::npos; at = s.find("’")) s.replace(at, 3, "'");
  return s;
}

TEST(KitOverlayScenes, EveryPillIs28HighAndItsWordsReadBack) {
  auto scene = drawOverlay("zz-kit-pill");
  const auto& tree = scene->tree;
  const std::vector<std::pair<std::string, std::string>> pills = {
      {"readingBack", "Reading back"},
      {"working", "Cutting scene 4"},
      {"working-unknown", "Answering notes"},
      {"asks", "1 question"},
      {"asks-3", "3 questions"},
      {"cant", "Can't do 2"},
      {"assembling", "Assembling"},
      {"cutReady", "Cut ready"},
      {"looking", "Looking at footage · 4 of 12"},
      {"listening", "Listening · 2 of 5"},
      {"readyToCut", "Ready to cut"},
      {"ready", "Ready"},
      {"ready-open", "Ready"},
      {"waiting", "Waiting for the editor"},
      {"readBackReady", "Read-back ready"},
      {"stopped", "Stopped"},
      {"offline", "Offline"},
      {"paused", "Paused"},
      {"needsFootage", "Waiting for footage"},
      {"notSetUp", "Editor not set up"},
  };
  ASSERT_EQ(scene->picture.width(), 1200);
  std::vector<QRect> crops;
  for (const auto& [name, words] : pills) {
    SCOPED_TRACE(name);
    const auto& pill = named(tree, "pill-" + name);
    EXPECT_EQ(numberOf(pill, "height"), 28);
    const auto& text = *find(pill, "text");
    EXPECT_EQ(text["text"], words);
    // The row never truncates: the pill is its content plus 10 and 11.
    EXPECT_GE(numberOf(pill, "width"), numberOf(text, "x") - numberOf(pill, "x") + numberOf(text, "width") + 11 - 0.01);
    // The words' place in the picture, at its pixel ratio of 2.
    crops.push_back(QRect(int(std::floor(numberOf(text, "x") * 2)) - 2, int(std::floor(numberOf(text, "y") * 2)) - 2,
                          int(std::ceil(numberOf(text, "width") * 2)) + 4,
                          int(std::ceil(numberOf(text, "height") * 2)) + 4));
  }
  auto read = readBackCrops(scene->picture, crops, scene->run.folder / "words.png");
  ASSERT_EQ(read.size(), pills.size());
  for (std::size_t i = 0; i < pills.size(); ++i) EXPECT_EQ(plain(read[i]), plain(pills[i].second)) << pills[i].first;
  // The meter shows only where the state has one.
  for (const auto& [pill, meter] : std::vector<std::pair<std::string, std::string>>{
           {"working", "working"}, {"assembling", "assembling"}, {"looking", "looking"}, {"listening", "listening"}}) {
    for (const char* slot : {"working", "assembling", "looking", "listening"})
      EXPECT_EQ((*find(named(tree, "pill-" + pill), std::string("meter-") + slot))["visible"].get<bool>(),
                meter == slot)
          << pill << " " << slot;
  }
  EXPECT_FALSE((*find(named(tree, "pill-readingBack"), "meter-working"))["visible"].get<bool>());
  // Only the shimmer states carry the moving border.
  EXPECT_TRUE((*find(named(tree, "pill-working"), "shimmer"))["visible"].get<bool>());
  EXPECT_FALSE((*find(named(tree, "pill-ready"), "shimmer"))["visible"].get<bool>());
}

}  // namespace
