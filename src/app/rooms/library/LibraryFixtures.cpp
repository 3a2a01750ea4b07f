/*
 * Builds snapshot scenes by filling the shared library model and then setting the properties that
 * each QML scene reads. The model has to be loaded before its entries are read, so the loading
 * comes first in each builder that uses them. Since the model is shared, a scene's preview setting
 * carries over to the next one unless that one sets its own. The entries chosen here depend on
 * what the library holds at that moment.
 */
#include "app/rooms/library/LibraryFixtures.hpp"

#include "app/pieces/Mentions.hpp"

namespace korvessan::LibraryFixtures {

namespace {

// The view is a bare file name such as "MentionListScene.qml", looked up in the library's resource
// folder. Latin-1 is enough for these plain names.
SnapshotScene scene(double width, double height, const char* view) {
  SnapshotScene s;
  s.size = QSizeF(width, height);
  s.view = QUrl(QStringLiteral("qrc:/Korvessan/rooms/library/") + QString::fromLatin1(view));
  return s;
}

// Preview is switched off before the load, because an earlier scene may have left it on.
void loadReal() {
  LibraryModel& library = LibraryModel::shared();
  library.setPreview(false);
  library.load();
}

}  // namespace

SnapshotScene library(const QString& kind) {
  loadReal();
  const LibraryModel& model = LibraryModel::shared();
  const std::optional<std::string> filter = kind.isEmpty() ? std::nullopt : std::optional(kind.toStdString());
  QString chosen;
  for (const LibraryEntry& e : model.entries()) {
    // With a shelf given, the first entry on that shelf is chosen. With an empty kind only the
    // entry named "Grid flash" fits, and when nothing fits the chosen ID stays empty.
    const bool fits = filter ? LibraryModel::shown(e, filter) : e.name == "Grid flash";
    if (fits) {
      chosen = QString::fromStdString(e.id);
      break;
    }
  }
  SnapshotScene s = scene(1180, 760, "LibraryWindowScene.qml");
  s.properties["chosenID"] = chosen;
  s.properties["shelf"] = kind;
  return s;
}

void settingsPage() {
  LibraryModel::shared().setPreview(true);
  LibraryModel::shared().load();
}

std::pair<QString, QString> settingsEntry() {
  loadReal();
  const std::vector<LibraryEntry>& entries = LibraryModel::shared().entries();
  // The first entry stands in when there is no "Grid flash". An empty library gives a pair of
  // empty strings. The pointer is into the model's own list, so it must not be kept past another
  // load.
  const LibraryEntry* shown = entries.empty() ? nullptr : &entries.front();
  for (const LibraryEntry& e : entries)
    if (e.name == "Grid flash") {
      shown = &e;
      break;
    }
  if (!shown) return {};
  return {QString::fromStdString(shown->id), QString::fromStdString(shown->name)};
}

SnapshotScene mentionList() {
  LibraryModel& library = LibraryModel::shared();
  // Entries that are already loaded are used as they are, real or sample. Samples are loaded only
  // into an empty model.
  if (library.entries().empty()) {
    library.setPreview(true);
    library.load();
  }
  // The first five results of the search itself, whatever the field's own
  // offer would keep.
  QVariantList items;
  for (const LibraryEntry& e : library.search("gr", std::nullopt, {})) {
    if (items.size() == 5) break;
    items.append(FootageEntry::toVariant(e));
  }
  SnapshotScene s = scene(360, 230, "MentionListScene.qml");
  s.properties["items"] = items;
  return s;
}

SnapshotScene mentionNote() {
  loadReal();
  // The labels "Scene 2" and "2A Take 3" must match the mentions in the note below to the letter.
  // The note's other mentions are not in this list.
  const std::vector<FootageName> footage{
      {"scene:s2", "Scene 2", FootageName::Kind::scene, "The desk", std::string("s2"), std::nullopt, std::nullopt},
      {"take:a", "2A Take 3", FootageName::Kind::take, "Circled", std::string("s2"), std::string("2A"),
       std::string("a")}};
  SnapshotScene s = scene(460, 330, "MentionNoteScene.qml");
  s.properties["note"] = QStringLiteral(
      "Put @Felt piano bed under the open, out on @2A Take 3. @Channel mark in the corner from @Scene 2 on, and a "
      "@Whip into the talking head.");
  s.properties["footage"] = FootageEntry::toVariant(footage);
  return s;
}

SnapshotScene learnTechnique(std::shared_ptr<FilmModel> film) {
  SnapshotScene s = scene(520, 400, "LearnTechniqueScene.qml");
  // The raw pointer is taken before the shared one is moved away, since the moved-from pointer
  // would give null. The scene's model list then keeps the film alive for as long as the property
  // points to it.
  s.properties["film"] = QVariant::fromValue<QObject*>(film.get());
  s.models.push_back(std::move(film));
  return s;
}

}  // namespace korvessan::LibraryFixtures
