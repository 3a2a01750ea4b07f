// One keystroke in a 2,000-character note with twenty mentions, highlighted
// against 2,000 library entries and 500 footage names (the block's mentions
// found again and its formats laid), beside the catalogue's own mention
// finder alone on the same text.

#include "app/pieces/MentionHighlighter.hpp"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <stdlib.h>

using namespace korvessan;

namespace {

struct Fixture {
  std::vector<FootageName> footage;
  std::vector<LibraryEntry> library;
  QString text;

  Fixture() {
    const char* kinds[] = {"transition", "move", "effect", "music", "sound", "image"};
    for (int i = 0; i < 2000; ++i)
      library.push_back(
          {"lib-" + std::to_string(i), "Library card " + std::to_string(i), kinds[i % 6], "A card", "", ""});
    for (int i = 0; i < 500; ++i) {
      FootageName f;
      f.id = "take:" + std::to_string(i);
      f.name = "Scène " + std::to_string(i / 5) + " Take " + std::to_string(i % 5 + 1);
      f.kind = FootageName::Kind::take;
      footage.push_back(f);
    }
    int mention = 0;
    while (text.size() < 2000) {
      text += QString::fromUtf8("the light falls away here, é and 🎬 then ");
      if (text.size() % 5 == 0 || mention < 20) {
        text += mention % 2 ? QString::fromStdString("@" + library[size_t(mention * 97) % 2000].name + " ")
                            : QString::fromStdString("@" + footage[size_t(mention * 23) % 500].name + " ");
        ++mention;
      }
    }
    text.truncate(2000);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

QGuiApplication& application() {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static int argc = 1;
  static char name[] = "bench_notes_mentions";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
  return app;
}

// Two keystrokes an iteration: a letter typed in the middle, then deleted.
void BM_HighlightOneKeystroke(benchmark::State& state) {
  application();
  Fixture& f = fixture();
  LibraryModel::shared().setEntries(f.library);
  QTextDocument doc;
  doc.documentLayout();  // as in a view: edits reach the highlighter through the layout
  doc.setPlainText(f.text);
  MentionHighlighter highlighter;
  highlighter.setFootage(f.footage);
  highlighter.setDocument(&doc);
  highlighter.rehighlight();
  if (highlighter.readMarks().size() < 20) state.SkipWithError("the fixture's mentions were not found");
  QTextCursor cursor(&doc);
  for (auto _ : state) {
    cursor.setPosition(1000);
    cursor.insertText("x");
    cursor.deletePreviousChar();
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 2);
  benchmark::DoNotOptimize(doc.characterCount());
}
BENCHMARK(BM_HighlightOneKeystroke)->Unit(benchmark::kMillisecond);

// The catalogue's finder alone, once an iteration, on the same text and names.
void BM_CatalogueMentionsAlone(benchmark::State& state) {
  Fixture& f = fixture();
  const std::string utf8 = f.text.toStdString();
  std::vector<std::string> names;
  for (const auto& n : f.footage) names.push_back(n.name);
  for (const auto& e : f.library) names.push_back(e.name);
  size_t found = 0;
  for (auto _ : state) found = LibraryCatalog::mentions(utf8, names).size();
  state.SetItemsProcessed(int64_t(state.iterations()));
  state.counters["mentions"] = double(found);
}
BENCHMARK(BM_CatalogueMentionsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
