#pragma once

// Recording an editor agent's calls for the director's live list: each call
// is worded as one line when it starts and stored under the editor run named
// by KORVESSAN_RUN_ID. Recording never fails a call.

#include "core/json/Json.hpp"
#include "tools/activity/EditorActivityLog.hpp"

#include <atomic>
#include <optional>
#include <string>

namespace korvessan {

class ProjectStore;

namespace EditorActivityLog {

// False in the application, whose own calls are not the editor's.
inline std::atomic<bool> isEnabled{true};

// KORVESSAN_RUN_ID, read at every use; none when unset or empty.
std::optional<std::string> runID();

// What the wording reads of the film: each read that fails leaves its part
// empty; the notes are read only when a rule asks for a note's number.
Context loadContext(ProjectStore& store);

// Loads the context, words the call and stores its line. Never throws.
void record(const std::string& tool, const JSONValue& arguments, ProjectStore& store,
            const std::optional<std::string>& runID);

}  // namespace EditorActivityLog

}  // namespace korvessan
