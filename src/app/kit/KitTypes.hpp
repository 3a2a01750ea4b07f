#pragma once

class QQmlEngine;

namespace korvessan::Kit {

// Makes the kit's C++ types known to QML as "Korvessan.Kit" and pins the
// controls' style; once per process, before the first engine loads a view.
void registerTypes();
// Lets an engine find the application's own QML module, "Korvessan", whose
// files the executable holds as resources.
void addImportPath(QQmlEngine& engine);

}  // namespace korvessan::Kit
