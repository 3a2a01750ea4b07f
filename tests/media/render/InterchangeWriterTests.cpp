#include "core/edit/EditFixtures.hpp"
#include "core/interchange/Texts.hpp"
#include "media/render/InterchangeExport.hpp"
#include "support/TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace korvessan::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> tree(const fs::path& folder) {
  std::set<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    out.insert(fs::relative(entry.path(), folder).string());
  return out;
}

bool leftovers(const fs::path& parent) {
  for (const auto& entry : fs::directory_iterator(parent))
    if (entry.path().filename().string().starts_with(".korvessan-")) return true;
  return false;
}

struct Package {
  TestFolder folder;
  InterchangeExport::Request request;
  std::vector<std::string> phases;
  std::vector<Project> drawn;
  InterchangeExport::Drawing drawing;

  Package() {
    Clip title = clip("t", "", 1, 0, 1, 1, ClipKind::title);
    title.title = "Hello";
    Clip blurred = clip("b", "a", 3, 0, 1, 0);
    blurred.effects = std::vector<ClipEffect>{ClipEffect("fx", "blur", {{"radius", 4}})};
    request.project = film({take("a", 20)}, {clip("c", "a", 0, 0, 3), blurred, title});
    request.filmName = "Film";
    request.cutName = "Cut 1";
    request.folder = folder / "Hand-offs" / "Film – Cut 1";
    drawing.render = [this](const Project& p, const std::string& id, const std::optional<LookContext>&,
                            const MediaRange& range, const fs::path& movie) {
      drawn.push_back(p);
      std::ofstream(movie) << id << " " << range.start.seconds() << " " << range.end().seconds();
    };
    drawing.sound = [](const Project&, const std::string&, double length, const fs::path& wave) {
      std::ofstream(wave) << length;
      return true;
    };
  }
  JSONValue write(std::function<bool()> cancelled = {}) {
    return InterchangeExport::write(
        request, [this](const std::string& text) { phases.push_back(text); }, drawing, cancelled);
  }
};

TEST(InterchangeWriter, WritesTheFolderWholeAndAnswers) {
  Package package;
  JSONValue answer = package.write();
  const fs::path& destination = package.request.folder;
  EXPECT_EQ(tree(destination),
            (std::set<std::string>{"Renders", "Renders/01 Title 00-01-00.mov", "Renders/02 Blur 00-03-00.mov", "Sound",
                                   "Sound/Film – Mix.wav", "Sound/Film – A1 Dialogue.wav", "Film – Cut 1.fcpxml",
                                   "Read Me.txt"}));
  EXPECT_FALSE(leftovers(destination.parent_path()));
  EXPECT_EQ(package.phases,
            (std::vector<std::string>{"Rendering 1 of 2: a title", "Rendering 2 of 2: a blur", "Writing the sound: Mix",
                                      "Writing the sound: A1 Dialogue", "Writing the timeline"}));
  std::set<std::string> keys;
  for (const auto& [key, value] : answer.items()) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"path", "timeline", "format", "renders", "sound", "looks", "cameraLUTs",
                                         "notes", "editRevision", "sequenceID"}));
  EXPECT_EQ(answer["timeline"], (destination / "Film – Cut 1.fcpxml").string());
  EXPECT_EQ(answer["renders"][0],
            (JSONValue{{"name", "01 Title 00-01-00"}, {"start", 1}, {"end", 2}, {"why", "a title"}}));
  EXPECT_EQ(answer["sound"], JSONValue::array({"Mix", "A1 Dialogue"}));
  EXPECT_EQ(answer["sequenceID"], "sequence-1");

  // Each render is drawn from picture clips up to its layer, silent; the
  // second stops where its film does.
  ASSERT_EQ(package.drawn.size(), 2u);
  for (const Clip& c : package.drawn[1].sequences.front().clips) {
    EXPECT_EQ(c.layer, 0);
    EXPECT_TRUE(c.audioOverrides.at("1").muted);
  }
  std::ifstream second(destination / "Renders/02 Blur 00-03-00.mov");
  std::string id;
  double start = 0, end = 0;
  second >> id >> start >> end;
  EXPECT_EQ(id, "sequence-1");
  EXPECT_DOUBLE_EQ(start, 3);
  EXPECT_DOUBLE_EQ(end, 4);

  // The timeline points at the renders where they now are.
  std::ifstream in(destination / "Film – Cut 1.fcpxml");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find(Interchange::fileURL((destination / "Renders/01 Title 00-01-00.mov").string())),
            std::string::npos);

  // A second export to the same place is refused and changes nothing.
  Package again;
  again.request.folder = destination;
  KorvessanError e = thrown([&] { again.write(); });
  EXPECT_EQ(e.code(), "destination_exists");
  EXPECT_EQ(e.message(), "Choose a new folder; Korvessan does not overwrite.");
  EXPECT_TRUE(again.phases.empty());
}

TEST(InterchangeWriter, FailuresLeaveNothingBehind) {
  {
    SCOPED_TRACE("cancelled between two renders");
    Package package;
    int asked = 0;
    KorvessanError e = thrown([&] { package.write([&] { return ++asked > 1; }); });
    EXPECT_EQ(e.code(), "cancelled");
    EXPECT_EQ(package.drawn.size(), 1u);
    EXPECT_FALSE(fs::exists(package.request.folder));
    EXPECT_FALSE(leftovers(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("no way to draw the renders yet");
    Package package;
    package.drawing = {};
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "export_unavailable");
    EXPECT_FALSE(fs::exists(package.request.folder));
    EXPECT_FALSE(leftovers(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("an empty cut");
    Package package;
    package.request.project.sequences.front().clips.clear();
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "empty_sequence");
    EXPECT_FALSE(fs::exists(package.request.folder.parent_path()));
  }
  {
    SCOPED_TRACE("a file at the destination");
    Package package;
    fs::create_directories(package.request.folder.parent_path());
    std::ofstream(package.request.folder) << "mine";
    KorvessanError e = thrown([&] { package.write(); });
    EXPECT_EQ(e.code(), "destination_exists");
    std::ifstream kept(package.request.folder);
    std::string text;
    kept >> text;
    EXPECT_EQ(text, "mine");
  }
}

}  // namespace
}  // namespace korvessan::testing
