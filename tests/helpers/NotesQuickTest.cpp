// Qt Quick Test over the notes views: every QML file of the application is
// known as a type of "Korvessan", read from the source tree, and the kit's
// and the notes' C++ types are registered as the application does.
#include "app/kit/KitTypes.hpp"
#include "app/rooms/library/LoopingPlayer.hpp"
#include "app/rooms/notes/NoteFieldTypes.hpp"
#include "support/PrivateTemp.hpp"

#include <QDirIterator>
#include <QFileInfo>
#include <QQmlEngine>
#include <QtQuickTest>

#include <stdlib.h>

namespace {

// Before Qt starts: no desktop, the software scene graph, our own settings.
const bool environment = [] {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ::setenv("QT_QUICK_BACKEND", "software", 0);
  ::setenv("GSETTINGS_BACKEND", "memory", 0);
  ::setenv("KORVESSAN_TESTING", "1", 0);
  return true;
}();

}  // namespace

class NotesQuickSetup : public QObject {
  Q_OBJECT
public Q_SLOTS:
  void applicationAvailable() {
    (void)environment;
    korvessan::Kit::registerTypes();
    korvessan::Notes::registerFieldTypes();
    korvessan::registerLibraryTypes();
    QDirIterator files(QStringLiteral(KORVESSAN_APP_SOURCE), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QFileInfo file(files.next());
      qmlRegisterType(QUrl::fromLocalFile(file.absoluteFilePath()), "Korvessan", 1, 0,
                      file.baseName().toUtf8().constData());
    }
  }
};

QUICK_TEST_MAIN_WITH_SETUP(notes_qml_tests, NotesQuickSetup)

#include "NotesQuickTest.moc"
