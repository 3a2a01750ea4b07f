// The note field's highlighter against the catalogue's own mention finder:
// the same ranges, whatever the text's accents, emoji and lines, and the
// text itself never touched.
#include "app/pieces/MentionHighlighter.hpp"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <map>

#include <gtest/gtest.h>

using namespace korvessan;

namespace {

struct Range {
  int start, length;
  QString symbol;
  bool operator==(const Range&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Range& r) {
  return os << r.start << "+" << r.length << " " << r.symbol.toStdString();
}

// The mentions the highlighter coloured, read back from the document's layout:
// each "@" (invisible, 4 points wider, with its symbol) joined to the
// coloured name right after it.
std::vector<Range> coloured(const QTextDocument& doc) {
  std::map<int, Range> ats, names;
  const QColor director = MentionHighlighter::mentionColour();
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    for (const auto& r : block.layout()->formats()) {
      const int at = block.position() + r.start;
      const QString symbol = r.format.stringProperty(MentionHighlighter::kSymbolProperty);
      if (!symbol.isEmpty()) {
        EXPECT_EQ(r.length, 1);
        EXPECT_EQ(r.format.foreground().color().alpha(), 0);
        EXPECT_EQ(r.format.fontLetterSpacing(), 4);
        EXPECT_EQ(r.format.fontLetterSpacingType(), QFont::AbsoluteSpacing);
        ats[at] = {at, 1, symbol};
      } else if (r.format.foreground().color() == director) {
        names[at] = {at, r.length, {}};
      }
    }
  }
  std::vector<Range> out;
  for (const auto& [at, range] : ats) {
    auto name = names.find(at + 1);
    EXPECT_NE(name, names.end()) << at;
    out.push_back({at, 1 + (name == names.end() ? 0 : name->second.length), range.symbol});
    if (name != names.end()) names.erase(name);
  }
  EXPECT_TRUE(names.empty());  // no coloured name without its "@"
  return out;
}

TEST(MentionHighlighter, ColoursWhatTheCatalogueFindsInUtf16Ranges) {
  const std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  LibraryModel::shared().setEntries({{"l1", "Dissolve", "transition", "", "", ""},
                                     {"l2", "Pluie fine", "sound", "", "", ""},
                                     {"l3", "Éclair", "image", "", "", ""}});
  FootageName scene;
  scene.id = "scene:1";
  scene.name = "Scène 12";
  FootageName take;
  take.id = "take:1";
  take.name = "12A Take 3";
  take.kind = FootageName::Kind::take;
  const std::vector<FootageName> footage = {scene, take};

  const std::vector<std::string> texts = {
      "nothing here",
      "@Scène 12 feels long, then @dissolve",
      "🎬🎞️ @éclair 👏🏽 and @Pluie fine\n@12A Take 3!",
      "mail a@Dissolve or @Dissolved but (@DISSOLVE)",
      "ﬁ @Scène 12@Scène 12 ∅ @Scène 12x",
      "\n\n@Éclair\n\n",
  };
  for (const std::string& utf8 : texts) {
    SCOPED_TRACE(utf8);
    const QString text = QString::fromStdString(utf8);
    QTextDocument doc;
    doc.setPlainText(text);
    MentionHighlighter highlighter;
    highlighter.setFootage(footage);
    highlighter.setDocument(&doc);
    highlighter.rehighlight();  // a new document is otherwise highlighted on the next turn

    // What the catalogue finds, its byte offsets counted again in UTF-16.
    std::vector<std::string> names;
    std::vector<std::string> kinds;
    for (const auto& f : footage) {
      names.push_back(f.name);
      kinds.push_back(FootageEntry::entry(f).kind);
    }
    for (const auto& e : LibraryModel::shared().entries()) {
      names.push_back(e.name);
      kinds.push_back(e.kind);
    }
    std::vector<Range> expected;
    for (const auto& m : LibraryCatalog::mentions(utf8, names)) {
      const int start = int(QString::fromUtf8(utf8.data(), qsizetype(m.start)).size());
      const int length = int(QString::fromUtf8(utf8.data() + m.start, qsizetype(m.length)).size());
      expected.push_back({start, length, Mentions::icon(kinds[m.index])});
    }
    EXPECT_EQ(coloured(doc), expected);
    EXPECT_EQ(doc.toPlainText(), text);
    if (utf8 == texts[2]) {
      EXPECT_EQ(expected.size(), 3u);
    }
  }
  LibraryModel::shared().setEntries(saved);
}

TEST(MentionHighlighter, MarksFollowEditsAndFootage) {
  const std::vector<LibraryEntry> saved = LibraryModel::shared().entries();
  LibraryModel::shared().setEntries({{"l1", "Dissolve", "transition", "", "", ""}});
  QTextDocument doc;
  doc.documentLayout();  // edits reach the highlighter once the document is laid out, as in a view
  doc.setPlainText("a @Dissolve and @Scene 4");
  MentionHighlighter highlighter;
  highlighter.setDocument(&doc);
  // The document is highlighted on the next turn, its marks read on the one after.
  const auto settle = [] {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  };
  settle();
  auto positions = [&] {
    std::vector<std::pair<int, QString>> out;
    for (const QVariant& v : highlighter.marks())
      out.emplace_back(v.toMap().value("position").toInt(), v.toMap().value("symbol").toString());
    return out;
  };
  using P = std::vector<std::pair<int, QString>>;
  EXPECT_EQ(positions(), (P{{2, "rectangle.2.swap"}}));
  // The scene joins once the footage names it.
  FootageName scene;
  scene.id = "scene:4";
  scene.name = "Scene 4";
  highlighter.setFootage({scene});
  settle();
  EXPECT_EQ(positions(), (P{{2, "rectangle.2.swap"}, {16, "film"}}));
  // Typing before them moves both; the glyph comes from the icon font.
  QTextCursor(&doc).insertText("xy");
  settle();
  EXPECT_EQ(positions(), (P{{4, "rectangle.2.swap"}, {18, "film"}}));
  EXPECT_FALSE(highlighter.marks().front().toMap().value("glyph").toString().isEmpty());
  LibraryModel::shared().setEntries(saved);
}

}  // namespace
