/*
 * Hooks into the application's program record on the first instance() call, after which each
 * change it reports goes out as changed().
 */
#include "app/models/EditorProgramsWatch.hpp"

#include "app/models/EditorSetup.hpp"

namespace korvessan {

EditorProgramsWatch& EditorProgramsWatch::instance() {
  static EditorProgramsWatch* watch = [] {
    // Never deleted, so the w captured in onChange stays valid.
    auto* w = new EditorProgramsWatch;
    EditorPrograms& p = applicationEditorPrograms();
    // Whoever told of changes before still does.
    auto before = std::move(p.onChange);
    p.onChange = [w, before] {
      if (before) before();
      Q_EMIT w->changed();
    };
    return w;
  }();
  return *watch;
}

}  // namespace korvessan
