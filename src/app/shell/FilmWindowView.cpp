/*
 * Stands between the film model and the window's interface: it turns model state into plain Qt
 * values, and calls from the interface into actions on the film. Setting a film detaches the old
 * one and attaches the new, which lends it the window's undo manager, routes its frames to a
 * mailbox and links its signals. Most of those signals end in one `changed` signal, after which
 * the values are read again. Menus are built as entries, kept here, and run later by their
 * numbers. The film and the application may be absent, so methods check before using them.
 */
#include "app/shell/FilmWindowView.hpp"

#include "app/kit/Announcer.hpp"
#include "app/kit/Gate.hpp"
#include "app/kit/KitOverlays.hpp"
#include "app/kit/PlayerSurface.hpp"
#include "app/kit/QtText.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FootageFiles.hpp"
#include "app/models/NotesUI.hpp"
#include "app/models/OnboardingSession.hpp"
#include "app/models/UndoManager.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/shell/ContextMenus.hpp"
#include "app/shell/FilmActions.hpp"
#include "app/shell/FilmMenu.hpp"
#include "app/shell/PrimaryActions.hpp"
#include "app/shell/ShellRules.hpp"
#include "core/model/PlainTime.hpp"

#include <QImage>

#include <cmath>

#include <QUrl>

namespace korvessan {

namespace {

// An absent text becomes an invalid QVariant, which QML sees as undefined, so it can be told from
// an empty text.
QVariant optionalText(const std::optional<std::string>& s) {
  return s ? QVariant(q(*s)) : QVariant();
}

}  // namespace

FilmWindowView::FilmWindowView(QObject* parent)
    : QObject(parent), undo_(std::make_unique<UndoManager>()), cut_(std::make_unique<CutStage>()) {
  connect(cut_.get(), &CutStage::stageChanged, this, &FilmWindowView::stageChanged);
  // Connected before anything outside can listen, and Qt calls slots in the order they were
  // connected, so the page is up to date when other listeners hear of the change.
  connect(this, &FilmWindowView::changed, this, &FilmWindowView::followPage);
  clock_ = ShellClock::system();
}

// The film can outlive the window, so it must not keep the undo manager or the frame sink that die
// with it.
FilmWindowView::~FilmWindowView() {
  detach();
}

QObject* FilmWindowView::filmObject() const {
  return film_.data();
}
QObject* FilmWindowView::appObject() const {
  return app_.data();
}
void FilmWindowView::setFilmObject(QObject* film) {
  setFilm(qobject_cast<FilmModel*>(film));
}
void FilmWindowView::setAppObject(QObject* app) {
  setApp(qobject_cast<AppModel*>(app));
}

// detach() works on `film_`, so it has to run before the pointer changes, and attach() after. The
// signals come last, when the new film's values can be read.
void FilmWindowView::setFilm(FilmModel* film) {
  if (film_ == film) return;
  detach();
  film_ = film;
  attach();
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

void FilmWindowView::setApp(AppModel* app) {
  if (app_ == app) return;
  app_ = app;
  Q_EMIT filmChanged();
  Q_EMIT changed();
}

// Undoes what attach() set up, and is harmless with no film. The links go first, so nothing done
// here calls back into the window.
void FilmWindowView::detach() {
  for (auto& c : links_) QObject::disconnect(c);
  links_.clear();
  cut_->setFilm(nullptr);
  // Taken back only while it is still this window's: if another manager has been set on the film
  // since, it stays.
  if (film_ && film_->undoManager() == undo_.get()) film_->setUndoManager(nullptr);
  // The sink holds a bare pointer to the mailbox, so it is removed from the player before the
  // mailbox is destroyed.
  if (film_ && film_->playback().player()) film_->playback().player()->setFrameSink({});
  mailbox_.reset();
}

// Every connection made here goes into `links_`, which is how detach() finds it again. A link left
// out would go on reporting a film that is no longer shown.
void FilmWindowView::attach() {
  if (!film_) return;
  FilmModel* f = film_;
  // The window's undo manager serves the film while the window shows it.
  f->setUndoManager(undo_.get());
  // A film without a player gets no mailbox, and player() then returns null.
  if (f->playback().player()) {
    mailbox_ = std::make_unique<FrameMailbox>();
    FrameMailbox* box = mailbox_.get();
    f->playback().player()->setFrameSink([box](const play::VideoFrame& frame) {
      if (!frame.rgba || frame.width <= 0 || frame.height <= 0) return;
      // This QImage only borrows the frame's bytes, four to a pixel with no padding between rows.
      // The copy posted below owns its pixels and stays valid after the frame is released.
      QImage image(frame.rgba->data(), frame.width, frame.height, frame.width * 4, QImage::Format_RGBA8888);
      box->post(image.copy());
    });
  }
  cut_->setFilm(f);
  // The change handlers run for changes only, never for the first values.
  positionSeen_ = f->playback().position();
  sweepTokenSeen_ = f->layers().sweepToken();
  questionsSeen_ = f->queries().openQuestions().size();
  answersSeen_ = f->queries().unreviewedAnswers().size();
  links_.push_back(connect(f, &FilmModel::derivedChanged, this, [this] {
    if (!film_) return;
    Q_EMIT changed();
  }));
  // The launcher's count follows what waits for the director as it changes,
  // not only when a notification goes: looked at when the notes, cuts,
  // turnovers or questions it is read from change, never at each playhead tick.
  const auto followWaiting = [this] {
    if (!film_) return;
    const std::size_t questions = film_->queries().openQuestions().size();
    const std::size_t answers = film_->queries().unreviewedAnswers().size();
    // Compares counts only. One question answered while another arrives leaves the numbers equal,
    // and the badge, which shows how many wait, needs no update.
    if (questions == questionsSeen_ && answers == answersSeen_) return;
    questionsSeen_ = questions;
    answersSeen_ = answers;
    if (app_) app_->updateDockBadge();
  };
  for (auto signal :
       {&FilmState::notesChanged, &FilmState::cutsChanged, &FilmState::turnoversChanged, &FilmState::questionsChanged})
    links_.push_back(connect(&f->state(), signal, this, followWaiting));
  links_.push_back(connect(&f->layers(), &FilmLayers::sweepTokenChanged, this, [this] {
    if (!film_ || film_->layers().sweepToken() == sweepTokenSeen_) return;
    // Noted before the sweep runs, so a repeated signal with the same token doesn't start it
    // again.
    sweepTokenSeen_ = film_->layers().sweepToken();
    runSweep();
  }));
  links_.push_back(connect(&f->playback(), &FilmPlayback::positionChanged, this, [this] {
    if (!film_ || film_->playback().position() == positionSeen_) return;
    // Stored before the tick, because the tick may seek to the next change and move the position
    // again; that move is then compared with the right value.
    positionSeen_ = film_->playback().position();
    film_->changes().tickChanges();
  }));
  links_.push_back(connect(&f->layers(), &FilmLayers::toastChanged, this, [this] {
    watchToast();
    Q_EMIT changed();
  }));
  for (auto signal : {&FilmState::roomChanged, &FilmState::sheetChanged, &FilmState::errorChanged})
    links_.push_back(connect(&f->state(), signal, this, &FilmWindowView::changed));
  // The main button follows the new film's draft as the director types it.
  OnboardingSession& draft = OnboardingSession::of(*f);
  for (auto signal : {&OnboardingSession::titleChanged, &OnboardingSession::briefChanged,
                      &OnboardingSession::missingChanged, &OnboardingSession::pendingChanged})
    links_.push_back(connect(&draft, signal, this, &FilmWindowView::changed));
  for (auto signal :
       {&FilmLayers::showEditorPopoverChanged, &FilmLayers::showCommandMenuChanged, &FilmLayers::showShortcutsChanged})
    links_.push_back(connect(&f->layers(), signal, this, &FilmWindowView::changed));
  links_.push_back(connect(&f->playback(), &FilmPlayback::playingChanged, this, &FilmWindowView::changed));
  links_.push_back(connect(&f->screenings(), &FilmScreenings::watchingCutChanged, this, &FilmWindowView::changed));
  links_.push_back(connect(&f->changes(), &FilmChanges::cutsOpenChanged, this, &FilmWindowView::changed));
  links_.push_back(connect(&f->runsLink(), &FilmRunsLink::editorRunsChanged, this, &FilmWindowView::changed));
  // The film may already hold a toast when the window takes it, and no signal would come to start
  // its wait.
  watchToast();
}

// --- The toast's wait ------------------------------------------------------------------

void FilmWindowView::watchToast() {
  // Forgetting the id lets a toast with the same id start a fresh wait if it is shown again later.
  if (!film_ || !film_->layers().toast()) {
    toastID_.clear();
    return;
  }
  const Toast& t = *film_->layers().toast();
  // The same toast set again keeps its wait.
  if (t.id == toastID_) return;
  toastID_ = t.id;
  const std::string id = t.id;
  QPointer<FilmModel> film = film_;
  // Earlier waits aren't cancelled; they check the id instead. If B replaces A, A's wait ends,
  // finds B and leaves it, and B goes when its own wait is over.
  clock_->after(ShellRules::toastSeconds(t), this, [film, id] {
    if (film && film->layers().toast() && film->layers().toast()->id == id) film->layers().setToast(std::nullopt);
  });
}

// --- The sweep -----------------------------------------------------------------------------

void FilmWindowView::setSweep(double value, const QString& animation) {
  sweep_ = value;
  sweepAnimation_ = animation.isEmpty() ? QVariantMap() : Gate::animation(animation);
  sweepAnimation_["name"] = animation;
  Q_EMIT sweepChanged();
}

// Jumps to 0 without animation, runs to 1, and 3.3 seconds later moves on to -1. The first step
// makes a second sweep start from the same place as the first.
void FilmWindowView::runSweep() {
  setSweep(0, {});
  // Reduce motion is read as each step starts.
  setSweep(1, Gate::reducesMotion() ? QStringLiteral("reduced") : QStringLiteral("sweep"));
  clock_->after(3.3, this, [this] { setSweep(-1, Gate::reducesMotion() ? "reduced" : "settle"); });
}

// --- Titlebar ---------------------------------------------------------------------------------

QString FilmWindowView::filmTitle() const {
  return film_ ? q(film_->queries().filmTitle()) : QString();
}
bool FilmWindowView::onboarding() const {
  return film_ && film_->rooms().onboardingStep().has_value();
}
QString FilmWindowView::onboardingStep() const {
  if (!film_ || !film_->rooms().onboardingStep()) return {};
  return *film_->rooms().onboardingStep() == OnboardingStep::brief ? QStringLiteral("brief")
                                                                   : QStringLiteral("footage");
}
QString FilmWindowView::backHelp() const {
  if (!film_) return {};
  return q(ShellRules::backHelp(film_->queries().isUntitled(), ShellRules::hasFootage(*film_)));
}
QString FilmWindowView::cutText() const {
  return film_ ? q(ShellRules::cutPickerText(*film_)) : QString();
}
bool FilmWindowView::hasCuts() const {
  return film_ && !film_->cuts().empty();
}
bool FilmWindowView::pictureLocked() const {
  return film_ && film_->directing().pictureLocked;
}
QVariantMap FilmWindowView::pill() const {
  return film_ ? KitOverlays::pillState(film_->queries().pill()) : QVariantMap();
}
bool FilmWindowView::pillOpen() const {
  // Open while its popover shows, or as a still scene draws it.
  return film_ && (film_->layers().showEditorPopover() || film_->runs().previewPillOpen());
}
QString FilmWindowView::program() const {
  if (!film_) return {};
  auto p = film_->queries().editorProgram();
  return p ? q(std::string(p->rawValue())) : QString();
}
bool FilmWindowView::showEditorPopover() const {
  return film_ && film_->layers().showEditorPopover();
}
void FilmWindowView::setShowEditorPopover(bool value) {
  if (film_) film_->layers().setShowEditorPopover(value);
}
// Gives an invalid value when the film has no main action. An open sheet or a note whose words are
// being set is passed to the rules, which decide whether the button is disabled.
QVariant FilmWindowView::primary() const {
  if (!film_) return {};
  auto action = PrimaryActions::primary(*film_);
  if (!action) return {};
  auto look = ShellRules::primaryLook(*action, film_->sheet().has_value(), film_->graphics().wordsNoteID().has_value());
  QVariantMap m;
  m["title"] = q(action->title);
  m["icon"] = action->icon ? q(*action->icon) : QString();
  m["count"] = action->count ? q(*action->count) : QString();
  m["keyHint"] = action->key ? q(*action->key) : QString();
  m["enabled"] = !look.disabled;
  m["steel"] = look.steel;
  m["help"] = q(look.help);
  m["choices"] = int(action->choices.size());
  return m;
}

// Not const, unlike the value getters, because shown() keeps the entries for chooseMenu(). The
// choices are disabled together with the button, as one `look` covers them.
QVariantList FilmWindowView::primaryMenu() {
  if (!film_) return {};
  auto action = PrimaryActions::primary(*film_);
  if (!action) return {};
  auto look = ShellRules::primaryLook(*action, film_->sheet().has_value(), film_->graphics().wordsNoteID().has_value());
  std::vector<GateMenuEntry> entries;
  for (const auto& [title, run] : action->choices)
    entries.push_back(GateMenuEntry::item(title, std::nullopt, std::nullopt, std::nullopt, look.disabled, run));
  return shown(std::move(entries));
}

QVariantList FilmWindowView::films() const {
  QVariantList out;
  if (!app_) return out;
  auto all = app_->openableFilms();
  // The same limit of eight as in the film menu, so both list the same films.
  for (std::size_t i = 0; i < all.size() && i < 8; ++i)
    out.append(QVariantMap{{"name", q(all[i].name)}, {"path", q(all[i].path)}, {"id", q(all[i].id)}});
  return out;
}

QVariantList FilmWindowView::rooms() const {
  QVariantList out;
  if (!film_) return out;
  for (const auto& e : ShellRules::rooms(*film_)) {
    QVariantMap m;
    m["name"] = q(std::string(rawValue(e.room)));
    m["title"] = q(e.title);
    m["selected"] = e.selected;
    m["enabled"] = e.enabled;
    m["help"] = q(e.help);
    m["number"] = ShellRules::roomNumber(e.room);
    // A room without a badge gives an empty text and false, so the keys are present for every
    // room.
    m["badge"] = e.badge ? q(e.badge->first) : QString();
    m["director"] = e.badge ? e.badge->second : false;
    out.append(m);
  }
  return out;
}

// --- Layers ------------------------------------------------------------------------------------

QString FilmWindowView::room() const {
  return film_ ? q(std::string(rawValue(film_->room()))) : QString();
}
// `changed` comes for many reasons, so the page is compared with the last one and told only when
// it differs. During onboarding the page has one name whatever room the film is in.
void FilmWindowView::followPage() {
  const QString now = onboarding() ? QStringLiteral("onboarding") : room();
  if (now == page_) return;
  page_ = now;
  Q_EMIT pageChanged();
}
bool FilmWindowView::fullBleed() const {
  return film_ && ShellRules::screeningFullBleed(*film_);
}
bool FilmWindowView::playing() const {
  return film_ && film_->playback().playing();
}
QString FilmWindowView::sheet() const {
  if (!film_ || !film_->sheet()) return {};
  return q(std::string(rawValue(*film_->sheet())));
}
bool FilmWindowView::showCommandMenu() const {
  return film_ && film_->layers().showCommandMenu();
}
bool FilmWindowView::showShortcuts() const {
  return film_ && film_->layers().showShortcuts();
}

QVariant FilmWindowView::toast() const {
  if (!film_ || !film_->layers().toast()) return {};
  const Toast& t = *film_->layers().toast();
  const bool bleed = fullBleed();
  // Which buttons the toast gets depends on whether the picture fills the window, so the same
  // `bleed` is used for the buttons and the placement.
  auto closures = ShellRules::toastClosures(t, bleed);
  auto place = ShellRules::toastPlacement(bleed);
  QVariantMap m;
  m["id"] = q(t.id);
  m["title"] = q(t.title);
  m["detail"] = optionalText(t.detail);
  m["editor"] = t.editor;
  m["glass"] = t.glass;
  m["actionTitle"] = optionalText(t.actionTitle);
  m["secondTitle"] = optionalText(t.secondTitle);
  m["hasAction"] = closures.action;
  m["hasSecond"] = closures.second;
  m["top"] = place.top;
  m["edgePadding"] = place.edgePadding;
  m["sidePadding"] = place.sidePadding;
  return m;
}

// --- Actions -------------------------------------------------------------------------------------

void FilmWindowView::go(const QString& room) {
  if (!film_) return;
  // A name that matches no room is ignored.
  if (auto r = roomFromRaw(room.toStdString())) film_->rooms().go(*r, false);
}

void FilmWindowView::setSheet(const QString& sheet) {
  if (!film_) return;
  // An empty name closes the sheet.
  film_->state().setSheet(sheet.isEmpty() ? std::nullopt : sheetFromRaw(sheet.toStdString()));
}

// Works out the action afresh instead of relying on what the interface last drew, so a button that
// has since become disabled, or has only choices and no action, does nothing.
void FilmWindowView::runPrimary() {
  if (!film_) return;
  auto action = PrimaryActions::primary(*film_);
  if (!action) return;
  auto look = ShellRules::primaryLook(*action, film_->sheet().has_value(), film_->graphics().wordsNoteID().has_value());
  if (look.disabled || !action->action) return;
  action->action();
}

void FilmWindowView::toastAction() {
  if (film_) ShellRules::toastAction(*film_, fullBleed());
}
void FilmWindowView::toastSecond() {
  if (!film_ || !film_->layers().toast()) return;
  // Checked again under the present layout, since the toast may have changed or lost its second
  // button between drawing and click.
  if (!ShellRules::toastClosures(*film_->layers().toast(), fullBleed()).second) return;
  ShellRules::toastSecond(*film_);
}
void FilmWindowView::toastDismiss() {
  if (film_) ShellRules::toastDismiss(*film_);
}

void FilmWindowView::leaveFilm() {
  if (app_) app_->leaveFilm();
}
void FilmWindowView::openFilm(const QString& path) {
  if (app_) app_->open(std::filesystem::path(path.toStdString()));
}
void FilmWindowView::unlockPicture() {
  // The application's platform comes first; without an application the film's own is used, and
  // FilmActions copes with that being null.
  if (film_) FilmActions(*film_, app_ ? &app_->platform() : film_->platform).confirmUnlockPicture();
}
void FilmWindowView::bringFootage() {
  if (film_) film_->imports().chooseFootage(false);
}
void FilmWindowView::copyTimecode() {
  if (film_) FilmActions(*film_, app_ ? &app_->platform() : film_->platform).copyTimecode();
}

// Addresses that aren't local files are skipped, and the remaining paths are sorted by kind before
// anything is opened or imported.
void FilmWindowView::drop(const QList<QUrl>& urls) {
  if (!film_) return;
  std::vector<std::filesystem::path> paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  FootageDrop routed = FootageFiles::route(paths);
  // A film among the files opens it, and the rest of the drop is left.
  if (routed.film && app_) {
    app_->open(*routed.film);
    return;
  }
  // Reached also when a film was dropped but there is no application model to open it.
  film_->imports().bring(routed);
}

// --- The stage ------------------------------------------------------------------------------------

QObject* FilmWindowView::player() const {
  return mailbox_.get();
}

// Clearing the item leaves the current announcer in place; only a new item replaces it.
void FilmWindowView::setAnnouncer(QQuickItem* item) {
  if (announcer_ == item) return;
  announcer_ = item;
  if (item) Announcer::setCurrent(std::make_shared<ItemAnnouncer>(item));
  Q_EMIT filmChanged();
}

QObject* FilmWindowView::undoManagerObject() const {
  return undo_.get();
}

void FilmWindowView::undo() {
  undo_->undo();
}

void FilmWindowView::redo() {
  undo_->redo();
}

// --- Menus ----------------------------------------------------------------------------------------

namespace {

QVariantMap menuValue(const GateMenuEntry& e) {
  static const char* kinds[] = {"submenu", "item", "header", "separator"};
  QVariantMap m;
  m["id"] = e.id;
  // The kind is used as an index, so these names must stay in the order of GateMenuEntry::Kind.
  m["kind"] = kinds[int(e.kind)];
  m["title"] = q(e.title);
  m["icon"] = e.icon ? q(*e.icon) : QString();
  m["key"] = e.key ? q(*e.key) : QString();
  m["shortcut"] = e.shortcut ? q(*e.shortcut) : QString();
  m["destructive"] = e.destructive;
  m["disabled"] = e.disabled;
  m["checked"] = e.checked;
  QVariantList children;
  // Calls itself for nested entries. The number a child gets here comes back as `childID`, where
  // chooseMenu() uses it as an index.
  for (const auto& c : GateMenuEntry::numbered(e.entries)) children.append(menuValue(c));
  m["entries"] = children;
  return m;
}

}  // namespace

// Keeps the entries with their actions and hands out only plain values with numbers. One menu is
// held at a time: building another makes the numbers of the earlier one refer to the new list.
QVariantList FilmWindowView::shown(std::vector<GateMenuEntry> entries) {
  menu_ = std::make_shared<std::vector<GateMenuEntry>>(GateMenuEntry::numbered(std::move(entries)));
  QVariantList out;
  for (const auto& e : *menu_) out.append(menuValue(e));
  return out;
}

QVariantList FilmWindowView::pictureMenu() {
  if (!film_) return {};
  return shown(PictureContextMenu::entries(*film_, app_ ? &app_->platform() : film_->platform));
}

QVariantList FilmWindowView::sceneMenu(const QString& sceneID) {
  if (!film_) return {};
  // The scene is looked up again by id when the menu opens; one that has left the strip gives an
  // empty list and leaves the kept menu as it was.
  for (const auto& scene : film_->queries().stripScenes())
    if (scene.id == sceneID.toStdString()) return shown(SceneContextMenu::entries(*film_, scene));
  return {};
}

QVariantList FilmWindowView::noteMenu(const QString& noteID) {
  if (!film_) return {};
  auto note = film_->queries().note(noteID.toStdString());
  if (!note) return {};
  return shown(NoteContextMenu::entries(*film_, *note));
}

QVariantList FilmWindowView::filmMenu() {
  if (!film_) return {};
  return shown(FilmMenu::entries(app_, *film_));
}

// Translates the number the director sees into the id that sceneMenu() takes, or an empty text
// when no scene has it.
QString FilmWindowView::stripSceneID(int number) const {
  if (!film_) return {};
  for (const auto& scene : film_->queries().stripScenes())
    if (scene.number == number) return q(scene.id);
  return {};
}

QString FilmWindowView::noteID(int number) const {
  if (!film_) return {};
  for (const auto& n : film_->notes())
    if (n.number == number) return q(n.id);
  return {};
}

// Runs an entry of the last menu built. A negative `childID` means the top-level entry itself;
// otherwise it picks from that entry's submenu, one level deep. Numbers outside the list are
// ignored.
void FilmWindowView::chooseMenu(int id, int childID) {
  auto menu = menu_;  // the action may build another menu
  if (!menu || id < 0 || id >= int(menu->size())) return;
  const GateMenuEntry* e = &(*menu)[std::size_t(id)];
  if (childID >= 0) {
    // A disabled submenu blocks its children too, even those that are enabled themselves.
    if (e->disabled || childID >= int(e->entries.size())) return;
    e = &e->entries[std::size_t(childID)];
  }
  // Headers, separators and submenus have nothing to run, so only a plain item gets through.
  if (e->disabled || e->kind != GateMenuEntry::Kind::item) return;
  e->action();
}

}  // namespace korvessan
