#include "app/commands/ShortcutStore.hpp"

#include "core/json/Json.hpp"

#include <QKeyEvent>
#include <QString>

#include <algorithm>

namespace korvessan {

namespace {

using A = ShortcutAction;
using G = ShortcutGroup;

struct ActionInfo {
  A action;
  std::string_view raw;
  std::string_view label;
  std::optional<G> group;
  std::vector<Room> rooms;
  std::optional<KeyCombo> combo;
  std::optional<std::vector<std::string>> fixed;
};

const std::vector<Room> kAll(allRooms.begin(), allRooms.end());
const std::vector<Room> kCut{Room::cut};
const std::vector<Room> kPlay{Room::cut, Room::finish};

KeyCombo k(std::string key, bool command = false, bool shift = false, bool option = false, bool control = false) {
  return KeyCombo{std::move(key), command, shift, option, control};
}

constexpr bool cmd = true;

const std::vector<ActionInfo>& table() {
  static const std::vector<ActionInfo> t = {
      {A::rooms, "rooms", "Script … Finish", G::everywhere, kAll, {}, std::vector<std::string>{"Ctrl", "1–5"}},
      {A::commandMenu, "commandMenu", "Command menu", G::everywhere, kAll, k("k", cmd), {}},
      {A::shortcutsList, "shortcutsList", "This list", G::everywhere, kAll, k("?"), {}},
      {A::turnOver, "turnOver", "Turn over", G::everywhere, kCut, k("return", cmd), {}},
      {A::lockScene, "lockScene", "Lock current scene", G::everywhere, kAll, k("l", cmd), {}},
      {A::share, "share", "Share", G::everywhere, kAll, k("s", cmd, true), {}},
      {A::settings, "settings", "Settings", G::everywhere, kAll, k(",", cmd), {}},
      {A::playPause, "playPause", "Play or pause", G::playback, kPlay, k("space"), {}},
      {A::shuttle, "shuttle", "Back, stop, forward", G::playback, kPlay, {}, std::vector<std::string>{"J", "K", "L"}},
      {A::frame, "frame", "One frame", G::playback, kPlay, {}, std::vector<std::string>{"←", "→"}},
      {A::second, "second", "One second", G::playback, kPlay, {}, std::vector<std::string>{"Shift", "← →"}},
      {A::scene, "scene", "Previous or next scene", G::playback, kPlay, {}, std::vector<std::string>{"↑", "↓"}},
      {A::rangeInOut,
       "rangeInOut",
       "Start and end a stretch",
       G::playback,
       kPlay,
       {},
       std::vector<std::string>{"I", "O"}},
      // The desktop keeps Super for itself, and its windows go full screen on F11.
      {A::fullScreen, "fullScreen", "Full screen", G::playback, kAll, k("f11"), std::vector<std::string>{"F11"}},
      {A::mark, "mark", "Mark this moment", G::screening, kCut, k("n"), {}},
      {A::startScreening, "startScreening", "Watch through", G::screening, kAll, k("return", cmd, true), {}},
      {A::endScreening, "endScreening", "Back to notes", G::screening, kCut, k("escape"), {}},
      {A::region, "region", "Draw a box", G::screening, kCut, k("r"), {}},
      {A::kinds, "kinds", "Kind: Feeling … Sound", G::screening, kCut, {}, std::vector<std::string>{"Alt", "1–5"}},
      {A::addNote, "addNote", "Add note", G::screening, kCut, k("return"), {}},
      {A::dropDraft, "dropDraft", "Drop draft", G::screening, kCut, k("delete"), {}},
      {A::editCell, "editCell", "Edit a cell", G::script, {Room::script}, k("return"), {}},
      {A::rowNote, "rowNote", "Note on rows or shots", G::script, {Room::script, Room::breakdown}, k("n"), {}},
      {A::moveRow, "moveRow", "Move a row", G::script, {Room::script}, {}, std::vector<std::string>{"Alt", "↑ ↓"}},
      {A::circle, "circle", "Circle take", G::dailies, {Room::dailies}, k("c"), {}},
      {A::openTake, "openTake", "Open take", G::dailies, {Room::dailies}, k("space"), {}},
      {A::nextTake, "nextTake", "Next take", G::dailies, {Room::dailies}, k("right"), {}},
      {A::assemble, "assemble", "Assemble from circles", G::dailies, {Room::dailies}, k("return", cmd), {}},
      {A::playChanges, "playChanges", "Play changes", G::changes, kCut, k("p", cmd, true), {}},
      {A::pickOption, "pickOption", "Use A or B", G::changes, kCut, {}, std::vector<std::string>{"A", "B"}},
      {A::acceptAnswer, "acceptAnswer", "Accept answer", G::changes, kCut, k("y"), {}},
      {A::reply, "reply", "Reply", G::changes, kCut, k("r", cmd), {}},
      {A::revert, "revert", "Revert this change", G::changes, kCut, k("delete", cmd), {}},
      {A::newFilm, "newFilm", "New film", {}, kAll, k("n", cmd), {}},
      {A::openFilm, "openFilm", "Open a film", {}, kAll, k("o", cmd), {}},
      {A::closeFilm, "closeFilm", "Close film", {}, kAll, k("w", cmd), {}},
      {A::bringFootage, "bringFootage", "Bring footage", {}, kAll, k("i", cmd), {}},
      {A::exportFilm, "export", "Export", {}, kAll, k("e", cmd), {}},
      {A::copyTimecode, "copyTimecode", "Copy time", {}, kAll, k("c", cmd, true), {}},
      {A::find, "find", "Find", {}, kAll, k("f", cmd), {}},
      {A::brief, "brief", "Brief", {}, kAll, k("b", cmd), {}},
      {A::editor, "editor", "Editor", {}, kAll, k("e", cmd, true), {}},
      {A::lockPicture, "lockPicture", "Lock picture", {}, kAll, k("l", cmd, true), {}},
      {A::newNote, "newNote", "New note", {}, kAll, k("n", cmd, false, true), {}},
      {A::history, "history", "History", {}, kAll, k("y", cmd), {}},
      // Ctrl+Alt+G: Ctrl+G is the script room's find-next, and Super belongs to the desktop.
      {A::goToTimecode, "goToTimecode", "Go to a time", {}, kAll, k("g", cmd, false, true), {}},
      {A::loop, "loop", "Loop playback", {}, kAll, k("l", false, false, true), {}},
      {A::mute, "mute", "Mute", {}, kAll, k("m", false, false, true), {}},
      {A::films, "films", "Films", {}, kAll, k("0", cmd, true), {}},
      {A::help, "help", "Keyboard shortcuts", {}, kAll, k("/", cmd), {}},
      {A::previousCut, "previousCut", "Compare with previous cut", {}, kAll, k("left", cmd, false, true), {}},
  };
  return t;
}

const ActionInfo& info(A a) {
  return table()[static_cast<size_t>(a)];
}

struct NamedKey {
  std::string_view name;
  std::string_view symbol;
  Qt::Key key;
};
constexpr std::array<NamedKey, 23> kNamedKeys = {{
    {"return", "↩", Qt::Key_Return},   {"space", "Space", Qt::Key_Space}, {"delete", "⌫", Qt::Key_Backspace},
    {"escape", "esc", Qt::Key_Escape}, {"tab", "⇥", Qt::Key_Tab},         {"up", "↑", Qt::Key_Up},
    {"down", "↓", Qt::Key_Down},       {"left", "←", Qt::Key_Left},       {"right", "→", Qt::Key_Right},
    {"home", "Home", Qt::Key_Home},    {"end", "End", Qt::Key_End},       {"f1", "F1", Qt::Key_F1},
    {"f2", "F2", Qt::Key_F2},          {"f3", "F3", Qt::Key_F3},          {"f4", "F4", Qt::Key_F4},
    {"f5", "F5", Qt::Key_F5},          {"f6", "F6", Qt::Key_F6},          {"f7", "F7", Qt::Key_F7},
    {"f8", "F8", Qt::Key_F8},          {"f9", "F9", Qt::Key_F9},          {"f10", "F10", Qt::Key_F10},
    {"f11", "F11", Qt::Key_F11},       {"f12", "F12", Qt::Key_F12},
}};

const NamedKey* named(std::string_view key) {
  for (const auto& n : kNamedKeys)
    if (n.name == key) return &n;
  return nullptr;
}

// A function key stands alone on a menu item: it types nothing.
bool isFunctionKey(std::string_view key) {
  const NamedKey* n = named(key);
  return n && n->key >= Qt::Key_F1 && n->key <= Qt::Key_F12;
}

QString q(std::string_view s) {
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool overlaps(const std::vector<Room>& a, const std::vector<Room>& b) {
  return std::any_of(a.begin(), a.end(), [&](Room r) { return std::find(b.begin(), b.end(), r) != b.end(); });
}

std::optional<KeyCombo> comboFrom(const JSONValue& v) {
  if (!v.is_object()) return std::nullopt;
  auto key = v.find("key");
  if (key == v.end() || !key->is_string()) return std::nullopt;
  KeyCombo c;
  c.key = key->get<std::string>();
  for (auto [name, flag] : {std::pair{"command", &c.command}, std::pair{"shift", &c.shift},
                            std::pair{"option", &c.option}, std::pair{"control", &c.control}}) {
    auto f = v.find(name);
    if (f == v.end() || !f->is_boolean()) return std::nullopt;
    *flag = f->get<bool>();
  }
  return c;
}

}  // namespace

// --- The combination -----------------------------------------------------------------------------

std::string KeyCombo::symbol(std::string_view key) {
  if (auto* n = named(key)) return std::string(n->symbol);
  return q(key).toUpper().toStdString();
}

std::vector<std::string> KeyCombo::caps() const {
  std::vector<std::string> out;
  if (command) out.emplace_back("Ctrl");
  if (option) out.emplace_back("Alt");
  if (shift) out.emplace_back("Shift");
  if (control) out.emplace_back("Super");
  out.push_back(symbol(key));
  return out;
}

int KeyCombo::keyEquivalent() const {
  if (auto* n = named(key)) return n->key;
  // One character: a composed letter may arrive decomposed from stored data.
  const QList<uint> points = q(key).normalized(QString::NormalizationForm_C).toUcs4();
  if (points.size() != 1) return 0;
  const uint upper = QChar::toUpper(points.front());
  if (upper < 0x20 || (upper >= 0x7f && upper < 0xa0)) return 0;
  return int(upper);
}

std::optional<KeyCombo> KeyCombo::fromEvent(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers();
  KeyCombo c;
  c.command = mods.testFlag(Qt::ControlModifier);
  c.option = mods.testFlag(Qt::AltModifier);
  c.control = mods.testFlag(Qt::MetaModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      c.key = "return";
      break;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
      c.key = "delete";
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      c.key = "tab";
      break;
    case Qt::Key_Space:
      c.key = "space";
      break;
    case Qt::Key_Escape:
      c.key = "escape";
      break;
    case Qt::Key_Up:
      c.key = "up";
      break;
    case Qt::Key_Down:
      c.key = "down";
      break;
    case Qt::Key_Left:
      c.key = "left";
      break;
    case Qt::Key_Right:
      c.key = "right";
      break;
    case Qt::Key_Home:
      c.key = "home";
      break;
    case Qt::Key_End:
      c.key = "end";
      break;
    default: {
      // Qt names printable keys by their character; keys above the Unicode
      // range (function keys, bare modifiers) have none.
      const int code = event.key();
      if (code <= 0 || code > 0x10ffff) return std::nullopt;
      const QString text = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1).toLower();
      const QChar first = text.front();
      if (first.isSpace() || first.category() == QChar::Other_Control) return std::nullopt;
      c.key = text.toStdString();
      c.shift = shift && (first.isLetter() || first.isNumber());
      return c;
    }
  }
  c.shift = shift;
  return c;
}

// --- The actions ---------------------------------------------------------------------------------

namespace Shortcut {

std::string_view rawValue(ShortcutAction action) {
  return info(action).raw;
}

std::optional<ShortcutAction> fromRaw(std::string_view raw) {
  for (const auto& i : table())
    if (i.raw == raw) return i.action;
  return std::nullopt;
}

const std::array<ShortcutAction, shortcutActionCount>& all() {
  static const auto list = [] {
    std::array<ShortcutAction, shortcutActionCount> out{};
    for (int i = 0; i < shortcutActionCount; ++i) out[size_t(i)] = ShortcutAction(i);
    return out;
  }();
  return list;
}

const std::vector<ShortcutAction>& overlayActions() {
  static const auto list = [] {
    std::vector<ShortcutAction> out;
    for (const auto& i : table())
      if (i.group) out.push_back(i.action);
    return out;
  }();
  return list;
}

std::string_view label(ShortcutAction action) {
  return info(action).label;
}
std::optional<ShortcutGroup> group(ShortcutAction action) {
  return info(action).group;
}

std::string_view rawValue(ShortcutGroup group) {
  static constexpr std::array<std::string_view, 6> names = {"everywhere", "playback", "screening",
                                                            "script",     "dailies",  "changes"};
  return names[size_t(group)];
}

const std::vector<Room>& rooms(ShortcutAction action) {
  return info(action).rooms;
}
std::optional<KeyCombo> defaultCombo(ShortcutAction action) {
  return info(action).combo;
}
std::optional<std::vector<std::string>> fixedCaps(ShortcutAction action) {
  return info(action).fixed;
}

bool isCustomizable(ShortcutAction action) {
  switch (action) {
    case A::settings:
    case A::fullScreen:
    case A::endScreening:
    case A::addNote:
    case A::help:
      return false;
    default:
      return info(action).combo.has_value();
  }
}

std::string keyText(const std::vector<std::string>& caps) {
  std::string out;
  for (const auto& c : caps) {
    if (!out.empty()) out += "+";
    out += c;
  }
  return out;
}

}  // namespace Shortcut

// --- The store -----------------------------------------------------------------------------------

ShortcutStore& ShortcutStore::shared() {
  static ShortcutStore* store = new ShortcutStore(SharedSettings::standardDefaults());
  return *store;
}

ShortcutStore::ShortcutStore(std::shared_ptr<SettingsStore> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
  if (!defaults_) return;
  auto bytes = defaults_->data(preferenceKey);
  if (!bytes) return;
  if (auto table = decode(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())))
    overrides_ = std::move(*table);
}

std::optional<ShortcutStore::Overrides> ShortcutStore::decode(std::string_view text) {
  JSONValue doc;
  try {
    doc = json::parse(text);
  } catch (...) {
    return std::nullopt;
  }
  if (!doc.is_object()) return std::nullopt;
  Overrides out;
  for (const auto& [name, entry] : doc.items()) {
    if (!entry.is_object()) return std::nullopt;
    auto c = entry.find("combo");
    if (c == entry.end() || c->is_null()) {
      out[name] = std::nullopt;
      continue;
    }
    auto combo = comboFrom(*c);
    if (!combo) return std::nullopt;
    out[name] = std::move(*combo);
  }
  return out;
}

std::string ShortcutStore::encode(const Overrides& table) {
  JSONValue doc = JSONValue::object();
  for (const auto& [name, combo] : table) {
    JSONValue entry = JSONValue::object();
    if (combo) {
      entry["combo"] = JSONValue{{"key", combo->key},
                                 {"command", combo->command},
                                 {"shift", combo->shift},
                                 {"option", combo->option},
                                 {"control", combo->control}};
    }
    doc[name] = std::move(entry);
  }
  return json::dump(doc);
}

void ShortcutStore::setOverrides(Overrides table) {
  if (table == overrides_) return;
  overrides_ = std::move(table);
  Q_EMIT changed();
}

std::optional<KeyCombo> ShortcutStore::combo(ShortcutAction action) const {
  auto it = overrides_.find(std::string(Shortcut::rawValue(action)));
  if (it != overrides_.end()) return it->second;
  return Shortcut::defaultCombo(action);
}

std::vector<std::string> ShortcutStore::caps(ShortcutAction action) const {
  if (auto fixed = Shortcut::fixedCaps(action)) return *fixed;
  if (auto c = combo(action)) return c->caps();
  return {};
}

std::optional<std::string> ShortcutStore::keyText(ShortcutAction action) const {
  auto c = caps(action);
  if (c.empty()) return std::nullopt;
  return Shortcut::keyText(c);
}

QKeySequence ShortcutStore::menuShortcut(ShortcutAction action) const {
  auto c = combo(action);
  if (!c || !(c->command || c->option || c->control || isFunctionKey(c->key))) return {};
  const int key = c->keyEquivalent();
  if (key == 0) return {};
  Qt::KeyboardModifiers mods;
  if (c->command) mods |= Qt::ControlModifier;
  if (c->shift) mods |= Qt::ShiftModifier;
  if (c->option) mods |= Qt::AltModifier;
  if (c->control) mods |= Qt::MetaModifier;
  return QKeySequence(QKeyCombination(mods, Qt::Key(key)));
}

std::optional<std::string> ShortcutStore::menuShortcutText(ShortcutAction action) const {
  const QKeySequence s = menuShortcut(action);
  if (s.isEmpty()) return std::nullopt;
  return s.toString(QKeySequence::PortableText).toStdString();
}

bool ShortcutStore::isEdited(ShortcutAction action) const {
  if (!overrides_.contains(std::string(Shortcut::rawValue(action)))) return false;
  return combo(action) != Shortcut::defaultCombo(action);
}

void ShortcutStore::set(std::optional<KeyCombo> value, ShortcutAction action) {
  Overrides next = overrides_;
  const std::string name(Shortcut::rawValue(action));
  if (value == Shortcut::defaultCombo(action))
    next.erase(name);
  else
    next[name] = std::move(value);
  setOverrides(std::move(next));
  save();
}

void ShortcutStore::replace(const KeyCombo& value, ShortcutAction action, ShortcutAction taking) {
  Overrides next = overrides_;
  next[std::string(Shortcut::rawValue(taking))] = std::nullopt;
  overrides_ = std::move(next);  // told with the receiver's change, saved by it
  const std::string name(Shortcut::rawValue(action));
  if (value == Shortcut::defaultCombo(action))
    overrides_.erase(name);
  else
    overrides_[name] = value;
  Q_EMIT changed();
  save();
}

std::optional<ShortcutAction> ShortcutStore::walk(ShortcutAction action, const KeyCombo& value, bool sameRooms) const {
  const auto& mine = Shortcut::rooms(action);
  for (ShortcutAction other : Shortcut::all()) {
    if (other == action || Shortcut::fixedCaps(other)) continue;
    auto c = combo(other);
    if (!c || *c != value) continue;
    if (overlaps(Shortcut::rooms(other), mine) == sameRooms) return other;
  }
  return std::nullopt;
}

std::optional<ShortcutAction> ShortcutStore::conflict(ShortcutAction action, const KeyCombo& value) const {
  return walk(action, value, true);
}

std::optional<ShortcutAction> ShortcutStore::sharedAcrossRooms(ShortcutAction action) const {
  auto c = combo(action);
  if (!c) return std::nullopt;
  return walk(action, *c, false);
}

void ShortcutStore::save() {
  if (!defaults_) return;
  try {
    if (overrides_.empty()) {
      defaults_->remove(preferenceKey);
      return;
    }
    const std::string text = encode(overrides_);
    defaults_->set(preferenceKey, SettingsStore::Data(text.begin(), text.end()));
  } catch (...) {
    // An unwritable preferences file keeps the table in memory; the next save tries again.
  }
}

}  // namespace korvessan
