// Saving the film's brief, with the change of shape it may bring.

#include "app/models/FilmModel.hpp"
#include "core/Ids.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/BriefStore.hpp"
#include "core/store/ProjectLibrary.hpp"
#include "core/store/ProjectStore.hpp"
#include "core/text/Unicode.hpp"
#include "tools/runtime/ToolRuntime.hpp"

namespace korvessan {

std::optional<std::string> FilmDirector::saveBrief(const Brief& brief, bool fill, bool* stored) {
  std::optional<std::string> message;
  if (stored) *stored = true;
  Brief saved = brief;
  if (saved.shape != film_.brief().shape) {
    const FilmImports::ReshapeResult reshaped = film_.imports().reshape(saved.shape, fill);
    // A refused reshape has told the director why; the rest of the brief
    // is saved with the shape the film keeps.
    if (reshaped.ok)
      message = reshaped.note;
    else
      saved.shape = film_.brief().shape;
  }
  film_.state().setBrief(saved);
  if (film_.runtime()) {
    try {
      film_.runtime()->store().brief().saveBrief(saved, LibraryFolders::stylesFolder());
    } catch (const std::exception& e) {
      film_.state().setError(plainFailure(e));
      if (stored) *stored = false;
    }
    film_.refresh(true);
    // Studies of references the brief no longer lists go, written or not.
    if (!film_.isPreview()) film_.styles().cleanUpReferences(saved);
  }
  return message;
}

void FilmDirector::renameFilm(const std::string& name) {
  const std::string trimmed = text::trimmed(name);
  if (!film_.project() || trimmed.empty()) return;
  const std::string before = film_.project()->name;
  if (trimmed == before) return;
  if (ToolRuntime* runtime = film_.runtime()) {
    const bool done = tryStore(film_, [&] {
      ProjectStore& store = runtime->store();
      store.update(film_.project()->editRevision, text::lowercased(newUpperUUID()), "rename:" + trimmed,
                   "Named the film " + trimmed, [&](Project& p) { p.name = trimmed; });
    });
    if (done) {
      // The films list reads names from the library; a library that can't
      // be written only leaves the list a step behind.
      try {
        ProjectLibrary library;
        library.registerStore(runtime->store());
      } catch (const std::exception&) {
      }
    }
    film_.refresh(true);
  }
  film_.registerUndo("Rename Film", [before](FilmModel& model) { model.director().renameFilm(before); });
}

}  // namespace korvessan
