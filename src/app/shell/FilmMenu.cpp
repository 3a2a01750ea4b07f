/*
 * Builds the film menu as a list of entries whose actions hold guarded pointers to the models, so
 * an entry chosen after its model is gone does nothing.
 */
#include "app/shell/FilmMenu.hpp"

#include "app/models/AppModel.hpp"
#include "app/models/FilmModel.hpp"

#include <QPointer>

namespace korvessan {

namespace {

// Sets the title and action alone; the other fields keep their defaults.
GateMenuEntry choice(std::string title, std::function<void()> action) {
  GateMenuEntry e;
  e.title = std::move(title);
  e.action = std::move(action);
  return e;
}

}  // namespace

std::vector<GateMenuEntry> FilmMenu::entries(AppModel* app, FilmModel& film) {
  std::vector<GateMenuEntry> out;
  if (app) {
    // The application outlives its film windows, but not a menu left open.
    QPointer<AppModel> owner(app);
    out.push_back(choice("Films…", [owner] {
      if (owner) owner->closeFilm();
    }));
    out.push_back(GateMenuEntry::separator());
    // Read once while the menu is built. The path is copied into its action, since this list is
    // gone by the time an entry is chosen.
    const auto films = app->openableFilms();
    for (std::size_t i = 0; i < films.size() && i < 8; ++i)
      out.push_back(choice(films[i].name, [owner, path = films[i].path] {
        if (owner) owner->open(std::filesystem::path(path));
      }));
  }
  out.push_back(GateMenuEntry::separator());
  QPointer<FilmModel> shown(&film);
  out.push_back(choice("Edit the Brief…", [shown] {
    if (shown) shown->state().setSheet(ActiveSheet::brief);
  }));
  return out;
}

}  // namespace korvessan
