/*
 * Keeps the draft of one style, takes edits from the page or the sheet, and decides when they
 * reach the disk. A change to the name, summary or rules goes through edited(), which compares the
 * draft's written form with `last_`, the form last saved, and starts the wait. The timer brings
 * control back to poll(), which hands a due change to write() and save(). New drafts skip that
 * path and are saved by make() or makeInSheet(). leave() and trash() set `left_`, after which an
 * edit no longer starts a save.
 */
#include "app/rooms/styles/StylePage.hpp"

#include "app/kit/FileReveal.hpp"
#include "app/rooms/styles/StylePartsView.hpp"
#include "core/KorvessanError.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/styles/StyleLibrary.hpp"
#include "core/support/Trash.hpp"

#include <QUrl>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace korvessan {

// A key that differs from the running one moves the deadline. Key A at 0 ms is due at 600; A again
// at 300 leaves it there, while B at 300 moves it to 900. cancel() drops the deadline but not the
// key, so the same key can start a new wait later.
void StyleAutosave::changed(const StyleDraft::Written& key, Clock::time_point now) {
  if (key_ && *key_ == key && deadline_) return;
  key_ = key;
  deadline_ = now + wait;
}

namespace {

// Empty text counts as blank too, since all_of holds for an empty range.
bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

StylePageModel::StylePageModel(QObject* parent)
    : StylePageModel(StyleDraft::makeNew(), LibraryFolders::stylesFolder(), false, parent) {}

// `last_` reads the member, not the moved-from parameter, so `draft_` must stay declared before
// it. A freshly opened draft thus counts as already saved.
StylePageModel::StylePageModel(StyleDraft draft, fs::path folder, bool preview, QObject* parent)
    : QObject(parent),
      draft_(std::move(draft)),
      folder_(std::move(folder)),
      preview_(preview),
      last_(draft_.written()) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &StylePageModel::poll);
}

StylePageModel::~StylePageModel() = default;

QString StylePageModel::title() const {
  if (isHouse()) return QString::fromUtf8(StyleLibrary::houseName.data(), StyleLibrary::houseName.size());
  if (isNew() && draft_.name.empty()) return QStringLiteral("New style");
  // A saved style whose name field has been emptied falls back to the name it holds in `style`.
  if (!draft_.name.empty()) return QString::fromStdString(draft_.name);
  return QString::fromStdString(draft_.style ? draft_.style->name : "");
}

QString StylePageModel::subtitle() const {
  return isHouse() ? QString() : QString::fromStdString(draft_.summary);
}

void StylePageModel::setPreview(bool preview) {
  if (preview_ == preview) return;
  preview_ = preview;
  Q_EMIT changed();
}

void StylePageModel::setName(const QString& name) {
  if (name.toStdString() == draft_.name) return;
  draft_.name = name.toStdString();
  edited(false);
}

void StylePageModel::setSummary(const QString& summary) {
  if (summary.toStdString() == draft_.summary) return;
  draft_.summary = summary.toStdString();
  edited(false);
}

QVariantList StylePageModel::groups() const {
  QVariantList out;
  for (const auto& [area, label] : StyleRule::areas()) {
    QVariantList rules;
    for (const StyleRule& rule : draft_.rules) {
      if (rule.area != area) continue;
      // `first` is read before the rule is pushed, so it is true for the opening rule of each
      // area.
      rules.push_back(QVariantMap{{"id", QString::fromStdString(rule.id)},
                                  {"area", QString::fromStdString(rule.area)},
                                  {"text", QString::fromStdString(rule.text)},
                                  {"kept", rule.kept.has_value()},
                                  {"keptFilm", QString::fromStdString(rule.kept ? rule.kept->film : "")},
                                  {"keptNote", QString::fromStdString(rule.kept ? rule.kept->note.value_or("") : "")},
                                  {"first", rules.isEmpty()}});
    }
    if (rules.isEmpty()) continue;
    out.push_back(QVariantMap{
        {"area", QString::fromStdString(area)}, {"label", QString::fromStdString(label)}, {"rules", rules}});
  }
  return out;
}

QVariantList StylePageModel::areas() const {
  QVariantList out;
  for (const auto& [id, label] : StyleRule::areas())
    out.push_back(QVariantMap{{"value", QString::fromStdString(id)}, {"title", QString::fromStdString(label)}});
  return out;
}

QString StylePageModel::addTitle() const {
  return draft_.rules.empty() ? QStringLiteral("Your first rule") : QStringLiteral("Another rule");
}

// Doesn't go through edited(): a half-typed rule starts no save, and joins the rules in
// addPending(), make(), makeInSheet() or leave().
void StylePageModel::setPending(const QString& text) {
  if (text.toStdString() == draft_.pending) return;
  draft_.pending = text.toStdString();
  Q_EMIT changed();
}

void StylePageModel::setPendingArea(const QString& area) {
  if (area.toStdString() == draft_.pendingArea) return;
  draft_.pendingArea = area.toStdString();
  Q_EMIT changed();
}

bool StylePageModel::canAdd() const {
  return !blank(draft_.pending);
}

bool StylePageModel::canMake() const {
  return !blank(draft_.name);
}

QString StylePageModel::trashQuestion() const {
  return QStringLiteral("Move “") + name() + QStringLiteral("” to the Trash?");
}

QVariantMap StylePageModel::parts() const {
  if (!showsParts()) return {};
  return StylePartsView::of(*draft_.style);
}

void StylePageModel::setRuleText(const QString& id, const QString& text) {
  const std::string key = id.toStdString();
  for (StyleRule& rule : draft_.rules)
    if (rule.id == key) {
      if (rule.text == text.toStdString()) return;
      rule.text = text.toStdString();
      // Passing false leaves groupsChanged out, so views of `groups` aren't told to read the list
      // again at each keystroke.
      edited(false);
      return;
    }
}

void StylePageModel::removeRule(const QString& id) {
  const std::string key = id.toStdString();
  const auto before = draft_.rules.size();
  std::erase_if(draft_.rules, [&](const StyleRule& r) { return r.id == key; });
  if (draft_.rules.size() != before) edited(true);
}

void StylePageModel::addPending() {
  // The draft decides whether the pending text becomes a rule; the list's size tells whether it
  // did, and an unchanged list signals nothing.
  const auto before = draft_.rules.size();
  draft_.addPending();
  if (draft_.rules.size() != before) edited(true);
}

void StylePageModel::edited(bool structure) {
  Q_EMIT changed();
  if (structure) Q_EMIT groupsChanged();
  if (isNew() || left_) return;
  const StyleDraft::Written key = draft_.written();
  // An edit undone within the wait needs no save: "A" to "AB" and back to "A" stops the timer and
  // writes nothing.
  if (key == last_) {
    autosave_.cancel();
    timer_.stop();
    return;
  }
  autosave_.changed(key, clock_());
  // The new deadline is still ahead, so this call normally just arms the timer.
  poll();
}

void StylePageModel::poll() {
  const auto now = clock_();
  if (!autosave_.due(now)) {
    if (auto deadline = autosave_.deadline()) {
      // Rounded up, so 599.2 ms left gives 600 and the timer isn't set short of the deadline.
      // Should it still fire early, poll() arms it again for the rest.
      timer_.start(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now));
    }
    return;
  }
  // Cleared before writing, so a failed save isn't tried again by the timer.
  autosave_.cancel();
  timer_.stop();
  if (!isNew() && draft_.written() != last_) write();
}

// Turns exceptions into `error_` and false; `saved` is meaningful only on true. Success leaves an
// older error in place for the caller to clear.
bool StylePageModel::save(Style& saved) {
  try {
    saved = draft_.save(folder_);
    return true;
  } catch (const KorvessanError& e) {
    error_ = e.message();
  } catch (const std::exception& e) {
    error_ = e.what();
  }
  Q_EMIT changed();
  return false;
}

void StylePageModel::write() {
  if (preview_) {
    // Preview counts the edit as saved without touching the folder, so it isn't offered for saving
    // again.
    last_ = draft_.written();
    return;
  }
  Style saved;
  if (!save(saved)) return;  // `last_` stays: the next edit or leaving tries again
  last_ = draft_.written();
  error_.reset();
  Q_EMIT changed();
  Q_EMIT wrote();
}

bool StylePageModel::make() {
  if (preview_) return false;
  const auto before = draft_.rules.size();
  // A rule still in the adding row goes into the save. It stays in the list even if the save then
  // fails.
  draft_.addPending();
  if (draft_.rules.size() != before) Q_EMIT groupsChanged();
  Style saved;
  if (!save(saved)) return false;
  draft_ = StyleDraft::of(saved);
  // Must follow the replacement of the draft, or the next edit would be compared with the form
  // from before the save.
  last_ = draft_.written();
  error_.reset();
  Q_EMIT changed();
  Q_EMIT groupsChanged();
  Q_EMIT partsChanged();
  Q_EMIT wrote();
  return true;
}

// Unlike make(), keeps the draft as it is and hands the result on through `made`.
bool StylePageModel::makeInSheet() {
  const auto before = draft_.rules.size();
  draft_.addPending();
  if (draft_.rules.size() != before) Q_EMIT groupsChanged();
  Style saved;
  if (!save(saved)) return false;
  error_.reset();
  Q_EMIT changed();
  Q_EMIT made(QString::fromStdString(saved.id));
  return true;
}

void StylePageModel::leave() {
  if (left_) return;
  // Set first, so a second call does nothing.
  left_ = true;
  timer_.stop();
  autosave_.cancel();
  if (isNew()) return;
  const auto before = draft_.rules.size();
  draft_.addPending();
  if (draft_.rules.size() != before) Q_EMIT groupsChanged();
  // Doesn't sit out the wait: an edit made 200 ms before leaving is written now.
  if (draft_.written() != last_) write();
}

void StylePageModel::showInFiles() {
  if (preview_ || !draft_.style) return;
  revealInFileManager(
      {QUrl::fromLocalFile(QString::fromStdString(draft_.style->url.string())).toString().toStdString()});
}

bool StylePageModel::trash() {
  if (isNew() || preview_) return false;
  const fs::path folder = draft_.style->url;
  std::string why;
  if (!Trash::move(folder, why)) {
    // A failed move leaves `left_` and the autosave alone, so the page goes on working.
    error_ = "Couldn’t move it to the Trash: " + why + ".";
    Q_EMIT changed();
    return false;
  }
  // Leaving the page now writes nothing back.
  last_ = draft_.written();
  draft_.pending.clear();
  left_ = true;
  timer_.stop();
  autosave_.cancel();
  error_.reset();
  Q_EMIT changed();
  // The styles pane reloads on this signal, which takes the trashed style off its list.
  Q_EMIT wrote();
  return true;
}

}  // namespace korvessan
