/*
 * Lets QML that imports Korvessan.Notes 1.0 create a NoteTally.
 */
#include "app/rooms/notes/NoteTally.hpp"

void registerTypes() {
  qmlRegisterType<korvessan::NoteTally>("Korvessan.Notes", 1, 0, "NoteTally");
}
