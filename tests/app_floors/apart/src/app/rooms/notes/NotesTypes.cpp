// Lets QML that imports Korvessan.Notes 1.0 create a NoteCounter.
void registerTypes() {
  qmlRegisterType<NoteCounter>("Korvessan.Notes", 1, 0, "NoteCounter");
}
