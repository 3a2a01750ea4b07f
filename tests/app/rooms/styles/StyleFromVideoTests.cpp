// The rows of the style-from-video sheet: which name a video, when the input
// is ready, removing and adding rows, and handing over to the film.
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/styles/StyleFromVideo.hpp"

#include <gtest/gtest.h>

#include <QUrl>

using namespace korvessan;

namespace {

StyleVideo link(const std::string& text) {
  return StyleVideo::ofLink(text);
}
StyleVideo file(const std::string& path) {
  return StyleVideo::ofFile(path);
}

TEST(StyleFromVideoRows, WebLinksAndReadiness) {
  struct Case {
    const char* name;
    std::vector<StyleVideo> rows;
    size_t chosen;
    bool ready;
  };
  // A row counts when its trimmed link starts with http or https, in any case, and has a host.
  // Ready asks for more: a link row that doesn't count holds the sheet back even beside a good
  // one, be it words or two spaces, unless it is entirely empty.
  const Case cases[] = {
      {"one empty row", {link("")}, 0, false},
      {"a web link with spaces round it", {link("  https://vimeo.com/1 \n")}, 1, true},
      {"a scheme in capitals", {link("HTTPS://example.com/clip")}, 1, true},
      {"any site passes here", {link("http://example.com/page")}, 1, true},
      {"an ftp link", {link("ftp://example.com/clip.mp4")}, 0, false},
      {"no scheme", {link("vimeo.com/1")}, 0, false},
      {"plain words", {link("that one video")}, 0, false},
      {"no host", {link("https://")}, 0, false},
      {"plain words beside a link", {link("https://vimeo.com/1"), link("that one")}, 1, false},
      {"spaces beside a link", {link("https://vimeo.com/1"), link("  ")}, 1, false},
      {"an empty extra row", {link("https://vimeo.com/1"), link("")}, 1, true},
      {"a file whose link is words",
       {[] {
         // The row holds both a file and words in its link. The file decides, so the leftover
         // words neither stop the row from counting nor hold back ready.
         StyleVideo v = file("/v/a.mov");
         v.link = "words";
         return v;
       }()},
       1,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StyleFromVideo::chosen(c.rows).size(), c.chosen);
    EXPECT_EQ(StyleFromVideo::ready(c.rows), c.ready);
  }
  // Spaces are ignored when the link is judged but stay in the row, so whoever receives the rows
  // still gets them.
  const auto handed = StyleFromVideo::chosen({link(" https://vimeo.com/1 ")});
  EXPECT_EQ(handed[0].link, " https://vimeo.com/1 ") << "handed over as typed";
}

TEST(StyleFromVideoRows, RemovingAndAdding) {
  StyleFromVideoModel model;
  ASSERT_EQ(model.rows().size(), 1);
  EXPECT_EQ(model.videosLabel(), "The video");
  EXPECT_FALSE(model.rows()[0].toMap().value("removable").toBool()) << "a lone link row";
  EXPECT_TRUE(model.canAdd());
  EXPECT_FALSE(model.canMake());

  model.add();
  model.add();
  EXPECT_EQ(model.rows().size(), 3);
  EXPECT_FALSE(model.canAdd()) << "three at most";
  // A fourth add changes nothing, so the limit holds even for a caller that didn't ask canAdd
  // first.
  model.add();
  EXPECT_EQ(model.rows().size(), 3);
  EXPECT_EQ(model.videosLabel(), "The videos");
  // With more than one row even an empty link row can go. That ends when a single link row is
  // left, as checked further down.
  for (const QVariant& row : model.rows()) EXPECT_TRUE(row.toMap().value("removable").toBool());

  // Rows are removed by id and not by position, so the id has to be read from the current rows
  // before the call.
  const QString second = model.rows()[1].toMap().value("id").toString();
  model.remove(second);
  EXPECT_EQ(model.rows().size(), 2);
  EXPECT_TRUE(model.canAdd());
  model.remove(model.rows()[0].toMap().value("id").toString());
  ASSERT_EQ(model.rows().size(), 1);
  EXPECT_FALSE(model.rows()[0].toMap().value("removable").toBool());

  // A lone file row can be removed: an empty link row of a new identity comes.
  const QString lone = model.rows()[0].toMap().value("id").toString();
  model.setLink(lone, "typed first");
  model.setFile(lone, QUrl::fromLocalFile("/v/Their best one.mp4"));
  // The map is a copy of the row as it stands now, so it is fetched again after each change to the
  // model.
  QVariantMap row = model.rows()[0].toMap();
  EXPECT_TRUE(row.value("isFile").toBool());
  EXPECT_EQ(row.value("name").toString(), "Their best one.mp4");
  EXPECT_EQ(row.value("link").toString(), "typed first") << "kept, no longer counting";
  EXPECT_TRUE(row.value("removable").toBool());
  EXPECT_TRUE(model.ready());
  model.remove(lone);
  row = model.rows()[0].toMap();
  EXPECT_FALSE(row.value("isFile").toBool());
  EXPECT_EQ(row.value("link").toString(), "");
  EXPECT_NE(row.value("id").toString(), lone);
}

TEST(StyleFromVideoRows, AReferenceStartsItsRowAndWhatWasSaid) {
  StyleFromVideoModel model;
  // The same call takes a web link or a path: text starting with https fills the link, and
  // "/v/ref.mov" makes a file row.
  model.startWith("https://vimeo.com/7", "The pace");
  EXPECT_EQ(model.rows()[0].toMap().value("link").toString(), "https://vimeo.com/7");
  EXPECT_EQ(model.ask(), "The pace");
  model.startWith("/v/ref.mov", "");
  EXPECT_TRUE(model.rows()[0].toMap().value("isFile").toBool());
  // The second start replaces the first, so the earlier link must not linger under the file.
  EXPECT_EQ(model.rows()[0].toMap().value("link").toString(), "");
}

TEST(StyleFromVideoRows, MakeStyleFollowsTheLearningLine) {
  // Declared before the model, so the film is destroyed after the model that was given its
  // address.
  FilmModel preview;
  StyleFromVideoModel model;
  model.setFilm(&preview);
  model.setLink(model.rows()[0].toMap().value("id").toString(), "https://vimeo.com/1");
  EXPECT_TRUE(model.canMake());
  int told = 0;
  QObject::connect(&model, &StyleFromVideoModel::changed, [&] { ++told; });
  preview.layers().setLearning(std::string("Studying the video"));
  // The change happens in the film and not through a setter of the model. Without this signal, a
  // view that shows canMake would keep its old state. How often it fires is left open.
  EXPECT_GT(told, 0);
  EXPECT_FALSE(model.canMake()) << "off while the film prepares videos";
  // The model refuses by itself and doesn't rely on the caller having asked canMake.
  EXPECT_FALSE(model.make());
  preview.layers().setLearning(std::nullopt);
  EXPECT_TRUE(model.canMake());
  // What was said is optional: spaces alone don't keep make from handing over.
  model.setAsk("   ");
  EXPECT_TRUE(model.make()) << "handed over; a preview film makes nothing of it";
  // The learning line was cleared above and must still be empty, which shows that make started no
  // work on the preview film.
  EXPECT_FALSE(preview.layers().learning());
}

}  // namespace
