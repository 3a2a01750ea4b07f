/*
 * Shows the outside notes of one film to QML and carries the user's decisions on them back to the
 * store. The getters keep no copy: they read the film model anew, and the changed signal, passed
 * on from the model and from its notes state, makes views read again. Decisions on the store run
 * through call, which does one operation and then refreshes the film. Without a film the getters
 * give empty or neutral values and the actions do nothing.
 */
#include "app/rooms/notes/OutsideInbox.hpp"

#include "app/kit/QtText.hpp"
#include "app/models/NotesUI.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/player/FilmPlayer.hpp"
#include "app/rooms/notes/NoteWords.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/store/TurnoverStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QStringList>

#include <set>

namespace korvessan {

namespace {

std::string senderName(const ReviewComment& note) {
  // A note without a linked person falls back to its author text, and senderRole then gives no
  // role.
  return note.person ? note.person->name : note.author;
}

std::optional<std::string> senderRole(const ReviewComment& note) {
  return note.person ? note.person->role : std::nullopt;
}

}  // namespace

void OutsideInbox::setFilmObject(QObject* film) {
  FilmModel* model = qobject_cast<FilmModel*>(film);
  if (model == film_) return;
  // Both signal sources of the old film are cut off before the swap, or its changes would still
  // refresh this inbox. An object that is not a film counts as null and only detaches.
  if (film_) {
    disconnect(film_, nullptr, this, nullptr);
    disconnect(&film_->writing().notesUI(), nullptr, this, nullptr);
  }
  film_ = model;
  if (film_) {
    connect(film_, &FilmModel::derivedChanged, this, &OutsideInbox::changed);
    connect(&film_->writing().notesUI(), &NotesUI::selectedOutsideIDChanged, this, &OutsideInbox::changed);
  }
  Q_EMIT changed();
}

std::optional<ReviewCut> OutsideInbox::otherCut(const ReviewComment& note) const {
  if (!model() || !note.cutID) return std::nullopt;
  // A note on the watched cut gives nothing, and so does one whose cut is not in the list. With no
  // cut watched, any listed cut counts as other.
  const auto watched = model()->queries().watchedCut();
  if (watched && watched->id == *note.cutID) return std::nullopt;
  for (const ReviewCut& cut : model()->cuts())
    if (cut.id == *note.cutID) return cut;
  return std::nullopt;
}

QVariantList OutsideInbox::cards() const {
  QVariantList out;
  if (!model()) return out;
  const auto& selected = model()->writing().notesUI().selectedOutsideID();
  for (const ReviewComment& note : model()->queries().inbox()) {
    const std::string name = senderName(note);
    const auto role = senderRole(note);
    const std::string ago = model()->writing().ago(note.createdAt);
    const std::string anchor = model()->writing().anchorStart(note);
    const auto other = otherCut(note);
    // Reads as "sender, role, anchor: words", with role and anchor in lower case; without a role
    // that part is dropped together with its comma.
    QString spoken = q(name);
    if (role) spoken += ", " + q(*role).toLower();
    spoken += ", " + q(anchor).toLower() + ": " + q(note.text);
    out.append(QVariantMap{
        {"id", q(note.id)},
        {"sender", q(name)},
        {"role", role ? q(*role) : QString()},
        {"meta", role ? q(*role + " · " + ago) : q(ago)},
        {"help", role ? q(name + ", " + *role) : q(name)},
        {"anchor", q(anchor)},
        {"reaction", ReactionDetector::isReaction(note.text)},
        {"otherCut", other ? q("On " + other->name) : QString()},
        {"words", q(note.text)},
        {"selected", selected && *selected == note.id},
        {"spoken", spoken},
    });
  }
  return out;
}

QStringList OutsideInbox::ids() const {
  QStringList out;
  if (model())
    for (const ReviewComment& note : model()->queries().inbox()) out.append(q(note.id));
  return out;
}

QString OutsideInbox::cutName() const {
  const auto watched = model() ? model()->queries().watchedCut() : std::nullopt;
  return watched ? q(watched->name) : QStringLiteral("this cut");
}

int OutsideInbox::people() const {
  if (!model()) return 0;
  const auto watched = model()->queries().watchedCut();
  // With no cut watched the id stays empty and matches only notes that carry no cut. The set
  // counts by name, so three notes under one name give 1.
  const std::optional<std::string> cutID = watched ? std::optional(watched->id) : std::nullopt;
  std::set<std::string> names;
  for (const ReviewComment& note : model()->notes())
    if (note.isOutside() && note.cutID == cutID && note.person) names.insert(note.person->name);
  return int(names.size());
}

QString OutsideInbox::footLine() const {
  const int n = people();
  if (n < 1) return "No screening link for " + cutName() + " yet";
  return "Screening link for " + cutName() + " · " +
         (n == 1 ? QStringLiteral("1 person") : QString::number(n) + " people");
}

QVariantList OutsideInbox::footage() const {
  return model() ? FootageEntry::toVariant(model()->director().footageNames()) : QVariantList();
}

std::optional<ReviewComment> OutsideInbox::inboxNote(const QString& id) const {
  if (!model()) return std::nullopt;
  // Searches all notes of the film, not the inbox alone, so an id that has left the inbox can
  // still be found.
  for (const ReviewComment& note : model()->notes())
    if (note.id == id.toStdString()) return note;
  return std::nullopt;
}

bool OutsideInbox::call(const std::function<void(ProjectStore&)>& operation) {
  FilmModel* film = model();
  if (!film || !film->runtime()) return false;
  ToolRuntime* runtime = film->runtime();
  const bool took = tryStore(*film, [&] { operation(runtime->store()); });
  // Refreshes after a refusal too, so the views show what the store holds.
  film->refresh(true);
  return took;
}

void OutsideInbox::pick(const QString& id) {
  const auto note = inboxNote(id);
  if (!note) return;
  model()->writing().notesUI().setSelectedOutsideID(note->id);
  // The note's own time comes first, then the start of its scene; with neither, the note is only
  // selected and playback is left as it was.
  std::optional<double> target = model()->writing().noteTime(*note);
  if (!target)
    if (const auto scene = model()->writing().anchorScene(*note)) target = scene->start;
  if (!target) return;
  if (model()->playback().player()) model()->playback().player()->pause();
  model()->playback().setPlaying(false);
  model()->playback().seek(*target);
}

void OutsideInbox::accept(const QString& id) {
  const std::string note = id.toStdString();
  call([&](ProjectStore& store) { store.turnovers().acceptOutside(note, std::nullopt); });
}

void OutsideInbox::decline(const QString& id) {
  if (!model()) return;
  const auto note = inboxNote(id);
  // The name is read before the call, because the refresh inside it may change the notes.
  const std::string name = note ? senderName(*note) : std::string();
  // Without a runtime, call returns false as well; preview tells that case apart, so the toast
  // still shows.
  const bool preview = !model()->runtime();
  const std::string noteID = id.toStdString();
  const bool took = call([&](ProjectStore& store) { store.turnovers().declineOutside(noteID); });
  // A refused decline leaves the note waiting: no confirmation claims otherwise.
  if (took || preview) model()->layers().setToast(Toast::make("Declined " + name + "’s note"));
}

void OutsideInbox::clear(const QString& id) {
  const std::string note = id.toStdString();
  call([&](ProjectStore& store) { store.turnovers().declineOutside(note); });
}

void OutsideInbox::editFirst(const QString& id) {
  if (const auto note = inboxNote(id)) model()->writing().editOutsideFirst(*note);
}

void OutsideInbox::share() {
  if (model()) model()->state().setSheet(ActiveSheet::share);
}

}  // namespace korvessan
