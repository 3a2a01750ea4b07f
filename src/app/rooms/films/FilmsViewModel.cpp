/*
 * Turns the app model's film library into what the films screen shows, and turns clicks, keys and
 * menu choices into actions on it. The list is filtered and sorted afresh on each call of shown(),
 * and the selection, arrows and Return work from that result. Search, sort, selection, rename and
 * pending trash are held here, and a change to them is followed by update(). QML names films by
 * id, which byID() looks up again at the time of the call. The app must be set before start(),
 * which otherwise returns without starting the timer; a preview library is never reloaded, renamed
 * or opened from.
 */
#include "app/rooms/films/FilmsViewModel.hpp"

#include "app/kit/KitOverlays.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/EditorProgramsWatch.hpp"
#include "app/models/EditorSetup.hpp"
#include "app/models/FilmLibraryIndex.hpp"
#include "app/rooms/films/FilmMarkPoster.hpp"
#include "core/text/StandardOrder.hpp"
#include "core/text/Unicode.hpp"

#include <QGuiApplication>

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <fmt/format.h>

#include <algorithm>

namespace korvessan {

namespace {

// Up and Down step this many places through the shown list.
constexpr int kColumns = 4;
constexpr int kRefreshMilliseconds = 4000;

// Canonically composed and lower-cased under the user's locale, so that
// containment ignores letter case and composition but keeps accents.
icu::UnicodeString comparable(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
  // The status check also guards the pointer: if the normaliser could not be had, the text is only
  // lower-cased. Composing is repeated below because lower-casing can leave text that is no longer
  // in composed form.
  if (U_SUCCESS(status)) s = nfc->normalize(s, status);
  s.toLower(icu::Locale::getDefault());
  if (U_SUCCESS(status)) s = nfc->normalize(s, status);
  return s;
}

}  // namespace

// Absent optional values become empty strings rather than missing keys, so a reader tests for an
// empty string.
QVariantMap filmSummaryMap(const FilmSummary& film) {
  auto q = [](const std::string& s) { return QString::fromStdString(s); };
  QVariantMap m;
  m["id"] = q(film.id);
  m["name"] = q(film.name);
  m["path"] = q(film.path);
  m["duration"] = film.duration ? q(*film.duration) : QString();
  m["status"] = q(film.status);
  m["editorBusy"] = film.editorBusy;
  m["waiting"] = film.waiting ? q(*film.waiting) : QString();
  m["locked"] = film.locked;
  m["art"] = film.art ? q(footageArtName(*film.art)) : QString();
  m["thumbnail"] = film.thumbnail ? q(*film.thumbnail) : QString();
  return m;
}

FilmsViewModel::FilmsViewModel(QObject* parent) : QObject(parent) {
  refresher_.setInterval(kRefreshMilliseconds);
  connect(&refresher_, &QTimer::timeout, this, [this] { keepCurrent(); });
  // Both this sender and the application object can outlive the view model, so their connections
  // are kept for the destructor to cut.
  cardsConnection_ =
      connect(&FilmLibraryIndex::shared(), &FilmLibraryIndex::cardsChanged, this, &FilmsViewModel::update);
  // The pill names the program the settings choose, as soon as they change.
  connect(&EditorProgramsWatch::instance(), &EditorProgramsWatch::changed, this, &FilmsViewModel::update);
  // Without a GUI application the cast gives null, and the list then relies on the timer and the
  // other signals.
  if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    activeConnection_ = connect(gui, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
      if (s == Qt::ApplicationActive) applicationBecameActive();
    });
}

FilmsViewModel::~FilmsViewModel() {
  disconnect(cardsConnection_);
  disconnect(activeConnection_);
}

AppModel* FilmsViewModel::app() const {
  return app_.data();
}

void FilmsViewModel::setApp(AppModel* app) {
  if (app_ == app) return;
  // The old app's link is cut before the pointer changes; otherwise its library changes would
  // still trigger updates here.
  if (filmsConnection_) disconnect(filmsConnection_);
  app_ = app;
  if (app_) filmsConnection_ = connect(app_, &AppModel::filmsChanged, this, &FilmsViewModel::update);
  Q_EMIT appChanged();
  update();
}

// Films to show, in screen order: the search narrows them first, then the sort applies. Arrow
// steps are positions in this result, so they follow the search and sort in force.
std::vector<FilmSummary> FilmsViewModel::shown() const {
  if (!app_) return {};
  std::vector<FilmSummary> films = app_->summaries();
  // A search of nothing but spaces counts as no search and keeps all films.
  const std::string wanted = text::trimmedOfSpaces(search);
  if (!wanted.empty()) {
    const icu::UnicodeString needle = comparable(wanted);
    std::erase_if(films, [&](const FilmSummary& f) { return comparable(f.name).indexOf(needle) < 0; });
  }
  if (sort == Sort::name) {
    // Stable, so films whose names compare equal keep the library's order.
    std::stable_sort(films.begin(), films.end(), [](const FilmSummary& a, const FilmSummary& b) {
      return text::standardCompare(a.name, b.name) < 0;
    });
  } else if (!app_->previewFilms()) {
    // Most recently opened first, with ties left in library order. Preview films skip this and
    // keep the order they came in.
    std::stable_sort(films.begin(), films.end(), [&](const FilmSummary& a, const FilmSummary& b) {
      return app_->lastOpened(a.path) > app_->lastOpened(b.path);
    });
  }
  return films;
}

// With no explicit choice the first shown film counts as selected. A chosen film that the search
// has hidden gives none, so Return and Ctrl+Backspace cannot act on a card out of sight.
std::optional<FilmSummary> FilmsViewModel::selected() const {
  auto films = shown();
  if (!selection) {
    if (films.empty()) return std::nullopt;
    return films.front();
  }
  for (const FilmSummary& f : films)
    if (f.id == *selection) return f;
  return std::nullopt;
}

std::string FilmsViewModel::subtitle() const {
  if (!app_) return {};
  // Counts the whole library whatever the search, for example "1 film" or "3 films · 2 waiting for
  // you".
  const std::size_t count = app_->summaries().size();
  std::string out = fmt::format("{} film{}", count, count == 1 ? "" : "s");
  if (int waiting = app_->waitingCount(); waiting >= 1) out += fmt::format(" · {} waiting for you", waiting);
  return out;
}

// No busy film gives the ready state, two or more give only a count, and exactly one gives its
// name and, where known, its progress.
EditorPillState FilmsViewModel::pill() const {
  if (!app_) return EditorPillState::of(EditorPillState::Case::ready);
  std::vector<FilmSummary> busy;
  for (const FilmSummary& f : app_->summaries())
    if (f.editorBusy) busy.push_back(f);
  if (busy.empty()) return EditorPillState::of(EditorPillState::Case::ready);
  if (busy.size() >= 2)
    return EditorPillState::withText(EditorPillState::Case::working, fmt::format("Cutting {} films", busy.size()));
  const FilmSummary& film = busy.front();
  std::string text = (film.status.find("assembly") != std::string::npos ? "Assembling " : "Cutting ") + film.name;
  std::optional<double> progress;
  // The index card's own figure wins; the status text is read only when the card is absent or has
  // no progress.
  if (auto* card = FilmLibraryIndex::shared().card(film.path); card && card->progress) {
    progress = card->progress;
  } else {
    // "(\d+) of (\d+)": a run of digits, " of ", a run of digits.
    const std::string& s = film.status;
    // Tries each " of " until one has digits on both sides. "End of reel, 12 of 40" skips the
    // first, which has a letter before it, then reads 12 and 40 and gives 0.3.
    for (std::size_t at = s.find(" of "); at != std::string::npos && !progress; at = s.find(" of ", at + 1)) {
      std::size_t begin = at;
      while (begin > 0 && std::isdigit(static_cast<unsigned char>(s[begin - 1]))) --begin;
      std::size_t end = at + 4;
      while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
      if (begin == at || end == at + 4) continue;
      double done = std::stod(s.substr(begin, at - begin));
      double total = std::stod(s.substr(at + 4, end - at - 4));
      // The floor of 1 keeps "0 of 0" from dividing by zero; it gives 0.
      progress = done / std::max(total, 1.0);
    }
  }
  return EditorPillState::withText(EditorPillState::Case::working, text, progress);
}

void FilmsViewModel::move(Arrow arrow) {
  auto films = shown();
  if (films.empty()) return;
  // Stays 0 when the chosen film is hidden by the search, so the step is then taken from the first
  // card.
  int i = 0;
  if (auto current = selected())
    for (std::size_t k = 0; k < films.size(); ++k)
      if (films[k].id == current->id) i = int(k);
  int step = arrow == Arrow::left ? -1 : arrow == Arrow::right ? 1 : arrow == Arrow::up ? -kColumns : kColumns;
  // Clamped to the ends of the list rather than wrapped: with 10 films, Down from index 7 aims at
  // 11 and lands on 9, and Up from index 2 aims at -2 and lands on 0.
  int next = std::clamp(i + step, 0, int(films.size()) - 1);
  selection = films[std::size_t(next)].id;
  update();
}

void FilmsViewModel::open(const FilmSummary& film) {
  if (!app_ || app_->previewFilms()) return;
  app_->open(film.path);
}

void FilmsViewModel::click(const FilmSummary& film) {
  // A click on the card being renamed must not open the film in the middle of the edit.
  if (renaming == film.id) return;
  selection = film.id;
  update();
  open(film);
}

void FilmsViewModel::startRename(const FilmSummary& film) {
  // The field starts from the current name, and renaming holds the id of the one card in edit.
  renameText = film.name;
  renaming = film.id;
  update();
}

void FilmsViewModel::commitRename(const FilmSummary& film) {
  if (app_ && !app_->previewFilms()) {
    try {
      // The rename comes first, then the library is reloaded, and the index is refreshed from the
      // reloaded films. If a step throws, the rest are skipped and the message goes to the app's
      // error.
      FilmLibraryIndex::rename(film.path, renameText);
      app_->reloadFilms();
      FilmLibraryIndex::shared().refresh(app_->films());
    } catch (const std::exception& e) {
      app_->setError(std::string(e.what()));
    }
  }
  // Editing ends whether the rename worked, failed or was skipped for a preview.
  renaming.reset();
  update();
}

// Answers true when the key was used here and false to leave it to others, such as a focused text
// field.
bool FilmsViewModel::key(int key, Qt::KeyboardModifiers modifiers, bool textHasFocus) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
      // With nothing shown there is nowhere to step, so the arrow is passed on.
      if (shown().empty()) return false;
      move(key == Qt::Key_Left    ? Arrow::left
           : key == Qt::Key_Right ? Arrow::right
           : key == Qt::Key_Up    ? Arrow::up
                                  : Arrow::down);
      return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (textHasFocus) return false;
      auto film = selected();
      if (!film) return false;
      open(*film);
      return true;
    }
    case Qt::Key_N: {
      // The new-film command holds wherever the keys are, as the titlebar's
      // button does, but not under the Trash sheet.
      if ((modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) !=
          Qt::ControlModifier)
        return false;
      // Still answers true while the sheet is up, so the shortcut is swallowed rather than passed
      // on.
      if (!trashing) newCard();
      return true;
    }
    case Qt::Key_Backspace: {
      if (!(modifiers & Qt::ControlModifier) || textHasFocus) return false;
      auto film = selected();
      if (!film) return false;
      // Only marks the film for the Trash sheet; nothing is moved until trashConfirmed(). The copy
      // keeps its details even if the library reloads meanwhile.
      trashing = film;
      update();
      return true;
    }
    default:
      return false;
  }
}

// The labels double as the keys menuChose() compares against, so a label must be changed in both
// places. A film with no index card yet has its brief and footage entries disabled.
std::vector<FilmsViewModel::MenuItem> FilmsViewModel::menu(const FilmSummary& film) const {
  const FilmIndexCard* card = FilmLibraryIndex::shared().card(film.path);
  return {
      {"Open", true, false},
      {"Open in New Window", false, false},
      {"Rename…", true, false},
      {"Duplicate Brief", card && card->brief.isComplete(), false},
      {"Show Footage in Files", card && !card->footage.empty(), false},
      {"", false, true},
      {"Move to Trash…", true, false},
  };
}

// Loads the library and index at once, so the screen need not wait for the first tick, then starts
// the timer.
void FilmsViewModel::startKeepingCurrent() {
  if (!app_ || app_->previewFilms()) return;
  app_->reloadFilms();
  FilmLibraryIndex::shared().refresh(app_->films());
  refresher_.start();
}

void FilmsViewModel::keepCurrent() {
  if (!app_ || app_->previewFilms()) return;
  // The library is read again each time: a tool server or another copy of
  // the program may have added, renamed or forgotten a film meanwhile.
  app_->reloadFilmsIfChanged();
  // Refreshed on each tick even if the library is unchanged.
  FilmLibraryIndex::shared().refresh(app_->films());
}

void FilmsViewModel::applicationBecameActive() {
  if (!app_ || app_->previewFilms()) return;
  // Reloads outright on return to the program instead of waiting up to four seconds for the next
  // tick.
  app_->reloadFilms();
}

// Searches the whole library rather than the shown list, so an id still resolves when the search
// hides its film. The result is a copy and stays valid after a reload.
std::optional<FilmSummary> FilmsViewModel::byID(const std::string& id) const {
  if (!app_) return std::nullopt;
  for (const FilmSummary& f : app_->summaries())
    if (f.id == id) return f;
  return std::nullopt;
}

// --- QML ---------------------------------------------------------------------------------

QObject* FilmsViewModel::appObject() const {
  return app_.data();
}

void FilmsViewModel::setAppObject(QObject* app) {
  setApp(qobject_cast<AppModel*>(app));
}

void FilmsViewModel::setSearchText(const QString& text) {
  // Setting the same text again causes no update.
  if (text.toStdString() == search) return;
  search = text.toStdString();
  update();
}

void FilmsViewModel::setSortName(const QString& name) {
  // Any name other than "name" means the recent order.
  Sort next = name == "name" ? Sort::name : Sort::recent;
  if (next == sort) return;
  sort = next;
  update();
}

void FilmsViewModel::setRenameTextQ(const QString& text) {
  if (text.toStdString() == renameText) return;
  renameText = text.toStdString();
  update();
}

QVariantMap FilmsViewModel::trashingMap() const {
  return trashing ? filmSummaryMap(*trashing) : QVariantMap();
}

QVariantList FilmsViewModel::shownList() const {
  QVariantList out;
  for (const FilmSummary& f : shown()) out.push_back(filmSummaryMap(f));
  return out;
}

QString FilmsViewModel::selectedID() const {
  auto f = selected();
  return f ? QString::fromStdString(f->id) : QString();
}

bool FilmsViewModel::isEmpty() const {
  // Judged on the library, not the search, so a search without matches does not count as empty.
  return !app_ || app_->summaries().empty();
}

bool FilmsViewModel::isPreview() const {
  return app_ && app_->previewFilms().has_value();
}

QVariantMap FilmsViewModel::pillMap() const {
  return KitOverlays::pillState(pill());
}

QString FilmsViewModel::pillProgram() const {
  // The director's own session names no program.
  const auto named = program(EditorSetup::runsOn(applicationEditorPrograms()));
  return named ? QString::fromUtf8(named->rawValue().data(), qsizetype(named->rawValue().size())) : QString();
}

QString FilmsViewModel::newFilmKind() const {
  return isEmpty() || trashing ? "normal" : "steel";
}

void FilmsViewModel::clickFilm(const QString& id) {
  if (auto f = byID(id.toStdString())) click(*f);
}

void FilmsViewModel::openFilm(const QString& id) {
  if (auto f = byID(id.toStdString())) open(*f);
}

void FilmsViewModel::renameFilm(const QString& id) {
  if (auto f = byID(id.toStdString())) startRename(*f);
}

void FilmsViewModel::commitRenameOf(const QString& id) {
  if (auto f = byID(id.toStdString()))
    commitRename(*f);
  else {
    // The film may have left the library during the edit; the rename state is cleared anyway, or
    // it would stay set for a card that is gone.
    renaming.reset();
    update();
  }
}

bool FilmsViewModel::keyPressed(int k, int modifiers, bool textHasFocus) {
  return key(k, Qt::KeyboardModifiers(modifiers), textHasFocus);
}

QVariantList FilmsViewModel::menuFor(const QString& id) const {
  QVariantList out;
  auto f = byID(id.toStdString());
  if (!f) return out;
  for (const MenuItem& item : menu(*f)) {
    QVariantMap m;
    m["label"] = QString::fromStdString(item.label);
    m["enabled"] = item.enabled;
    m["divider"] = item.divider;
    out.push_back(m);
  }
  return out;
}

void FilmsViewModel::menuChose(const QString& id, const QString& label) {
  auto f = byID(id.toStdString());
  if (!f) return;
  // The menu is built again here, since the index card may have changed while it was open, and an
  // entry that is now disabled does nothing.
  for (const MenuItem& item : menu(*f))
    if (QString::fromStdString(item.label) == label && !item.enabled) return;
  if (label == "Open")
    open(*f);
  else if (label == "Rename…")
    startRename(*f);
  else if (label == "Duplicate Brief")
    duplicateBrief(*f);
  else if (label == "Show Footage in Files")
    showFootage(*f);
  else if (label == "Move to Trash…") {
    trashing = f;
    update();
  }
}

void FilmsViewModel::closeTrashSheet() {
  trashing.reset();
  update();
}

void FilmsViewModel::trashConfirmed() {
  if (trashing) trash(*trashing);
}

void FilmsViewModel::newFilm() {
  newCard();
}

void FilmsViewModel::start() {
  startKeepingCurrent();
}

void FilmsViewModel::receivedUrls(const QList<QUrl>& urls) {
  if (!app_) return;
  std::vector<std::filesystem::path> paths;
  // Links that are not local files are dropped, so received() may be given an empty list.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  received(paths, *app_);
}

void FilmsViewModel::startFromScriptChosen(bool story) {
  if (app_) startFromScript(*app_, story ? ScriptKind::story : ScriptKind::script);
}

double FilmsViewModel::progressOf(const QString& id) const {
  auto f = byID(id.toStdString());
  if (!f) return -1;
  auto* card = FilmLibraryIndex::shared().card(f->path);
  // -1 stands for no known progress, because 0 is a real value.
  return card && card->progress ? *card->progress : -1;
}

double FilmsViewModel::light(const QString& seed) {
  return FilmMarkPoster::light(seed.toStdString());
}

QString FilmsViewModel::accessibleLabel(const QVariantMap& film) {
  QStringList parts{film.value("name").toString(), film.value("status").toString()};
  // Added only when there is something waiting, so the spoken label does not end in a stray comma.
  if (!film.value("waiting").toString().isEmpty()) parts << film.value("waiting").toString();
  return parts.join(", ");
}

}  // namespace korvessan
