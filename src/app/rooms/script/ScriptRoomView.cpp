/*
 * Keeps the script page's state for QML and turns the film's script into row entries, sheet
 * contents and toolbar values. The decisions come from the free functions of ScriptPage and
 * ScriptSheet; this class holds the selection, filter, find text, focused cell and open beats, and
 * passes them in. A change that shows in the rows has to end in touch(), which rebuilds the
 * derived data and the rows and signals the change. Edits never write to the script here: they go
 * to the prep store through store(), or to the film's prep object. The script belongs to the film
 * and may be missing, so the methods check for it first.
 */
#include "app/rooms/script/ScriptRoomView.hpp"

#include "app/kit/QtText.hpp"
#include "app/rooms/script/ScriptSheet.hpp"
#include "core/store/BriefStore.hpp"
#include "core/styles/Style.hpp"

#include "app/kit/KitValues.hpp"
#include "app/models/FilmLayers.hpp"
#include "app/models/FilmModel.hpp"
#include "app/models/FilmPrep.hpp"
#include "app/models/FilmState.hpp"
#include "core/prep/ScriptImport.hpp"
#include "core/store/PrepStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace korvessan {

namespace SP = ScriptPage;

namespace {

QVariantMap chip(const std::string& text, const char* style, const char* icon, bool mono) {
  return {{"text", q(text)}, {"style", style}, {"icon", icon}, {"mono", mono}};
}

// A missing value gives an empty list. An entry that isn't a number becomes 0, which matches no
// row, as row numbers start at 1.
std::vector<int64_t> numbers(const QVariant& list) {
  std::vector<int64_t> out;
  for (const QVariant& v : list.toList()) out.push_back(v.toLongLong());
  return out;
}

}  // namespace

QObject* ScriptRoomView::filmObject() const {
  return film_.data();
}

// An object that isn't a FilmModel casts to null and so clears the film. The old connection is cut
// first, or a film that was replaced would go on updating this page. The update also runs for
// null, so the rows of the old film go away.
void ScriptRoomView::setFilmObject(QObject* object) {
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  QObject::disconnect(link_);
  film_ = film;
  if (film) link_ = connect(film, &FilmModel::derivedChanged, this, &ScriptRoomView::filmUpdated);
  filmUpdated();
}

void ScriptRoomView::setPreview(const QVariant& preview) {
  preview_ = preview;
  // A scene sets it once, before or after the film: the page opens on it.
  seeded_ = false;
  // With a script at hand this seeds at once; without one seeded_ stays false and a later film
  // update does it.
  filmUpdated();
}

// The pointer aims into the film's own optional, so it holds only until the film replaces its
// script. Fetch it again in each method rather than keep it.
const AVScript* ScriptRoomView::script() const {
  FilmModel* f = film();
  return f && f->script() ? &*f->script() : nullptr;
}

// Waits for a script, since the preview's row numbers can only become row ids against one. The
// flag is set even when there is no preview, so later film updates leave the user's selection and
// search alone.
void ScriptRoomView::seedOnce() {
  const AVScript* s = script();
  if (!s || seeded_) return;
  seeded_ = true;
  QVariantMap p = preview_.toMap();
  if (p.isEmpty()) return;
  PrepPreview preview;
  preview.selected = numbers(p.value("selected"));
  // A null is kept apart from a number: toLongLong would turn it into 0 and the preview would
  // claim to edit a row.
  if (p.contains("editing") && !p.value("editing").isNull()) preview.editing = p.value("editing").toLongLong();
  preview.editingText = p.value("editingText").toString().toStdString();
  preview.tab = p.value("tab").toString() == "questions" ? PrepSheetTab::questions : PrepSheetTab::notes;
  preview.noteText = p.value("noteText").toString().toStdString();
  preview.find = p.value("find").toString().toStdString();
  preview.openBeats = numbers(p.value("openBeats"));
  SP::Seeded seeded = SP::seed(*s, preview);
  selection_ = {seeded.selected, std::nullopt};
  previewFocus_ = seeded.previewFocus;
  previewText_ = seeded.previewText;
  tab_ = seeded.tab;
  noteText_ = q(seeded.noteText);
  // Compared before find_ is overwritten, because the signal below is due only when the text
  // really changes.
  const bool found = find_ != q(seeded.find);
  find_ = q(seeded.find);
  openStory_ = seeded.openStory;
  hit_ = 0;
  // The field shows the seeded search only when it is told.
  if (found) Q_EMIT findChanged();
}

// Seeding and rules come before touch(): the rows are built from the seeded selection, find text
// and open beats, and whoever reads sheet() on the changed signal gets rules_ as they are then.
void ScriptRoomView::filmUpdated() {
  seedOnce();
  loadRules();
  touch();
}

// The brief's style serves as the cache key, so ordinary film updates don't read the store again.
// The key is recorded before the read, so a style that throws isn't tried again on each update.
void ScriptRoomView::loadRules() {
  FilmModel* f = film();
  std::optional<std::string> style = f ? f->brief().style : std::nullopt;
  if (rulesFor_ && *rulesFor_ == style) return;
  rulesFor_ = style;
  rules_.clear();
  if (!f || !f->runtime()) return;
  try {
    // A film without a style of its own, or one that doesn't read, shows none.
    if (auto own = f->runtime()->store().brief().style())
      for (const StyleRule& rule : own->rules()) rules_.push_back(rule.text);
  } catch (const std::exception&) {
    // Rules added before the exception are dropped too, so the sheet shows a whole list or none.
    rules_.clear();
  }
}

// Built afresh on each read from the script, the selection and the draft note; an empty map
// without a script.
QVariantMap ScriptRoomView::sheet() const {
  const AVScript* s = script();
  if (!s) return {};
  namespace SS = ScriptSheet;
  QVariantMap out;
  if (auto sub = SS::subtitle(*s)) out["subtitle"] = q(*sub);
  const std::vector<PrepNote> notes = SS::notes(*s);
  out["notesCount"] = int(notes.size());
  // Counts the open questions only, while each entry in the list below carries its own open flag.
  out["questionsCount"] = int(s->openQuestions().size());
  QVariantList noteList;
  for (const PrepNote& n : notes)
    noteList.append(PrepNotes::row(n, SS::anchor(*s, n.rowIDs.value_or(std::vector<std::string>{}))));
  out["notes"] = noteList;
  QVariantList questionList;
  for (const AVRow* row : SS::questions(*s)) {
    // Dereferenced without a check, so SS::questions must return only rows that carry a question.
    const PrepQuestion& question = *row->question;
    QVariantList choices;
    for (const auto& c : question.choices)
      choices.append(QVariantMap{{"id", q(c.id)},
                                 {"label", q(c.label)},
                                 {"detail", q(c.detail.value_or(""))},
                                 {"recommended", c.recommended == true}});
    questionList.append(QVariantMap{{"rowID", q(row->id)},
                                    {"label", "Row " + QString::number(derived_.number(row->id))},
                                    {"open", question.isOpen()},
                                    {"question", QVariantMap{{"text", q(question.text)}, {"choices", choices}}},
                                    {"answer", q(SS::answerLine(question))}});
  }
  out["questions"] = questionList;
  SS::Composer c = SS::composer(*s, orderedSelection(), noteText_.toStdString());
  out["composer"] = QVariantMap{{"line", q(c.line)}, {"chip", q(c.chip.value_or(""))}, {"canSend", c.canSend}};
  // Needs no null check: script() returned a pointer above, and it does so only when there is a
  // film.
  FilmModel* f = film();
  auto active = f->runs().active();
  const auto& style = f->brief().style;
  // A style that is set but empty counts as no style, so no name is looked up for it.
  SS::Guidance g =
      SS::guidance(active && active->job == EditorJob::script,
                   style && !style->empty() ? std::optional(StyleNames::name(*style)) : std::nullopt, rules_);
  QVariantList rules;
  for (const auto& r : g.rules) rules.append(q(r));
  out["guidance"] =
      QVariantMap{{"writing", g.writing}, {"lead", q(g.lead)}, {"rules", rules}, {"closing", q(g.closing)}};
  return out;
}

// Sends the rows in script order first, then any selected ids that the ordered list left out. With
// {a, b, gone} selected and an ordered list of b, a, the note gets b, a, gone. The text is trimmed
// before the check, so a draft of spaces is judged as an empty one.
void ScriptRoomView::addNote() {
  const AVScript* s = script();
  if (!s) return;
  // The whole selection goes: the store keeps the ids still in the script.
  const std::vector<std::string> rows(selection_.selected.begin(), selection_.selected.end());
  const std::vector<std::string> ordered = orderedSelection();
  const std::string text = ScriptSheet::trimmed(noteText_.toStdString());
  // Return without rows or words does nothing at all.
  if (!ScriptSheet::composer(*s, ordered, text).canSend) return;
  std::vector<std::string> all = ordered;
  for (const auto& id : rows)
    if (std::find(all.begin(), all.end(), id) == all.end()) all.push_back(id);
  // An empty or unknown name gives no kind, and the note is stored without one.
  auto kind = enumFromName<NoteKind>(noteKind_.toStdString());
  store([&](PrepStore& prep) { prep.addScriptNote(all, kind, text); });
  // The draft and its kind are cleared before touch(), so the composer that QML reads on the
  // changed signal is already empty.
  noteText_.clear();
  noteKind_.clear();
  touch();
}

void ScriptRoomView::dropNote(const QString& noteID) {
  store([&](PrepStore& prep) { prep.editScriptNote(noteID.toStdString(), std::nullopt, {}, true); });
}

// An undefined, null or empty choice from QML all become no choice, so the store never gets an
// empty string as a choice id.
void ScriptRoomView::answer(const QString& rowID, const QVariant& choiceID) {
  std::optional<std::string> choice;
  if (choiceID.isValid() && !choiceID.isNull() && !choiceID.toString().isEmpty())
    choice = choiceID.toString().toStdString();
  store([&](PrepStore& prep) { prep.answerRowQuestion(rowID.toStdString(), choice, std::nullopt); });
}

// The order matters: the hits need the fresh derived data, and the row entries read both. Without
// a script all three come out empty, so no stale rows stay on the page.
void ScriptRoomView::touch() {
  const AVScript* s = script();
  derived_ = s ? SP::Derived::make(*s) : SP::Derived{};
  hits_ = s ? SP::hits(*s, derived_, filter_, find_.toStdString()) : std::vector<std::string>{};
  rows_.update(buildEntries());
  Q_EMIT changed();
}

QString ScriptRoomView::shows() const {
  return script() ? "page" : "empty";
}

bool ScriptRoomView::covered() const {
  FilmModel* f = film();
  return f && (f->sheet().has_value() || f->layers().showCommandMenu() || f->layers().showShortcuts());
}

// Text that names no filter leaves the current one in place. hit_ isn't reset; if the new filter
// leaves fewer hits, SP::current clamps it.
void ScriptRoomView::setFilterText(const QString& raw) {
  auto f = SP::filter(raw.toStdString());
  if (!f || *f == filter_) return;
  filter_ = *f;
  touch();
}

// hit_ goes back to 0 before touch(), since the rows mark the current hit. center_ is set after
// it, since only then does hits_ belong to the new text.
void ScriptRoomView::setFind(const QString& find) {
  if (find == find_) return;
  find_ = find;
  hit_ = 0;
  touch();
  center_ = hits_.empty() ? QString() : q(hits_.front());
  Q_EMIT findChanged();
  Q_EMIT scrollChanged();
}

QString ScriptRoomView::counter() const {
  return q(SP::counter(hit_, hits_.size(), find_.toStdString()));
}

std::optional<std::string> ScriptRoomView::currentHit() const {
  auto i = SP::current(hit_, hits_.size());
  if (!i) return std::nullopt;
  return hits_[*i];
}

// Wraps around: with 5 hits, a step of 1 from index 4 goes to 0. The early return for no hits is
// also what lets currentHit() be dereferenced below.
void ScriptRoomView::step(int by) {
  if (hits_.empty()) return;
  hit_ = SP::step(hit_, hits_.size(), by);
  touch();
  // Set afresh, so the page scrolls even to the row it centred before.
  center_ = q(*currentHit());
  Q_EMIT scrollChanged();
}

// Any text but "questions" means notes. The tab is no part of the row entries, so signalling is
// enough and the rows aren't rebuilt.
void ScriptRoomView::setTab(const QString& tab) {
  PrepSheetTab next = tab == "questions" ? PrepSheetTab::questions : PrepSheetTab::notes;
  if (next == tab_) return;
  tab_ = next;
  Q_EMIT changed();
}

// Only the composer in sheet() depends on the draft, so typing a note doesn't rebuild the rows.
void ScriptRoomView::setNoteText(const QString& text) {
  if (text == noteText_) return;
  noteText_ = text;
  Q_EMIT changed();
}

void ScriptRoomView::setNoteKind(const QString& kind) {
  if (kind == noteKind_) return;
  noteKind_ = kind;
  Q_EMIT changed();
}

void ScriptRoomView::setFindFocus(bool on) {
  if (on == findFocus_) return;
  findFocus_ = on;
  Q_EMIT findFocusChanged();
}

std::vector<std::string> ScriptRoomView::orderedSelection() const {
  const AVScript* s = script();
  return s ? SP::ordered(*s, selection_.selected) : std::vector<std::string>{};
}

QStringList ScriptRoomView::selection() const {
  QStringList out;
  for (const auto& id : orderedSelection()) out.append(q(id));
  return out;
}

QString ScriptRoomView::status() const {
  return q(SP::status(!focusCell_.isEmpty(), orderedSelection(), derived_));
}

QString ScriptRoomView::lengthRows() const {
  const AVScript* s = script();
  return s ? q(SP::length(*s).rows) : QString();
}

QString ScriptRoomView::lengthTime() const {
  const AVScript* s = script();
  return s ? q(SP::length(*s).time) : QString();
}

QString ScriptRoomView::sourceLine() const {
  const AVScript* s = script();
  return s ? q(SP::sourceLine(*s)) : QString();
}

bool ScriptRoomView::story() const {
  const AVScript* s = script();
  return s && s->isStory();
}

QString ScriptRoomView::storyNotes() const {
  const AVScript* s = script();
  return s ? q(s->storyNotes.value_or("")) : QString();
}

// Empty unless the script job is running and some row is still empty, so the line goes away once
// the last row is filled, even if the job runs on.
QString ScriptRoomView::drafting() const {
  const AVScript* s = script();
  FilmModel* f = film();
  if (!s || !f) return {};
  auto active = f->runs().active();
  if (!active || active->job != EditorJob::script || !derived_.firstEmpty) return {};
  return q(SP::drafting(*s));
}

double ScriptRoomView::draftingValue() const {
  const AVScript* s = script();
  return s ? SP::draftingValue(*s) : 0;
}

QString ScriptRoomView::styleName() const {
  FilmModel* f = film();
  return f ? q(SP::styleButton(f->brief().style)) : QString("No style");
}

// Leaves out each section's first row; chooseSection() looks it up again from the id.
QVariantList ScriptRoomView::outlineSections() const {
  QVariantList out;
  const AVScript* s = script();
  if (!s) return out;
  for (const SP::SectionRow& row : SP::sections(*s))
    out.append(
        QVariantMap{{"id", q(row.id)}, {"title", q(row.title)}, {"count", q(row.count)}, {"director", row.director}});
  return out;
}

// Each filter gets its own count over the whole script, whichever one is on. The director mark is
// for notes alone, and only when there are some.
QVariantList ScriptRoomView::outlineFilters() const {
  QVariantList out;
  const AVScript* s = script();
  if (!s) return out;
  for (ScriptFilter f : SP::allFilters) {
    const int64_t n = SP::count(*s, derived_, f);
    out.append(QVariantMap{{"value", q(SP::rawText(f))},
                           {"title", q(SP::outlineTitle(f))},
                           {"icon", q(SP::outlineIcon(f))},
                           {"count", QString::number(n)},
                           {"director", f == ScriptFilter::notes && n > 0},
                           {"on", f == filter_}});
  }
  return out;
}

// Row entries hold a text size taken from the tier, so they are rebuilt when the width class
// changes. Within a class a resize costs only the signal, not a rebuild at every pixel of a drag.
void ScriptRoomView::setAvailable(double width) {
  if (width == available_) return;
  const SP::Width before = SP::width(available_);
  available_ = width;
  Q_EMIT availableChanged();
  if (SP::width(width) != before) touch();
}

QString ScriptRoomView::widthClass() const {
  switch (SP::width(available_)) {
    case SP::Width::narrow:
      return "narrow";
    case SP::Width::medium:
      return "medium";
    case SP::Width::wide:
      return "wide";
  }
  // Reached only by a value outside the enum, as the switch returns for each named width.
  return "narrow";
}

QVariantMap ScriptRoomView::sizes() const {
  SP::Tier t = SP::tier(available_);
  return {{"gap", t.gap},
          {"space", t.space},
          {"board", t.board},
          {"pictureText", t.pictureText},
          {"shotWords", t.shotWords},
          {"spoken", t.spoken},
          {"described", t.described},
          {"beat", t.beat}};
}

// Dereferences script() and film() unchecked, so call it only when there is a script, as
// buildEntries() does. The found set holds the ids in hits_, so that each row is a lookup and not
// a walk through the list.
QVariantMap ScriptRoomView::rowEntry(const AVRow& row, const std::set<std::string>& found) const {
  const AVScript& s = *script();
  const std::string query = SP::query(find_.toStdString());
  const bool isFound = found.count(row.id) > 0;
  const auto current = currentHit();
  const SP::Tier t = SP::tier(available_);
  QVariantMap entry{{"kind", "row"},
                    {"id", q(row.id)},
                    {"number", qlonglong(derived_.number(row.id))},
                    {"selected", selection_.selected.count(row.id) > 0},
                    {"found", isFound},
                    {"current", current && *current == row.id},
                    {"passMark", SP::changed(s, row)},
                    {"seconds", q(Timecode::duration(row.seconds))}};

  const std::vector<PrepNote> notes = SP::openNotes(s, derived_, row.id);
  entry["noted"] = !notes.empty();

  QVariantList chips;
  for (const PrepNote& n : notes) chips.append(chip("Note " + std::to_string(n.number), "director", "", true));
  if (SP::changed(s, row)) chips.append(chip("Changed", "agent", "", false));
  if (row.picture.yours == true) chips.append(chip("Your words", "plain", "character.cursor.ibeam", false));
  auto active = film()->runs().active();
  // Marks one row at most: the first empty one, and only while the script job runs. Without an
  // empty row, firstEmpty holds nothing and the comparison is false.
  const bool writing = active && active->job == EditorJob::script && derived_.firstEmpty == row.id;
  // A row can be a hit for its picture, its sound or its beat, so each part is matched again and
  // only the part with the searched words is marked found.
  QVariantMap picture{{"text", q(row.picture.text)},
                      {"placeholder", q(SP::picturePlaceholder(row))},
                      {"shows", q(SP::boardShows(row))},
                      {"board", q(std::string(enumName(row.picture.board.value_or(BoardKind::medium))))},
                      {"move", row.picture.move ? q(std::string(enumName(*row.picture.move))) : QString()},
                      {"chips", chips},
                      {"shotWords", q(SP::shotWords(row.picture))},
                      {"writing", writing},
                      {"found", isFound && SP::matches(query, row.picture.text)}};
  // The key is present only for the row being previewed as edited; without seeded text it shows
  // the row's own.
  if (previewFocus_ == row.id) picture["preview"] = q(previewText_.value_or(row.picture.text));
  entry["picture"] = picture;

  // Undecided rows share the described text size, but only described sound is set in italics.
  const bool described = SP::described(row.sound);
  const bool undecided = SP::undecided(s, row);
  auto speaker = SP::speakerLine(s, row);
  entry["sound"] = QVariantMap{{"text", q(row.sound.text)},
                               {"placeholder", q(SP::soundPlaceholder(s, row))},
                               {"speaker", q(speaker.value_or(""))},
                               {"size", described || undecided ? t.described : t.spoken},
                               {"italic", described},
                               {"found", isFound && SP::matches(query, row.sound.text)}};

  if (row.story) {
    ScriptImport::Lead lead = ScriptImport::beatLead(*row.story);
    const bool beatFound = isFound && SP::matches(query, *row.story);
    // A beat stays open, whatever the user toggled, while the picture is empty or the search
    // matches its words. One without a title is always whole, since closing it would leave no
    // title to show: closed, it has open false and whole true.
    const bool open = openStory_.count(row.id) || row.picture.isEmpty() || beatFound;
    entry["beat"] = QVariantMap{{"title", q(lead.title.value_or(""))},
                                {"body", q(lead.body)},
                                {"open", open},
                                {"whole", open || !lead.title},
                                {"found", beatFound}};
  }
  // The key is missing, not empty, when the row has no open question.
  if (row.question && row.question->isOpen()) entry["question"] = q(row.question->text);
  return entry;
}

// Flattens the groups into one list, each heading followed by its rows. With a single section the
// heading is left out.
QVariantList ScriptRoomView::buildEntries() const {
  QVariantList out;
  const AVScript* s = script();
  if (!s) return out;
  const std::set<std::string> found(hits_.begin(), hits_.end());
  const bool headings = s->sections.size() > 1;
  int index = 0;
  for (const SP::Group& group : SP::groups(*s, derived_, filter_)) {
    if (group.section && headings) {
      std::vector<AVRow> rows;
      // The index in the id keeps two groups of one section apart, as in "group-0-a" and
      // "group-2-a". Number and time come from the whole script, so a filter that hides rows
      // doesn't change them.
      out.append(QVariantMap{{"kind", "section"},
                             {"id", QString("group-%1-").arg(index) + q(group.section->id)},
                             {"section", q(group.section->id)},
                             {"number", qlonglong(SP::sectionNumber(*s, group.section->id))},
                             {"title", q(text::uppercased(group.section->title))},
                             {"time", q(Timecode::duration(SP::sectionSeconds(*s, group.section->id)))}});
    }
    ++index;
    for (const AVRow* row : group.rows) out.append(rowEntry(*row, found));
  }
  return out;
}

// A cell is written "kind:rowID", and an empty string means no editing. The id is all that follows
// the first colon, so "picture:r:2" gives "r:2". Editing a row outside the selection selects it
// alone; editing one inside keeps the whole selection.
void ScriptRoomView::setFocusCell(const QString& cell) {
  if (cell == focusCell_) return;
  focusCell_ = cell;
  if (!cell.isEmpty()) {
    const std::string rowID = cell.section(':', 1).toStdString();
    if (!selection_.selected.count(rowID)) selection_ = {{rowID}, rowID};
  }
  touch();
}

void ScriptRoomView::select(const QString& rowID, bool shift, bool command) {
  const AVScript* s = script();
  if (!s) return;
  // Editing goes on only in the clicked row.
  if (!focusCell_.isEmpty() && focusCell_.section(':', 1) != rowID) focusCell_.clear();
  selection_ = SP::select(*s, selection_, rowID.toStdString(), shift, command);
  touch();
}

// Enter and leave can arrive in either order between neighbours. If row B is entered before row A
// reports its leave, the leave is ignored, as hovered_ is already B.
void ScriptRoomView::hover(const QString& rowID, bool inside) {
  if (inside) {
    if (hovered_ == rowID) return;
    hovered_ = rowID;
  } else {
    if (hovered_ != rowID) return;
    hovered_.clear();
  }
  Q_EMIT hoveredChanged();
}

// erase() returns 0 when the beat wasn't open, and then it is opened. The rows are rebuilt by the
// touch() in select().
void ScriptRoomView::toggleBeat(const QString& rowID, bool shift, bool command) {
  const std::string id = rowID.toStdString();
  if (!openStory_.erase(id)) openStory_.insert(id);
  select(rowID, shift, command);
}

void ScriptRoomView::edit(const QString& kind, const QString& rowID) {
  setFocusCell(kind + ":" + rowID);
}

void ScriptRoomView::endEdit() {
  setFocusCell({});
}

// Sets tab_ directly instead of through setTab(), as the touch() at the end signals the selection
// and the tab together.
void ScriptRoomView::ask(const QString& rowID) {
  const std::string id = rowID.toStdString();
  selection_ = {{id}, id};
  tab_ = PrepSheetTab::questions;
  asking_ = rowID;
  touch();
}

void ScriptRoomView::noteOnRow(const QString& rowID) {
  const std::string id = rowID.toStdString();
  selection_ = {{id}, id};
  tab_ = PrepSheetTab::notes;
  touch();
}

// The filter goes back to all, or it might hide the very row to jump to. A section without rows
// leaves jump_ as it was. touch() precedes the scroll signal so that the row is in the list by
// then.
void ScriptRoomView::chooseSection(const QString& sectionID) {
  const AVScript* s = script();
  if (!s) return;
  filter_ = ScriptFilter::all;
  for (const SP::SectionRow& row : SP::sections(*s))
    if (row.id == sectionID.toStdString() && row.firstRow) jump_ = q(*row.firstRow);
  touch();
  Q_EMIT scrollChanged();
}

// Clears the pending jump; with none pending it signals nothing, so repeated calls are harmless.
void ScriptRoomView::scrolled() {
  if (jump_.isEmpty()) return;
  jump_.clear();
  Q_EMIT scrollChanged();
}

// Returns whether the key was used, which eventFilter() turns into swallowing the event or letting
// it pass. SP::keys decides, and this only applies its outcome to the state.
bool ScriptRoomView::key(int key, const QString& text, int modifiers, bool capsLock, bool textHasFocus) {
  const AVScript* s = script();
  if (!s) return false;
  SP::Press press{key, text, Qt::KeyboardModifiers(modifiers), capsLock};
  SP::KeyState state{textHasFocus, !focusCell_.isEmpty(), orderedSelection(),
                     s->rows.empty() ? std::nullopt : std::optional(s->rows.front().id)};
  SP::KeyOutcome out = SP::keys(press, state);
  if (!out.handled) return false;
  if (out.selectOnly) selection_ = {{*out.selectOnly}, *out.selectOnly};
  if (out.notesTab) tab_ = PrepSheetTab::notes;
  // Only the selected rows go; the anchor stays.
  if (out.clearSelection) selection_.selected.clear();
  // The selection is settled before this, so setFocusCell() finds the row already selected or
  // selects it. It rebuilds the rows itself, hence the return ahead of touch().
  if (out.edit) {
    setFocusCell("picture:" + q(*out.edit));
    return true;
  }
  touch();
  return true;
}

void ScriptRoomView::watchKeys(QObject* item) {
  if (item) item->installEventFilter(this);
}

// Sees key presses before the watched item does. Returning true stops the press there; false lets
// the item handle it as usual.
bool ScriptRoomView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* press = static_cast<QKeyEvent*>(event);
  bool textFocus = false;
  // Text fields are recognised by class name because Qt Quick's text item classes aren't part of
  // its public C++ headers. Without a window or a focused item the press counts as made outside
  // text.
  if (auto* item = qobject_cast<QQuickItem*>(watched))
    if (QQuickWindow* window = item->window())
      if (QQuickItem* focused = window->activeFocusItem())
        textFocus = focused->inherits("QQuickTextInput") || focused->inherits("QQuickTextEdit");
  // X11's Lock bit: Caps Lock on makes the press one with a modifier.
  const bool capsLock = (press->nativeModifiers() & 0x2) != 0;
  // The keypad flag is masked out, or a key on the number pad would count as pressed with a
  // modifier.
  if (key(press->key(), press->text(), int(press->modifiers() & ~Qt::KeypadModifier), capsLock, textFocus)) {
    press->accept();
    return true;
  }
  return false;
}

void ScriptRoomView::moveSelection(int by) {
  if (auto row = SP::moveTarget(orderedSelection(), !focusCell_.isEmpty())) moveRow(q(*row), by);
}

// An id that is no longer in the script gives an empty map.
QVariantMap ScriptRoomView::rowMenu(const QString& rowID) const {
  const AVScript* s = script();
  const AVRow* row = s ? s->row(rowID.toStdString()) : nullptr;
  if (!row) return {};
  SP::RowMenu menu = SP::rowMenu(*s, *row);
  QVariantList kinds;
  for (const auto& k : menu.kinds)
    kinds.append(QVariantMap{{"title", q(k.title)}, {"kind", q(std::string(enumName(k.kind)))}, {"on", k.on}});
  return {{"editSound", q(menu.editSound)},  {"canMoveUp", menu.canMoveUp},
          {"canMoveDown", menu.canMoveDown}, {"kinds", kinds},
          {"ownWords", menu.ownWords},       {"ownWordsEnabled", menu.ownWordsEnabled}};
}

// The common path for edits made through the prep store; without a film or a runtime it does
// nothing. The film is refreshed after the call, and the page picks up the result in filmUpdated()
// when the film emits derivedChanged.
template <class Call>
void ScriptRoomView::store(Call call) {
  FilmModel* f = film();
  if (!f || !f->runtime()) return;
  ToolRuntime* runtime = f->runtime();
  tryStore(*f, [&] {
    PrepStore prep = runtime->store().prep();
    call(prep);
  });
  f->refresh(true);
}

// Works from the same menu the user sees. Choosing the kind that is already on gives nothing to
// store, so the method stops before it touches the store.
void ScriptRoomView::chooseSoundKind(const QString& rowID, const QString& kind) {
  const AVScript* s = script();
  const AVRow* row = s ? s->row(rowID.toStdString()) : nullptr;
  auto chosen = enumFromName<HeardKind>(kind.toStdString());
  if (!row || !chosen) return;
  auto stored = SP::kindToStore(SP::rowMenu(*s, *row), *chosen);
  if (!stored) return;
  // Copied because row points into the film's script, which the edit and refresh may replace.
  const std::string id = row->id;
  store([&](PrepStore& prep) { prep.editRow(id, std::nullopt, {}, {}, std::nullopt, *stored, {}, std::nullopt); });
}

// Only the last argument is filled in; the blanks are the parts of the row this edit doesn't name.
void ScriptRoomView::setOwnWords(const QString& rowID, bool on) {
  store([&](PrepStore& prep) {
    prep.editRow(rowID.toStdString(), std::nullopt, {}, {}, std::nullopt, std::nullopt, {}, on);
  });
}

void ScriptRoomView::moveRow(const QString& rowID, int by) {
  if (FilmModel* f = film()) f->prep().moveRow(rowID.toStdString(), by);
}

void ScriptRoomView::addRowAfter(const QString& rowID) {
  store([&](PrepStore& prep) { prep.addRow(rowID.toStdString(), HeardKind::voice); });
}

// The new row goes after the last one; in a script without rows there is no id to follow and none
// is passed.
void ScriptRoomView::addRow() {
  const AVScript* s = script();
  if (!s) return;
  std::optional<std::string> last = s->rows.empty() ? std::nullopt : std::optional(s->rows.back().id);
  store([&](PrepStore& prep) { prep.addRow(last, HeardKind::voice); });
}

void ScriptRoomView::removeRow(const QString& rowID) {
  store([&](PrepStore& prep) { prep.removeRow(rowID.toStdString()); });
}

// Cleared text is passed as an empty string, not as none, so emptying a picture is a real edit and
// not a blank argument.
void ScriptRoomView::commitPicture(const QString& rowID, const QString& text) {
  store([&](PrepStore& prep) {
    prep.editRow(rowID.toStdString(), text.toStdString(), {}, {}, std::nullopt, std::nullopt, {}, std::nullopt);
  });
}

void ScriptRoomView::commitSound(const QString& rowID, const QString& text) {
  store([&](PrepStore& prep) {
    prep.editRow(rowID.toStdString(), std::nullopt, {}, {}, text.toStdString(), std::nullopt, {}, std::nullopt);
  });
}

// Any text but "story" chooses the script kind.
void ScriptRoomView::chooseScript(const QString& kind) {
  if (FilmModel* f = film()) f->prep().chooseScript(kind == "story" ? ScriptKind::story : ScriptKind::script);
}

void ScriptRoomView::bringNewDraft() {
  if (FilmModel* f = film()) f->prep().chooseScript(std::nullopt);
}

// Asks for the kind opposite to the current one: on a story it reads as a script, otherwise as a
// story.
void ScriptRoomView::readAgain() {
  if (FilmModel* f = film()) f->prep().readAgain(story() ? ScriptKind::script : ScriptKind::story);
}

void ScriptRoomView::openBrief() {
  if (FilmModel* f = film()) f->state().setSheet(ActiveSheet::brief);
}

// Has to run before any QML that imports Korvessan.Prep 1.0 is loaded. ScriptRows can be named in
// QML but not created there, as its instance comes from the room view.
void ScriptRoomView::registerType() {
  qmlRegisterType<ScriptRoomView>("Korvessan.Prep", 1, 0, "ScriptRoomView");
  qmlRegisterUncreatableType<ScriptRows>("Korvessan.Prep", 1, 0, "ScriptRows", "The room view's rows");
}

}  // namespace korvessan
