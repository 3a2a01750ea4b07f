#include "app/rooms/notes/NoteFieldTypes.hpp"

#include "app/pieces/Mentions.hpp"
#include "app/rooms/notes/MentionHighlighter.hpp"
#include "app/rooms/notes/NoteComposer.hpp"
#include "app/rooms/notes/NoteFieldCore.hpp"
#include "app/rooms/notes/OutsideInbox.hpp"
#include "app/rooms/notes/RunsWriter.hpp"

#include <QQmlEngine>

namespace korvessan::Notes {

void registerFieldTypes() {
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterSingletonType<LibraryModel>("Korvessan.Notes", 1, 0, "LibraryModel", [](QQmlEngine*, QJSEngine*) -> QObject* {
    QObject* shared = &LibraryModel::shared();
    QQmlEngine::setObjectOwnership(shared, QQmlEngine::CppOwnership);
    return shared;
  });
  qmlRegisterSingletonType<MentionsReader>("Korvessan.Notes", 1, 0, "MentionsReader",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new MentionsReader; });
  qmlRegisterType<MentionHighlighter>("Korvessan.Notes", 1, 0, "MentionHighlighter");
  qmlRegisterType<RunsWriter>("Korvessan.Notes", 1, 0, "RunsWriter");
  qmlRegisterType<NoteFieldCore>("Korvessan.Notes", 1, 0, "NoteFieldCore");
  qmlRegisterType<NoteComposer>("Korvessan.Notes", 1, 0, "NoteComposer");
  qmlRegisterType<OutsideInbox>("Korvessan.Notes", 1, 0, "OutsideInbox");
}

}  // namespace korvessan::Notes
