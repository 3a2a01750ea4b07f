#pragma once

// The note field's and the notes texts' C++ types in QML, in
// "Korvessan.Notes": the library model, the mention highlighter, the field's
// popup logic and the writer of runs of text. Once per process.

namespace korvessan::Notes {
void registerFieldTypes();
}  // namespace korvessan::Notes
