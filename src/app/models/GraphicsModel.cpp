/*
 * Keeps the graphics list and the words draft for the window, and carries a change of words
 * through to the film's store. The main thread copies what the job needs, the `maker_` thread does
 * the store work, and a queued call returns to the main thread to unmark the name and then reload
 * the film or show the error. `changeWords` starts a change; `put` is its undo step and registers
 * its own opposite, so undo and redo swap between two versions. A preview film skips the worker
 * and edits the list in place.
 */
#include "app/models/GraphicsModel.hpp"

#include "app/models/FilmModel.hpp"
#include "core/KorvessanError.hpp"
#include "core/store/GraphicsStore.hpp"
#include "core/support/ErrorSentence.hpp"
#include "core/text/Unicode.hpp"
#include "media/graphics/GraphicMaker.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <memory>

namespace korvessan {

namespace {

// The film shows what the store now holds: the list, the cut and its player.
void reloadAfterChange(FilmModel& film) {
  film.refresh(true);
  film.playback().loadDisplayed(true);
  film.playback().preparePlayback(true);
}

}  // namespace

GraphicsModel::GraphicsModel(QObject* parent) : FilmSubModel(parent) {
  maker_.setMaxThreadCount(1);
}

GraphicsModel::~GraphicsModel() {
  // Clearing first drops the jobs not yet started, so the wait covers only the one running. A
  // result it posts afterwards finds `self` null and does nothing.
  maker_.clear();
  maker_.waitForDone();
}

void GraphicsModel::refresh(FilmModel& film) {
  if (film.runtime()) {
    try {
      setGraphics(film.runtime()->store().graphics().graphics());
    } catch (const std::exception&) {
      // The list on screen stays; the next reload tries again.
    }
  }
  // Sent even when there is no runtime or the read failed, unlike `graphicsChanged`, which needs a
  // different list.
  Q_EMIT refreshed();
}

void GraphicsModel::setGraphics(std::vector<Graphic> graphics) {
  if (graphics == graphics_) return;
  graphics_ = std::move(graphics);
  Q_EMIT graphicsChanged();
}

void GraphicsModel::setWordsNoteID(std::optional<std::string> id) {
  if (id == wordsNoteID_) return;
  wordsNoteID_ = std::move(id);
  Q_EMIT wordsNoteIDChanged();
}

void GraphicsModel::setDraft(std::map<std::string, std::string> draft) {
  if (draft == draft_) return;
  draft_ = std::move(draft);
  Q_EMIT draftChanged();
}

void GraphicsModel::openWords(const std::string& noteID, const Graphic& graphic) {
  // The draft goes in before the note ID, so a listener to `wordsNoteIDChanged` already finds the
  // words.
  setDraft(graphic.resolvedWords());
  setWordsNoteID(noteID);
}

void GraphicsModel::closeWords() {
  setWordsNoteID(std::nullopt);
  setDraft({});
}

std::optional<Graphic> GraphicsModel::graphicFor(const ReviewComment& note) const {
  for (const auto& graphic : graphics_)
    if (graphic.noteID == note.id) return graphic;
  return std::nullopt;
}

void GraphicsModel::type(const std::string& typed, const GraphicWord& slot) {
  std::string kept = typed;
  // A negative length is clamped to 0 and keeps nothing; cast to `size_t` unclamped it would
  // become a huge limit. With a length of 5, "café au" is kept as "café ".
  if (slot.maxLength && int64_t(text::graphemeCount(typed)) > *slot.maxLength)
    kept = text::graphemePrefix(typed, size_t(std::max<int64_t>(*slot.maxLength, 0)));
  auto draft = draft_;
  draft[slot.key] = kept;
  setDraft(std::move(draft));
}

void GraphicsModel::begin(const std::string& name) {
  // Jobs on one graphic can overlap: two begins count to 2 but signal once, and only the second
  // `end` brings the count to 0 and unmarks the name.
  if (running_[name]++ > 0) return;
  rendering_.insert(name);
  Q_EMIT renderingChanged();
}

void GraphicsModel::end(const std::string& name) {
  auto found = running_.find(name);
  if (found == running_.end() || --found->second > 0) return;
  running_.erase(found);
  rendering_.erase(name);
  Q_EMIT renderingChanged();
}

void GraphicsModel::waitForDone() {
  maker_.waitForDone();
  // An idle pool has only posted its results. Delivering them here means `end` and the reload have
  // run before this returns.
  QCoreApplication::sendPostedEvents();
}

void GraphicsModel::changeWords(FilmModel& film, const Graphic& graphic) {
  std::map<std::string, std::string> send;
  for (const auto& [key, text] : draft_) {
    const auto current = graphic.text(key);
    // With title "A" and sub "B" on the graphic and a draft of "A" and "C", only sub is sent.
    if (!current || *current != text) send[key] = text;
  }
  // Copied, like `send`, before `closeWords` clears the members; a failed change needs both to
  // reopen the popover.
  const std::optional<std::string> noteID = wordsNoteID_;
  closeWords();
  if (send.empty()) return;

  if (film.isPreview()) {
    for (auto& held : graphics_) {
      if (held.name != graphic.name) continue;
      Graphic before = held;
      auto changed = graphics_;
      for (auto& one : changed)
        if (one.name == graphic.name) {
          for (const auto& [key, text] : send) one.directorWords[key] = text;
          break;
        }
      // This replaces the list `held` refers into, so `before` is copied earlier and the loop is
      // left right after.
      setGraphics(std::move(changed));
      film.registerUndo("Change Words",
                        [before](FilmModel& model) { model.graphics().put(model, before, "Put back"); });
      return;
    }
    return;
  }
  if (!film.runtime()) return;

  const std::string name = graphic.name;
  begin(name);
  QPointer<GraphicsModel> self(this);
  QPointer<FilmModel> owner(&film);
  // Shared ownership keeps the runtime alive while the worker uses it; `self` and `owner` are
  // checked only back on the main thread.
  std::shared_ptr<ToolRuntime> runtime = film.sharedRuntime();
  maker_.start([self, owner, runtime, name, send, noteID, graphic] {
    std::optional<Graphic> before;
    std::string failure;
    try {
      before = GraphicMaker::changeWords(runtime->store(), name, send).first;
    } catch (const std::exception& e) {
      failure = sentenceOf(e);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, owner, name, send, noteID, graphic, before, failure] {
          if (!self) return;
          // Comes before the check on `owner`, so the name is unmarked on success and failure
          // alike.
          self->end(name);
          if (!owner) return;
          if (before) {
            // Registered only once the change has succeeded, so a failed one leaves no undo step.
            owner->registerUndo("Change Words", [version = *before](FilmModel& model) {
              model.graphics().put(model, version, "Put back");
            });
            reloadAfterChange(*owner);
            return;
          }
          owner->state().setError(failure);
          // What was typed is not lost: the popover comes back with it,
          // unless the director opened another meanwhile.
          if (noteID && !self->wordsNoteID_) {
            // `send` holds only the changed slots, so they are laid over the graphic's full words
            // to refill the others.
            auto words = graphic.resolvedWords();
            for (const auto& [key, text] : send) words[key] = text;
            self->setDraft(std::move(words));
            self->setWordsNoteID(noteID);
          }
        },
        Qt::QueuedConnection);
  });
}

void GraphicsModel::put(FilmModel& film, const Graphic& version, const std::string& summary) {
  const Graphic* found = nullptr;
  for (const auto& held : graphics_)
    if (held.name == version.name) {
      found = &held;
      break;
    }
  if (!found) return;
  const std::string other = summary == "Put back" ? "You changed" : "Put back";
  // `leaving` copies the version held now, before it is replaced, so the opposite step can bring
  // it back.
  film.registerUndo("Change Words",
                    [leaving = *found, other](FilmModel& model) { model.graphics().put(model, leaving, other); });
  if (film.isPreview()) {
    auto changed = graphics_;
    for (auto& one : changed)
      if (one.name == version.name) {
        one = version;
        break;
      }
    setGraphics(std::move(changed));
    return;
  }
  if (!film.runtime()) return;

  const std::string name = version.name;
  const std::string words = summary + " the words of " + version.spokenName();
  begin(name);
  QPointer<GraphicsModel> self(this);
  QPointer<FilmModel> owner(&film);
  std::shared_ptr<ToolRuntime> runtime = film.sharedRuntime();
  maker_.start([self, owner, runtime, version, name, words] {
    std::string failure;
    bool done = false;
    try {
      GraphicMaker::restoreWords(runtime->store(), version, words);
      done = true;
    } catch (const std::exception& e) {
      failure = sentenceOf(e);
    }
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, owner, name, done, failure] {
          if (!self) return;
          self->end(name);
          if (!owner) return;
          if (done)
            reloadAfterChange(*owner);
          else
            owner->state().setError(failure);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace korvessan
