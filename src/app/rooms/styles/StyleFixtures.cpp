#include "app/rooms/styles/StyleFixtures.hpp"

#include "app/rooms/changes/ChangesFixtures.hpp"
#include "app/rooms/library/LibraryFixtures.hpp"

namespace korvessan::StyleFixtures {

std::unique_ptr<FilmModel> answered() {
  auto film = ChangesFixtures::changesFilm();
  Brief brief = film->brief();
  brief.style = "desk-screen";
  film->state().setBrief(std::move(brief));
  ChangesFixtures::accept(*film, 1);
  auto notes = film->notes();
  for (auto& note : notes) {
    if (!note.number || *note.number != 1) continue;
    if (note.answers && !note.answers->empty()) {
      NoteAnswer answer = note.answers->back();
      answer.rule =
          RuleSuggestion{"Text never covers my face.", std::string("graphics"), std::string("house"), std::nullopt};
      note.answers = std::vector{answer};
    }
    break;
  }
  film->state().setNotes(std::move(notes));
  film->changes().setChosenTab(AnswersTab::accepted);
  return film;
}

namespace {

SnapshotScene scene(std::shared_ptr<FilmModel> film, double width, double height, const char* view) {
  SnapshotScene s;
  s.size = QSizeF(width, height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/styles/") + QString::fromLatin1(view));
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(std::move(film));
  return s;
}

SnapshotScene keep() {
  std::shared_ptr<FilmModel> film = answered();
  std::string noteID;
  for (const auto& note : film->notes())
    if (note.number && *note.number == 1) {
      noteID = note.id;
      break;
    }
  SnapshotScene s = scene(std::move(film), 380, 260, "StyleKeepRuleScene.qml");
  s.properties["noteID"] = QString::fromStdString(noteID);
  return s;
}

SnapshotScene fromVideo() {
  SnapshotScene s = scene(ChangesFixtures::changesFilm(), 540, 470, "StyleFromVideoScene.qml");
  s.properties["link"] = QStringLiteral("https://vimeo.com/76979871");
  // The sample user's Videos folder; the file need not exist to be listed.
  s.properties["file"] = QUrl::fromLocalFile(QStringLiteral("/home/you/Videos/Their best one.mp4"));
  s.properties["ask"] =
      QStringLiteral("How fast it moves, the yellow captions three words at a time, the punch-in on every joke.");
  return s;
}

SnapshotScene briefStyleList() {
  // A preview film offers the sample styles.
  SnapshotScene s = scene(std::make_shared<FilmModel>(), 460, 420, "StyleListScene.qml");
  s.properties["chosen"] = QStringLiteral("desk-talk");
  return s;
}

// The scenes whose views come later keep their names and sizes meanwhile.
struct Later {
  const char* name;
  double width;
  double height;
  const char* what;
};

constexpr Later later[] = {
    {"65-settings-styles", 940, 789, "The Styles settings"},
    {"style-edit", 940, 1480, "The style page"},
    {"style-house", 940, 640, "The style page"},
    {"style-learned", 940, 1500, "The style page"},
    {"style-new", 640, 560, "The new style sheet"},
};

SnapshotScene unbuilt(const Later& scene) {
  SnapshotScene s;
  s.size = QSizeF(scene.width, scene.height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/styles/StyleUnbuiltScene.qml"));
  s.properties["canvas"] = s.size;
  s.properties["what"] = QString::fromUtf8(scene.what);
  return s;
}

}  // namespace

SceneFrames frames() {
  SceneFrames frames{{"66-brief-style-list", [] { return briefStyleList(); }},
                     {"changes-keep-rule",
                      [] {
                        std::shared_ptr<FilmModel> film = answered();
                        SnapshotScene s;
                        s.size = QSizeF(1440, 900);
                        s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/changes/ChangesScene.qml"));
                        s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
                        s.properties["part"] = QStringLiteral("window");
                        s.models.push_back(std::move(film));
                        return s;
                      }},
                     {"keep-rule", [] { return keep(); }},
                     {"library", [] { return LibraryFixtures::library({}); }},
                     {"library-images", [] { return LibraryFixtures::library(QStringLiteral("images")); }},
                     {"library-sounds", [] { return LibraryFixtures::library(QStringLiteral("sounds")); }},
                     {"learn-technique", [] { return LibraryFixtures::learnTechnique(ChangesFixtures::changesFilm()); }},
                     {"mention-list", [] { return LibraryFixtures::mentionList(); }},
                     {"mention-note", [] { return LibraryFixtures::mentionNote(); }},
                     {"settings-library-entry", [] { return LibraryFixtures::settingsEntry(); }},
                     {"settings-library-page", [] { return LibraryFixtures::settingsPage(); }},
                     {"style-from-video", [] { return fromVideo(); }}};
  for (const Later& scene : later) frames.emplace(scene.name, [scene] { return unbuilt(scene); });
  return frames;
}

}  // namespace korvessan::StyleFixtures
