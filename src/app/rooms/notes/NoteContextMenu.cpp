/*
 * Builds a note's context menu as a list of entries, each with its title, symbol, shortcut,
 * disabled flag and action. Titles, ticks and disabled flags are settled while the menu is built,
 * but the actions run later on a copy of the note and a plain pointer to the film model, so the
 * model must outlive the menu. Most actions hand over to the model's own parts; a change of kind
 * goes to the draft while the note is open in the composer and to the store otherwise.
 */
#include "app/rooms/notes/NoteContextMenu.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/NotesUI.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include <cctype>

namespace korvessan {

namespace {

constexpr auto item = &GateMenuEntry::item;

std::string capitalised(std::string_view name) {
  std::string s(name);
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

void copyToClipboard(const std::string& text) {
  // The clipboard needs a GUI application; under a plain QCoreApplication, or with none at all,
  // copying does nothing.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace

// --- The note menu --------------------------------------------------------------------------

namespace NoteContextMenu {

namespace {

// The note open in the composer.
bool beingWritten(const FilmModel& model, const ReviewComment& note) {
  return model.writing().notesUI().editingNoteID() == note.id;
}

}  // namespace

// Without a project the word "film" takes the place of the id. A note without a number would give
// a link that ends in a slash, which is why entries() disables the copy item for it.
std::string link(const FilmModel& model, const ReviewComment& note) {
  std::string id = model.project() ? model.project()->id : std::string("film");
  return "korvessan://film/" + id + "/note/" + (note.number ? std::to_string(*note.number) : std::string());
}

void setKind(FilmModel& model, const ReviewComment& note, std::optional<NoteKind> kind) {
  if (beingWritten(model, note)) {
    model.writing().setDraftKind(kind);
    return;
  }
  if (!model.runtime()) return;
  try {
    // The outer optional marks the kind as changed, and an empty inner one clears it, which is
    // what the "None" item relies on.
    model.runtime()->store().turnovers().editNote(
        note.id, std::nullopt, std::optional<std::optional<NoteKind>>(std::in_place, kind), std::nullopt, std::nullopt);
  } catch (const std::exception& e) {
    model.state().setError(std::string(e.what()));
  }
  // Runs after a failed edit as well, with the error already set.
  model.refresh(true);
}

std::vector<GateMenuEntry> entries(FilmModel& model, const ReviewComment& note, CopyText copy) {
  if (!copy) copy = copyToClipboard;
  const NoteState state = note.lifecycle();
  const bool editable =
      (state == NoteState::draft || state == NoteState::written || state == NoteState::reopened) && !note.inInbox();
  const bool writing = beingWritten(model, note);
  // While the note is being written its chosen kind is in the draft, so the tick follows that and
  // not the stored note.
  const std::optional<NoteKind> current = writing ? model.writing().draftKind() : note.kind;
  const std::string number = note.number ? std::to_string(*note.number) : std::string();
  const bool hasTime = model.writing().noteTime(note).has_value();
  FilmModel* m = &model;
  // The actions capture this copy because the reference passed in may be gone by the time an item
  // is picked.
  const ReviewComment n = note;

  std::vector<GateMenuEntry> out;
  out.push_back(item("Play from Note", "play.fill", "Space", "Space", !hasTime, [m, n] {
    m->writing().select(n);
    m->playback().togglePlayback();
  }));
  // Turned over and inbox notes keep the edit item but disabled, so it stays in its place. The
  // remaining states get Reply, which is enabled only for an answered note.
  if (editable || state == NoteState::turnedOver || note.inInbox()) {
    out.push_back(
        item(state == NoteState::draft ? "Write Note" : "Edit Note", "text.bubble", "↩", "Return", !editable, [m, n] {
          // The note as it stands now: its words may have changed since the menu was built.
          m->writing().beginWriting(m->queries().note(n.id).value_or(n));
        }));
  } else {
    out.push_back(item("Reply", "arrowshape.turn.up.left", "Ctrl+R", std::nullopt, state != NoteState::answered,
                       [m, n] { m->verdicts().replyToAnswer(n.id); }));
  }
  GateMenuEntry kinds;
  kinds.kind = GateMenuEntry::Kind::submenu;
  kinds.title = "Kind";
  kinds.icon = "slider.horizontal.3";
  // The submenu's own row shows the current kind in the place of a shortcut; with no kind it stays
  // empty.
  if (current) kinds.key = capitalised(enumName(*current));
  kinds.disabled = !editable;
  for (NoteKind k : allNoteKinds) {
    GateMenuEntry e = item(capitalised(enumName(k)), std::nullopt, std::nullopt, std::nullopt, false,
                           [m, n, k] { setKind(*m, n, k); });
    // An empty current equals no kind, so exactly one row is ticked: the matching kind, or "None"
    // below.
    e.checked = current == k;
    kinds.entries.push_back(std::move(e));
  }
  GateMenuEntry none =
      item("None", std::nullopt, std::nullopt, std::nullopt, false, [m, n] { setKind(*m, n, std::nullopt); });
  none.checked = !current;
  kinds.entries.push_back(std::move(none));
  out.push_back(std::move(kinds));
  out.push_back(GateMenuEntry::separator());
  out.push_back(item("Copy Time", "clock", std::nullopt, std::nullopt, !hasTime,
                     [m, n, copy] { copy(m->writing().anchorText(n)); }));
  out.push_back(item(number.empty() ? "Copy Link to Note" : "Copy Link to Note " + number, "link", std::nullopt,
                     std::nullopt, !note.number, [m, n, copy] { copy(link(*m, n)); }));
  out.push_back(item("Show Its Answer", "diamond", std::nullopt, std::nullopt, !note.latestAnswer(), [m, n] {
    // Looks for the cut the answer belongs to. If it is no longer in the list, the steps below
    // still run with the cut on display unchanged. The loop stops right after watch(), so it does
    // not go on over the list once the film has switched.
    if (auto answer = n.latestAnswer())
      for (const auto& cut : m->cuts())
        if (cut.id == answer->cutID) {
          m->playback().watch(cut);
          break;
        }
    m->rooms().go(Room::cut, false);
    m->changes().setShowAllAnswers(true);
    if (m->writing().notesTab() != NotesTab::sheet) m->writing().setNotesTab(NotesTab::sheet);
    // The note is looked up again because it may have been removed since the menu was built.
    if (m->queries().note(n.id)) m->changes().selectAnswer(n.id, true);
  }));
  out.push_back(GateMenuEntry::separator());
  out.push_back(item("Remove Box", "viewfinder", std::nullopt, std::nullopt, !note.region || !editable,
                     [m, n] { m->writing().removeBox(n); }));
  // This is not simply the reverse of editable: an inbox note in a state outside this list can be
  // removed although it cannot be edited.
  GateMenuEntry remove = item("Remove Note", "trash", "⌫", "Delete",
                              state == NoteState::turnedOver || state == NoteState::answered ||
                                  state == NoteState::accepted || state == NoteState::dropped,
                              [m, n] { m->writing().dropFromSheet(n); });
  remove.destructive = true;
  out.push_back(std::move(remove));
  return out;
}

}  // namespace NoteContextMenu
}  // namespace korvessan
