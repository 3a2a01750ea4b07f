/*
 * Registers the shared pieces with QML under one module name and version, behind a flag that makes
 * repeat calls harmless. Some types are registered here directly, while others do it through their
 * own static method. The singletons differ in ownership: the library belongs to C++, and the small
 * readers belong to the engine that asked for them.
 */
#include "app/pieces/PiecesTypes.hpp"

#include "app/pieces/BoardPainter.hpp"
#include "app/pieces/EditorStopModel.hpp"
#include "app/pieces/EditorWaitingModel.hpp"
#include "app/pieces/FilePanel.hpp"
#include "app/pieces/FlowLayout.hpp"
#include "app/pieces/MadeView.hpp"
#include "app/pieces/MentionHighlighter.hpp"
#include "app/pieces/Mentions.hpp"
#include "app/pieces/NotesParts.hpp"
#include "app/pieces/PrepTexts.hpp"
#include "app/pieces/RunsWriter.hpp"
#include "app/pieces/SettingsPages.hpp"
#include "app/pieces/SettingsPreferences.hpp"

#include <QQmlEngine>

namespace korvessan {

void Pieces::registerTypes() {
  // A plain flag without a lock, so the calls belong on one thread.
  static bool done = false;
  if (done) return;
  done = true;
  qmlRegisterType<SettingsPages>("Korvessan.Pieces", 1, 0, "SettingsPages");
  // QML must know the type to resolve the attached property, yet views can't create one; the
  // message is what they get if they try.
  qmlRegisterUncreatableType<SettingsValues>("Korvessan.Pieces", 1, 0, "SettingsValues",
                                             "SettingsValues is only an attached property.");
  qmlRegisterType<SettingsPreferences>("Korvessan.Pieces", 1, 0, "SettingsPreferences");
  qmlRegisterSingletonType<LibraryModel>("Korvessan.Pieces", 1, 0, "LibraryModel",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* {
                                           QObject* shared = &LibraryModel::shared();
                                           // Without this the engine would own the object it is
                                           // handed and delete the shared library on its way out,
                                           // while C++ code still uses it.
                                           QQmlEngine::setObjectOwnership(shared, QQmlEngine::CppOwnership);
                                           return shared;
                                         });
  // Each engine gets its own reader and deletes it; the reader holds no state, so nothing is lost.
  qmlRegisterSingletonType<MentionsReader>("Korvessan.Pieces", 1, 0, "MentionsReader",
                                           [](QQmlEngine*, QJSEngine*) -> QObject* { return new MentionsReader; });
  qmlRegisterType<MadeView>("Korvessan.Pieces", 1, 0, "MadeView");
  qmlRegisterType<FlowLayout>("Korvessan.Pieces", 1, 0, "FlowLayout");
  qmlRegisterType<RunsWriter>("Korvessan.Pieces", 1, 0, "RunsWriter");
  qmlRegisterType<MentionHighlighter>("Korvessan.Pieces", 1, 0, "MentionHighlighter");
  qmlRegisterSingletonType<NotesParts>("Korvessan.Pieces", 1, 0, "NotesParts",
                                       [](QQmlEngine*, QJSEngine*) -> QObject* { return new NotesParts; });
  qmlRegisterType<EditorStopModel>("Korvessan.Pieces", 1, 0, "EditorStopModel");
  qmlRegisterType<EditorWaitingModel>("Korvessan.Pieces", 1, 0, "EditorWaitingModel");
  BoardSketch::registerType();
  FilePanel::registerType();
  PrepTexts::registerType();
}

}  // namespace korvessan
