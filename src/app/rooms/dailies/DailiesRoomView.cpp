// The Dailies room's view model: which bin shows, the sidebar's rows and
// footer, the takes shown, the drag picture and the rows' actions.

#include "app/rooms/dailies/DailiesRoomView.hpp"
#include "app/models/DailiesFormat.hpp"
#include "app/models/FilmDailies.hpp"
#include "app/models/FilmModel.hpp"
#include "app/rooms/dailies/DailiesBinGrid.hpp"
#include "app/rooms/dailies/DailiesSceneViewModel.hpp"
#include "app/rooms/dailies/DailiesTakeMenu.hpp"
#include "app/rooms/dailies/DailiesTakeViewerModel.hpp"
#include "core/store/DailiesStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include "app/kit/QtText.hpp"

#include <QQmlEngine>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <set>

namespace korvessan {

namespace {

// Works on a copy, so the film's own order is untouched, and scenes sharing a number keep their
// relative order. The sidebar rows, the default bin and the drag picture all use it, which is what
// keeps their positions in step.
std::vector<DailiesScene> byNumber(const Dailies& dailies) {
  std::vector<DailiesScene> scenes = dailies.scenes;
  std::stable_sort(scenes.begin(), scenes.end(),
                   [](const DailiesScene& a, const DailiesScene& b) { return a.number < b.number; });
  return scenes;
}

}  // namespace

QObject* DailiesRoomView::filmObject() const {
  return film_.data();
}

void DailiesRoomView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}

void DailiesRoomView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  // Cutting the old connection stops reloads of the previous film from updating this view.
  if (derived_) disconnect(derived_);
  film_ = film;
  if (film_)
    derived_ = connect(film_, &FilmModel::derivedChanged, this, [this] {
      // The id list is brought up to date before changed goes out, on a reload as on a switch of
      // film.
      updateSceneIDs();
      Q_EMIT changed();
    });
  updateSceneIDs();
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

QStringList DailiesRoomView::sceneIDs() const {
  QStringList ids;
  if (film_)
    for (const auto& scene : byNumber(film_->dailies())) ids << q(scene.id);
  return ids;
}

// The ids last notified: a reload that keeps them notifies nothing.
void DailiesRoomView::updateSceneIDs() {
  QStringList ids = sceneIDs();
  if (ids == sceneIDs_) return;
  // Stored before the signal, so an update triggered from within a slot finds the ids equal and
  // stops.
  sceneIDs_ = ids;
  Q_EMIT sceneIDsChanged();
}

void DailiesRoomView::setPreview(const QVariantMap& value) {
  DailiesPreview next = DailiesPreview::fromVariant(value);
  if (preview_ == next) return;
  preview_ = std::move(next);
  Q_EMIT changed();
}

// Resolves the film's selection to something that can be shown: a chosen bin, then a chosen scene
// that still exists, then the lowest numbered scene, then Unsorted if it holds takes. If the
// selected scene 3 is deleted and 1 and 2 remain, scene 1 shows. The stored selection is not
// rewritten.
std::optional<std::string> DailiesRoomView::bin() const {
  if (!film_) return std::nullopt;
  const auto& selected = film_->layers().selectedSceneID();
  // The two bins are not scenes, so they are matched by their fixed ids before the scene lookup. A
  // bin picked this way shows even when it is empty.
  if (selected && (*selected == unsortedBin || *selected == unusableBin)) return selected;
  if (film_->queries().scene(selected)) return selected;
  const auto scenes = byNumber(film_->dailies());
  if (!scenes.empty()) return scenes.front().id;
  if (!FilmDailies(*film_).dailiesUnsorted().empty()) return std::string(unsortedBin);
  return std::nullopt;
}

QString DailiesRoomView::currentBin() const {
  return q(bin().value_or(""));
}

QString DailiesRoomView::sidebarCurrent() const {
  if (!film_) return {};
  // Search results come from no single bin, so no row is lit during a search. An open take covers
  // the results, and the row lights again.
  if (film_->index().searching() && !film_->layers().openTakeID()) return {};
  return currentBin();
}

// An open take wins over a search, and a search over the bin. An open id the film no longer holds
// is ignored, so the view falls back to what lies beneath it.
QString DailiesRoomView::mainKind() const {
  if (!film_) return "empty";
  const auto& open = film_->layers().openTakeID();
  if (open && film_->dailies().takes.count(*open)) return "take";
  if (film_->index().searching()) return "search";
  const auto shown = bin();
  if (!shown) return "empty";
  if (*shown == unsortedBin) return "unsorted";
  if (*shown == unusableBin) return "unusable";
  return "scene";
}

QString DailiesRoomView::emptyMessage() const {
  if (film_ && film_->queries().isLogging())
    return "The editor is still logging. Takes appear here as it places them in scenes.";
  return "Bring footage and the editor will log it into scenes.";
}

QVariantList DailiesRoomView::sceneRows() const {
  QVariantList rows;
  if (!film_) return rows;
  const FilmDailies log(*film_);
  // The current row is worked out once and compared by id, so it follows the fallbacks in bin() as
  // well as a direct selection.
  const QString current = sidebarCurrent();
  const QString dropped = q(preview_.dropSceneID.value_or(""));
  for (const auto& scene : byNumber(film_->dailies())) {
    const int circles = log.dailiesCircles(scene.id);
    QVariantMap row;
    row["id"] = q(scene.id);
    row["number"] = QString::number(scene.number);
    row["title"] = q(scene.title);
    row["locked"] = scene.locked;
    row["circles"] = circles;
    row["current"] = current == q(scene.id);
    row["targeted"] = !dropped.isEmpty() && dropped == q(scene.id);
    row["label"] = q(scene.label());
    row["accessibility"] = q("Scene " + std::to_string(scene.number) + ", " + scene.title + ". " +
                             std::to_string(circles) + " circled" + (scene.locked ? ". Locked" : ""));
    rows << row;
  }
  return rows;
}

QVariantList DailiesRoomView::binRows() const {
  QVariantList rows;
  if (!film_) return rows;
  const FilmDailies log(*film_);
  const QString current = sidebarCurrent();
  const QString dropped = q(preview_.dropSceneID.value_or(""));
  // Each row's id is the constant that bin(), mainKind() and drop() compare against, so an id
  // handed back by the view needs no translation.
  struct Bin {
    const char* id;
    const char* icon;
    const char* title;
    size_t count;
  };
  for (const Bin& b : {Bin{unsortedBin, "folder", "Unsorted", log.dailiesUnsorted().size()},
                       Bin{unusableBin, "trash", "Not usable", log.dailiesUnusable().size()}}) {
    QVariantMap row;
    row["id"] = b.id;
    row["icon"] = b.icon;
    row["title"] = b.title;
    row["count"] = QString::number(qulonglong(b.count));
    row["current"] = current == b.id;
    row["targeted"] = dropped == b.id;
    row["accessibility"] = QString("%1, %2 takes").arg(b.title).arg(qulonglong(b.count));
    rows << row;
  }
  return rows;
}

QString DailiesRoomView::footerTakes() const {
  if (!film_) return {};
  const size_t n = film_->queries().footage().size();
  return q(std::to_string(n) + (n == 1 ? " take" : " takes") + " · " +
           DailiesFormat::hoursMinutes(FilmDailies(*film_).dailiesTotalSeconds()));
}

QString DailiesRoomView::footerCircled() const {
  return film_ ? QString::number(film_->director().circledCount()) + " circled ·" : QString();
}

QString DailiesRoomView::footerSuggested() const {
  return film_ ? QString::number(film_->director().suggestedCount()) + " suggested" : QString();
}

QString DailiesRoomView::copyingText() const {
  if (!film_ || !film_->imports().copyingFootage()) return {};
  const auto& c = *film_->imports().copyingFootage();
  // The take being copied is the one after those done: with 3 of 10 done this reads "Copying 4 of
  // 10". The cap keeps the finished state at "10 of 10" instead of 11.
  return QString("Copying %1 of %2").arg(std::min(c.done + 1, c.total)).arg(c.total);
}

double DailiesRoomView::copyingFraction() const {
  if (!film_ || !film_->imports().copyingFootage()) return 0;
  const auto& c = *film_->imports().copyingFootage();
  // The part of the current take is added to the finished ones: 3 done and half of the next out of
  // 10 gives 0.35. The lower bound of 1 avoids dividing by zero when the total is 0, and the
  // result never passes 1.
  return std::min((c.fraction + c.done) / std::max(c.total, 1), 1.0);
}

QString DailiesRoomView::copyingLabel() const {
  const QString line = copyingText();
  if (line.isEmpty()) return {};
  // A hair over, so that 0.29 reads 29, not the 28 its binary form truncates to.
  const int percent = int(std::floor(copyingFraction() * 100 + 1e-9));
  return line + " into the film, " + QString::number(percent) + " percent";
}

bool DailiesRoomView::canAddScene() const {
  return film_ && !film_->isPreview();
}

// A take, a search and the empty room have no title here and give an empty string.
QString DailiesRoomView::shownTitle() const {
  const QString kind = mainKind();
  if (kind == "unsorted") return "Unsorted";
  if (kind == "unusable") return "Not usable";
  if (kind == "scene" && film_)
    if (const auto scene = film_->queries().scene(bin())) return q(scene->label());
  return {};
}

// Filled only when the preview names a scene as its drop target. Any other target, such as one of
// the two bins, matches no scene and leaves the picture hidden.
QVariantMap DailiesRoomView::dragGhost() const {
  QVariantMap ghost;
  ghost["visible"] = false;
  if (!film_) return ghost;
  if (!preview_.dropSceneID) return ghost;
  const std::string& drop = *preview_.dropSceneID;
  const auto scenes = byNumber(film_->dailies());
  for (size_t i = 0; i < scenes.size(); ++i) {
    if (scenes[i].id != drop) continue;
    const QString take = q(preview_.draggingTakeID.value_or(""));
    ghost["visible"] = true;
    ghost["x"] = 8;
    // The index must come from the same sorted list the sidebar uses, or the picture would sit
    // beside the wrong row. The third scene, at index 2, gets 50 + 62 = 112.
    ghost["y"] = 50 + 31 * int(i);
    ghost["label"] = q("Move to " + scenes[i].label());
    ghost["takeID"] = take;
    ghost["art"] = take.isEmpty() ? QString() : q(footageArtName(preview_.artFor(*film_, take.toStdString())));
    ghost["preview"] = film_->isPreview();
    // The file fields are set only when a dragged take is named and its asset is found, so readers
    // must expect them to be absent even when the picture is visible.
    if (const auto asset = take.isEmpty() ? std::nullopt : film_->queries().asset(take.toStdString())) {
      ghost["assetID"] = q(asset->id);
      ghost["path"] = q(asset->path);
      ghost["thumbnailPath"] = asset->thumbnailPath ? q(*asset->thumbnailPath) : QString();
      ghost["duration"] = asset->duration.seconds();
    }
    return ghost;
  }
  return ghost;
}

// Questions are listed only while an assembly turnover is open and no cut exists yet. Those tied
// to another turnover are left out, and the rest go oldest first.
QStringList DailiesRoomView::assemblyQuestionIDs() const {
  QStringList ids;
  if (!film_ || !film_->cuts().empty()) return ids;
  const auto open = film_->queries().openTurnover();
  if (!open || open->kind != "assembly") return ids;
  std::vector<EditorQuestion> asked;
  for (const auto& question : film_->queries().openQuestions())
    if (question.turnoverID == open->id) asked.push_back(question);
  std::stable_sort(asked.begin(), asked.end(),
                   [](const EditorQuestion& a, const EditorQuestion& b) { return a.createdAt < b.createdAt; });
  for (const auto& question : asked) ids << q(question.id);
  return ids;
}

void DailiesRoomView::open(const QString& id) {
  if (!film_) return;
  // Moving to another row saves a rename still in progress. Opening the row being renamed leaves
  // its field alone.
  if (!renaming_.isEmpty() && renaming_ != id) commitRename();
  // The open take has to be closed, because mainKind() would otherwise go on showing it over the
  // chosen bin.
  film_->layers().setOpenTakeID(std::nullopt);
  film_->layers().setSelectedSceneID(id.toStdString());
}

QString DailiesRoomView::openTakeID() const {
  return film_ && film_->layers().openTakeID() ? q(*film_->layers().openTakeID()) : QString();
}

void DailiesRoomView::openTake(const QString& id) {
  if (film_) film_->layers().setOpenTakeID(id.toStdString());
}

void DailiesRoomView::toggleCircles(const QStringList& ids) {
  if (!film_ || ids.isEmpty()) return;
  std::vector<std::string> takes;
  for (const QString& id : ids) takes.push_back(id.toStdString());
  FilmDailies(*film_).toggleCircles(takes);
}

void DailiesRoomView::openUnsorted() {
  open(unsortedBin);
}

void DailiesRoomView::addScene() {
  if (!film_ || !film_->runtime()) return;
  DailiesScene made;
  // The scene is filled in by the call inside tryStore, so on failure it is still blank and must
  // not be selected or renamed.
  if (!tryStore(*film_, [&] { made = film_->runtime()->store().dailies().addScene("New scene"); })) return;
  // The film is reloaded before the new scene is selected. Without that, bin() would not find the
  // id and would show the first scene instead.
  film_->refresh(true);
  film_->layers().setSelectedSceneID(made.id);
  startRename(q(made.id), "New scene");
}

void DailiesRoomView::setRenameText(const QString& text) {
  if (renameText_ == text) return;
  renameText_ = text;
  Q_EMIT renameChanged();
}

// Losing focus saves the rename, so clicking elsewhere keeps the typed title. The early return
// stops repeated focus reports from saving again.
void DailiesRoomView::setRenameFocused(bool focused) {
  if (renameFocused_ == focused) return;
  renameFocused_ = focused;
  Q_EMIT renameChanged();
  if (!focused) commitRename();
}

void DailiesRoomView::startRename(const QString& id, const QString& text) {
  renameText_ = text;
  renaming_ = id;
  Q_EMIT renameChanged();
  // The field exists only once the row has redrawn: focus it on the next turn.
  QPointer<DailiesRoomView> self = this;
  QTimer::singleShot(0, this, [self, id] {
    // The rename may have ended or moved to another scene before this turn comes, and then the
    // focus must not be taken.
    if (self && self->renaming_ == id) self->setRenameFocused(true);
  });
}

// Can be reached by focus loss and by opening another row for the same edit. The first call clears
// the id and later ones return at once. A title that is blank after trimming is dropped, so the
// old one stays.
void DailiesRoomView::commitRename() {
  if (renaming_.isEmpty()) return;
  // Both values are copied before the state is cleared, since the lines below still need them.
  const std::string id = renaming_.toStdString();
  const std::string title = renameText_.trimmed().toStdString();
  // Cleared before the signal, because the redraw can take the field away and report lost focus,
  // which would come back into this method.
  renaming_.clear();
  renameFocused_ = false;
  Q_EMIT renameChanged();
  if (!film_ || title.empty()) return;
  const auto scene = film_->queries().scene(id);
  // An unchanged title is not written, so opening the field and leaving it makes no edit.
  if (scene && scene->title == title) return;
  FilmDailies(*film_).renameScene(id, title);
}

void DailiesRoomView::cancelRename() {
  // The id is cleared first, so the commit that setRenameFocused(false) triggers finds nothing to
  // save and the typed text is discarded.
  renaming_.clear();
  Q_EMIT renameChanged();
  setRenameFocused(false);
}

namespace {

// Entries are built from positional braces, so the order of these fields matters: a new field
// placed in the middle would shift the flags of entries already written.
struct MenuEntry {
  QString title;
  bool enabled = true;
  bool separatorBefore = false;
  bool destructive = false;
};

// The position of each entry is its meaning: pickSceneMenu switches on the index, so adding or
// moving an entry here needs the same change there.
std::vector<MenuEntry> sceneMenuEntries(FilmModel& film, const DailiesScene& scene) {
  bool suggested = false;
  for (const auto& take : FilmDailies(film).dailiesTakes(scene.id))
    if (take.suggestion && !take.circled) suggested = true;
  return {{"Open"},
          {"Rename…"},
          {scene.locked ? "Unlock Scene" : "Lock Scene"},
          {"Circle Suggestions in This Scene", suggested, true},
          {"Delete Scene…", !scene.locked && !film.isPreview(), true, true}};
}

}  // namespace

QVariantList DailiesRoomView::sceneMenu(const QString& id) const {
  QVariantList out;
  if (!film_) return out;
  const auto scene = film_->queries().scene(id.toStdString());
  if (!scene) return out;
  for (const auto& entry : sceneMenuEntries(*film_, *scene))
    out << QVariantMap{{"title", entry.title},
                       {"enabled", entry.enabled},
                       {"separatorBefore", entry.separatorBefore},
                       {"destructive", entry.destructive}};
  return out;
}

void DailiesRoomView::pickSceneMenu(const QString& id, int index) {
  if (!film_) return;
  const auto scene = film_->queries().scene(id.toStdString());
  if (!scene) return;
  // The entries are built again from the film as it is now, so a choice that became disabled while
  // the menu was open, such as deleting a scene since locked, does nothing.
  const auto entries = sceneMenuEntries(*film_, *scene);
  if (index < 0 || size_t(index) >= entries.size() || !entries[size_t(index)].enabled) return;
  switch (index) {
    case 0:
      open(id);
      break;
    case 1:
      startRename(id, q(scene->title));
      break;
    case 2:
      film_->director().lockScene(scene->id, !scene->locked);
      break;
    case 3: {
      std::vector<std::string> ids;
      // The same test that enables the entry picks the takes, so at least one is found, and takes
      // already circled are kept out of the toggle.
      for (const auto& take : FilmDailies(*film_).dailiesTakes(scene->id))
        if (take.suggestion && !take.circled) ids.push_back(take.assetID);
      FilmDailies(*film_).toggleCircles(ids);
      break;
    }
    case 4:
      confirmDelete(id);
      break;
  }
}

// The text follows the number of takes: none promises only undo, one reads "Its take goes", and
// three read "Its 3 takes go". The Delete button must stay first, since confirmDelete treats
// answer 0 as consent.
AlertRequest DailiesRoomView::deleteAlert(const DailiesScene& scene, size_t takes) {
  AlertRequest alert;
  alert.message = "Delete scene " + std::to_string(scene.number) + ", " + scene.title + "?";
  const std::string ending = " back to Unsorted, circles and all. Nothing on disk changes, and you can undo it.";
  if (takes == 0)
    alert.informative = "You can undo this.";
  else if (takes == 1)
    alert.informative = "Its take goes" + ending;
  else
    alert.informative = "Its " + std::to_string(takes) + " takes go" + ending;
  alert.buttons = {"Delete Scene", "Cancel"};
  alert.destructive = 0;
  return alert;
}

void DailiesRoomView::confirmDelete(const QString& id) {
  // The id being deleted also serves as a lock: the alert keeps processing events, so a second
  // request could arrive while it is up and would be refused here.
  if (!film_ || !film_->platform || !deleting_.isEmpty()) return;
  const auto scene = film_->queries().scene(id.toStdString());
  // The lock and preview checks are repeated here, so the rule holds however the request arrives
  // and not only through the menu.
  if (!scene || scene->locked || film_->isPreview()) return;
  deleting_ = id;
  Q_EMIT renameChanged();
  const AlertRequest alert = deleteAlert(*scene, FilmDailies(*film_).dailiesTakes(scene->id).size());
  // The alert runs an event loop of its own: the film may be gone when it ends.
  QPointer<FilmModel> film = film_;
  QPointer<DailiesRoomView> self = this;
  const int chosen = film->platform->alert(alert);
  if (film && chosen == 0) film->director().deleteScene(scene->id);
  // The view itself may have been destroyed during the alert. The deletion above needs only the
  // film, but the members below may be touched only after this check.
  if (!self) return;
  deleting_.clear();
  Q_EMIT renameChanged();
}

void DailiesRoomView::bringFootage() {
  if (film_) film_->imports().chooseFootage(false);
}

void DailiesRoomView::bringFootageFolder() {
  if (film_) film_->imports().chooseFootage(true);
}

bool DailiesRoomView::drop(const QStringList& items, const QString& rowID) {
  if (!film_) return false;
  // Each dropped item may hold several ids, one to a line, as DailiesGrid::payload writes them.
  // Text that names no take of this film is ignored, and a drop with nothing left is refused.
  std::vector<std::string> ids;
  for (const QString& item : items)
    for (const QString& piece : item.split('\n', Qt::SkipEmptyParts))
      if (film_->dailies().takes.count(piece.toStdString())) ids.push_back(piece.toStdString());
  if (ids.empty()) return false;
  FilmDailies log(*film_);
  if (rowID == unusableBin) {
    // Takes already marked are held back from the toggle, so a drop mixing marked and unmarked
    // takes passes on only the unmarked ones.
    std::vector<std::string> fresh;
    for (const auto& id : ids)
      if (!film_->dailies().take(id).unusable) fresh.push_back(id);
    log.toggleUnusable(fresh);
  } else {
    // Unsorted is the absence of a scene, so its bin id becomes an empty optional; any other row
    // id is passed on as a scene id.
    log.moveTakes(ids, rowID == unsortedBin ? std::nullopt : std::optional(rowID.toStdString()));
  }
  return true;
}

namespace DailiesViews {

// Has to run before any QML that imports Korvessan.Dailies is loaded. The static flag makes
// repeated calls harmless, so each entry point can call it without knowing about the others.
void registerTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<DailiesRoomView>("Korvessan.Dailies", 1, 0, "DailiesRoomView");
  qmlRegisterType<DailiesSceneViewModel>("Korvessan.Dailies", 1, 0, "DailiesSceneViewModel");
  qmlRegisterType<DailiesBinGridModel>("Korvessan.Dailies", 1, 0, "DailiesBinGridModel");
  qmlRegisterType<DailiesTakeMenuModel>("Korvessan.Dailies", 1, 0, "DailiesTakeMenuModel");
  DailiesTakeViews::registerTypes();
}

}  // namespace DailiesViews

}  // namespace korvessan
