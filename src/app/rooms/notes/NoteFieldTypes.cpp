/*
 * Registers three QML types as version 1.0 of "Korvessan.Notes", after the shared pieces' own; a
 * static flag makes each later call return at once, so nothing is registered twice.
 */
#include "app/rooms/notes/NoteFieldTypes.hpp"

#include "app/pieces/PiecesTypes.hpp"
#include "app/rooms/notes/NoteComposer.hpp"
#include "app/rooms/notes/NoteFieldCore.hpp"
#include "app/rooms/notes/OutsideInbox.hpp"

#include <QQmlEngine>

namespace korvessan::Notes {

void registerFieldTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  Pieces::registerTypes();
  qmlRegisterType<NoteFieldCore>("Korvessan.Notes", 1, 0, "NoteFieldCore");
  qmlRegisterType<NoteComposer>("Korvessan.Notes", 1, 0, "NoteComposer");
  qmlRegisterType<OutsideInbox>("Korvessan.Notes", 1, 0, "OutsideInbox");
}

}  // namespace korvessan::Notes
