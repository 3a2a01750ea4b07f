/*
 * Runs the command palette: it turns the film's commands into grouped rows for the view, tracks
 * query, filter and highlight, and runs the chosen command. A change to any input goes through
 * rebuild(), which fills `groups_` and the same rows in one list, `flat_`; row indexes count in
 * `flat_`. The full command list is cached in `items_` and dropped when the film, the app or the
 * shortcuts change, while typing only regroups it. open() must come before keys are handled, since
 * it resets the state and installs the key filter that close() takes away.
 */
#include "app/commands/CommandPalette.hpp"

#include "app/commands/CommandMatcher.hpp"
#include "app/commands/ShortcutStore.hpp"
#include "app/models/AppModel.hpp"
#include "app/models/AppPreferences.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmQueries.hpp"
#include "app/models/PlatformServices.hpp"
#include "app/models/SettingsLink.hpp"
#include "app/shell/FilmActions.hpp"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <map>

namespace korvessan {

// One filter waiting for the next opening. It has to be set before open(), which takes it and
// clears it, so a later opening starts unfiltered.
std::optional<CommandSection>& CommandMenuLaunch::pendingFilter() {
  static std::optional<CommandSection> pending;
  return pending;
}

namespace {

// Keyed by a serial number of the model, not its address, which a later
// model could take over.
std::map<const FilmModel*, std::pair<QPointer<const FilmModel>, std::string>>& presetQueries() {
  static std::map<const FilmModel*, std::pair<QPointer<const FilmModel>, std::string>> table;
  return table;
}

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

bool isPaletteKey(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return true;
    default:
      return false;
  }
}

// The characters of a text (grapheme clusters as the matcher counts them are
// approximated by code points joined with following combining marks).
std::vector<std::string> characters(const std::string& text) {
  std::vector<std::string> out;
  const QString s = q(text);
  for (int i = 0; i < s.size();) {
    // One unit, or two for a surrogate pair, then the marks and joiners that follow: "e" with a
    // combining acute is one entry, not two.
    int end = i + (s.at(i).isHighSurrogate() && i + 1 < s.size() ? 2 : 1);
    while (end < s.size() && (s.at(end).isMark() || s.at(end).unicode() == 0x200D)) ++end;
    out.push_back(s.mid(i, end - i).toStdString());
    i = end;
  }
  return out;
}

}  // namespace

// A second call for the same film replaces the text. Reading does not use it up, so each opening
// over this film starts with it again.
void CommandPreview::setQuery(const FilmModel& film, std::string query) {
  presetQueries()[&film] = {QPointer<const FilmModel>(&film), std::move(query)};
}

std::optional<std::string> CommandPreview::query(const FilmModel& film) {
  auto& table = presetQueries();
  auto it = table.find(&film);
  if (it == table.end()) return std::nullopt;
  // An entry of a destroyed model whose address came back is no preset of this one.
  if (it->second.first.isNull()) {
    table.erase(it);
    return std::nullopt;
  }
  return it->second.second;
}

CommandPalette::CommandPalette(QObject* parent) : QObject(parent) {
  connect(&ShortcutStore::shared(), &ShortcutStore::changed, this, [this] {
    // Items hold their key caps as plain strings, so a changed shortcut shows only in a newly
    // built list.
    items_.reset();
    rebuild();
  });
}

CommandPalette::~CommandPalette() {
  removeKeys();
}

QObject* CommandPalette::filmObject() const {
  return film_.data();
}

void CommandPalette::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // Without this the former film would still trigger rebuilds here. An object that is not a
  // FilmModel casts to null and leaves the palette without a film.
  QObject::disconnect(link_);
  film_ = film;
  items_.reset();
  if (film)
    link_ = connect(film, &FilmModel::derivedChanged, this, [this] {
      items_.reset();
      rebuild();
    });
  Q_EMIT filmChanged();
  rebuild();
}

QObject* CommandPalette::appObject() const {
  return app_.data();
}

void CommandPalette::setAppObject(QObject* object) {
  auto* app = qobject_cast<AppModel*>(object);
  if (app_ == app) return;
  app_ = app;
  // The catalog was built with the former app pointer, so its items can't be kept.
  items_.reset();
  Q_EMIT filmChanged();
  rebuild();
}

void CommandPalette::setWindow(QWindow* window) {
  if (window_ == window) return;
  window_ = window;
  Q_EMIT filmChanged();
}

// Needs a film: `film_` is dereferenced, and rebuild() checks it first. The callbacks hold a
// guarded pointer because a command runs after the palette has closed, when the palette itself may
// be gone; they then do nothing.
CommandCatalog CommandPalette::catalog() {
  QPointer<CommandPalette> self(this);
  return CommandCatalog(
      *film_, app_.data(),
      [self](const std::string& tab, const std::optional<std::string>& row) {
        if (self) self->openSettings(tab, row);
      },
      [self](const std::string& title, const std::string& text) {
        if (!self) return;
        self->help_ = std::pair(title, text);
        Q_EMIT self->changed();
      });
}

void CommandPalette::rebuild() {
  if (!film_) {
    groups_.clear();
    flat_.clear();
    Q_EMIT changed();
    return;
  }
  // The film changes under an open palette (footage looked at, a note come
  // in): the highlight stays on its command, so Return runs what it shows.
  std::optional<std::string> chosen;
  // Read before `flat_` is replaced below. With nothing highlighted, `selected_` is left as it is,
  // so open(), setQuery() and setFilter() choose a row themselves after the rebuild.
  if (selected_ >= 0 && size_t(selected_) < flat_.size()) chosen = flat_[size_t(selected_)].identity();
  const std::string recent = AppPreferences::text(recentKey).value_or("");
  if (!items_) items_ = catalog().items();
  groups_ = CommandResults::groups(*film_, *items_, query_, filter_, recent);
  flat_ = CommandResults::flat(groups_);
  if (chosen) {
    auto same = std::find_if(flat_.begin(), flat_.end(), [&](const CommandRow& r) { return r.identity() == *chosen; });
    // The row may have moved, so its index is looked up again: a command at 2 with one new row
    // above it becomes 3. If it has gone, the first runnable row takes over.
    selected_ = same != flat_.end() ? int(same - flat_.begin()) : CommandResults::firstRunnable(flat_);
  }
  Q_EMIT changed();
}

void CommandPalette::setQuery(const QString& text) {
  const std::string next = text.toStdString();
  if (next == query_) return;
  query_ = next;
  help_.reset();
  rebuild();
  // Replaces the highlight that rebuild() carried over: after typing, Return should run the best
  // runnable row, not the one chosen for the former text.
  selected_ = CommandResults::firstRunnable(flat_);
  Q_EMIT changed();
}

void CommandPalette::setSelected(int index) {
  if (index == selected_) return;
  selected_ = index;
  Q_EMIT changed();
}

void CommandPalette::setFilter(std::optional<CommandSection> filter) {
  if (filter == filter_) return;
  filter_ = filter;
  rebuild();
  selected_ = CommandResults::firstRunnable(flat_);
  Q_EMIT changed();
}

QString CommandPalette::context() const {
  // An active filter names itself here in place of the room and cut.
  if (filter_) return q(std::string(sectionTitle(*filter_)));
  if (!film_) return {};
  std::string room(rawValue(film_->room()));
  // Plain ASCII arithmetic, 'c' to 'C'; it relies on the room's raw value starting with a
  // lower-case ASCII letter.
  if (!room.empty()) room[0] = char(room[0] - 'a' + 'A');
  const auto cut = film_->queries().watchedCut();
  return q(room + " · " + (cut ? cut->name : std::string("No cut yet")));
}

QString CommandPalette::trimmedQuery() const {
  return q(CommandMatcher::trimmed(query_));
}
QString CommandPalette::helpTitle() const {
  return help_ ? q(help_->first) : QString();
}
QString CommandPalette::helpBody() const {
  return help_ ? q(help_->second) : QString();
}
QString CommandPalette::tabHint() const {
  return filter_ ? "Next section" : "Narrow to section";
}

QString CommandPalette::escHint() const {
  if (help_) return "Back";
  if (!query_.empty()) return "Clear";
  return "Close";
}

QVariantList CommandPalette::groups() const {
  QVariantList out;
  std::map<std::string, int> firstIndex;
  // emplace ignores an identity it already holds, so a repeated one keeps its first index.
  for (size_t i = 0; i < flat_.size(); ++i) firstIndex.emplace(flat_[i].identity(), int(i));
  for (const auto& g : groups_) {
    QVariantList rows;
    for (const auto& row : g.rows) {
      const CommandItem& item = row.item;
      const auto chars = characters(item.text());
      // Hits count characters of the joined text, so the title's length marks where the sub
      // begins. For title "Lock", sub "2" and hits 0 and 1, the runs are "Lo" as hit, "ck" plain
      // and " 2" as sub; the joining space belongs to the sub.
      const size_t titleLength = characters(item.title).size();
      // Neighbouring characters of one style make one run.
      QVariantList runs;
      std::string text;
      int style = -1;
      auto flush = [&] {
        if (text.empty()) return;
        runs.append(QVariantMap{{"text", q(text)}, {"hit", style == 2}, {"sub", style == 1}});
        text.clear();
      };
      for (size_t c = 0; c < chars.size(); ++c) {
        const bool hit = std::find(row.hits.begin(), row.hits.end(), int(c)) != row.hits.end();
        // A hit wins over the sub style, so a matched character in the sub is marked as a hit
        // only.
        const int s = hit ? 2 : (c >= titleLength ? 1 : 0);
        if (s != style) {
          flush();
          style = s;
        }
        text += chars[c];
      }
      flush();
      QStringList keys;
      if (item.trailing.kind == CommandItem::Trailing::Kind::keys)
        for (const auto& k : item.trailing.keys) keys << q(k);
      const std::string section(sectionTitle(item.section));
      rows.append(QVariantMap{
          {"index", firstIndex[row.identity()]},
          {"id", q(item.id)},
          {"icon", q(item.icon)},
          {"title", q(item.title)},
          {"sub", item.sub ? q(*item.sub) : QString()},
          {"number", item.number ? q(*item.number) : QString()},
          {"runs", runs},
          {"disabled", item.disabledReason.has_value()},
          {"reason", item.disabledReason ? q(*item.disabledReason) : QString()},
          {"keys", keys},
          {"caption",
           item.trailing.kind == CommandItem::Trailing::Kind::caption ? q(item.trailing.caption) : QString()},
          {"spoken", q(section + ": " + item.text())},
      });
    }
    out.append(QVariantMap{{"title", q(std::string(sectionTitle(g.section)))}, {"rows", rows}});
  }
  return out;
}

void CommandPalette::open() {
  items_.reset();
  query_.clear();
  help_.reset();
  filter_.reset();
  // Preset and pending filter go in after the resets, which would wipe them, and before rebuild(),
  // which uses both.
  if (film_)
    if (auto preset = CommandPreview::query(*film_)) query_ = *preset;
  if (auto& pending = CommandMenuLaunch::pendingFilter(); pending) {
    filter_ = pending;
    pending.reset();
  }
  rebuild();
  selected_ = CommandResults::firstRunnable(flat_);
  Q_EMIT changed();
  // A preview film gets no key filter, as that would sit on the whole application.
  if (film_ && !film_->isPreview()) installKeys();
}

void CommandPalette::close() {
  removeKeys();
  if (film_) film_->layers().setShowCommandMenu(false);
}

void CommandPalette::installKeys() {
  // Removing first keeps one filter and a true flag when open() is called twice.
  removeKeys();
  if (!QCoreApplication::instance()) return;
  QCoreApplication::instance()->installEventFilter(this);
  filterInstalled_ = true;
}

void CommandPalette::removeKeys() {
  if (!filterInstalled_) return;
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  filterInstalled_ = false;
}

bool CommandPalette::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (!isPaletteKey(key->key()) || key->modifiers().testFlag(Qt::AltModifier)) return false;
  // Only the main window's keys: the window itself, or an item inside it.
  QWindow* target = qobject_cast<QWindow*>(watched);
  if (!target)
    if (auto* item = qobject_cast<QQuickItem*>(watched)) target = item->window();
  // The application filter sees the events of every object, so keys for other windows, or before a
  // window is set, must pass untouched.
  if (!target || !window_ || target != window_.data()) return false;
  if (type == QEvent::ShortcutOverride) {
    // The key stays ours: no shortcut of the window runs on it.
    event->accept();
    return true;
  }
  // True stops the event here, so the text field never gets these keys; all others go on to it.
  return handleKey(key->key(), int(key->modifiers()));
}

bool CommandPalette::handleKey(int key, int modifiers) {
  const auto mods = Qt::KeyboardModifiers(modifiers);
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const std::string trimmed = CommandMatcher::trimmed(query_);
      // Nothing matched, so the typed text becomes a note. A query of spaces alone does not count
      // as text.
      if (flat_.empty() && !trimmed.empty()) {
        askEditor();
        return true;
      }
      if (selected_ >= 0 && size_t(selected_) < flat_.size())
        run(flat_[size_t(selected_)].item, mods.testFlag(Qt::ControlModifier));
      return true;
    }
    case Qt::Key_Down:
      // Stops at the last row without wrapping: with three rows, 2 stays 2.
      setSelected(flat_.empty() ? 0 : std::min(selected_ + 1, int(flat_.size()) - 1));
      return true;
    case Qt::Key_Up:
      setSelected(std::max(selected_ - 1, 0));
      return true;
    case Qt::Key_Escape:
      // Each press undoes one layer, in this order: help text, query, filter, and last the palette
      // itself.
      if (help_) {
        help_.reset();
        Q_EMIT changed();
      } else if (!query_.empty()) {
        setQuery({});
      } else if (filter_) {
        setFilter(std::nullopt);
      } else {
        close();
      }
      return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      nextFilter();
      return true;
    default:
      return false;
  }
}

void CommandPalette::nextFilter() {
  std::vector<CommandSection> present;
  for (const auto& g : groups_)
    if (g.section != CommandSection::recent && g.section != CommandSection::suggested) present.push_back(g.section);
  std::vector<CommandSection> candidates;
  for (int raw = int(CommandSection::actions); raw < commandSectionCount; ++raw) {
    const auto s = CommandSection(raw);
    // With a query, only sections that have rows take part. The current filter stays in even
    // without rows, so the step after it can be found.
    if (query_.empty() || s == filter_ || std::find(present.begin(), present.end(), s) != present.end())
      candidates.push_back(s);
  }
  std::optional<CommandSection> next;
  auto at = filter_ ? std::find(candidates.begin(), candidates.end(), *filter_) : candidates.end();
  if (filter_ && at != candidates.end()) {
    // Past the last candidate `next` stays empty, which lifts the filter. With no query the cycle
    // runs from actions through help, then to no filter, then to actions again.
    if (at + 1 != candidates.end()) next = *(at + 1);
  } else if (!candidates.empty()) {
    next = candidates.front();
  }
  setFilter(next);
}

void CommandPalette::runRow(int index, bool keepOpen) {
  // The index comes from outside and may be older than the present rows.
  if (index < 0 || size_t(index) >= flat_.size()) return;
  setSelected(index);
  run(flat_[size_t(index)].item, keepOpen);
}

void CommandPalette::askEditor() {
  const std::string text = CommandMatcher::trimmed(query_);
  if (!film_) return;
  QPointer<FilmModel> film = film_;
  close();
  FilmActions(*film, film->platform).startNote(text);
}

void CommandPalette::run(const CommandItem& item, bool keepOpen) {
  // Returns before the recent list is touched, so a disabled command never enters it.
  if (item.disabledReason) {
    if (film_ && film_->platform) film_->platform->beep();
    return;
  }
  const bool isHelp = item.id.rfind("help.", 0) == 0;
  std::vector<std::string> recent;
  if (!isHelp && item.id != "action.noteToSelf") recent.push_back(item.id);
  // The newest id goes first and its older entry is dropped. With a, b, c, d, e stored, running c
  // gives c, a, b, d, e, and running f gives f, a, b, c, d.
  for (const auto& id : CommandResults::recentIDs(AppPreferences::text(recentKey).value_or("")))
    if (id != item.id && id.rfind("help.", 0) != 0) recent.push_back(id);
  if (recent.size() > 5) recent.resize(5);
  std::string joined;
  for (const auto& id : recent) joined += (joined.empty() ? "" : "\n") + id;
  AppPreferences::set(recentKey, joined);

  if (item.section == CommandSection::help || (keepOpen && item.keepsOpen)) {
    item.run();
    // The command may have changed what the items show, so the open palette builds them anew.
    items_.reset();
    rebuild();
    return;
  }
  close();
  // After the closing update, so the command sees the palette gone.
  auto action = item.run;
  // Tied to the application, not to the palette, so the command still runs if closing destroys the
  // palette.
  QTimer::singleShot(0, QCoreApplication::instance(), [action] { action(); });
}

void CommandPalette::openSettings(const std::string& tab, const std::optional<std::string>& flash) {
  AppPreferences::set("settingsTab", tab);
  if (flash) AppPreferences::set("settingsFlash", *flash);
  // Without a film the choice is only stored, and nothing opens.
  if (film_) SettingsLink::open(*film_, tab, flash);
}

}  // namespace korvessan
