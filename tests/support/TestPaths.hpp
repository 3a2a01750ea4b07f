#pragma once

// The places of this build that tests start programs from or read files in.
// Each is a function defined in a small generated file of its executable
// (korvessan_test_path in cmake/KorvessanModule.cmake), and KORVESSAN_BINARY
// and its like are calls of them: no compile line holds a path of the
// checkout, so the compiler cache serves every other file of the tests to
// another worktree or a fresh clone.
const char* korvessanTestPath_KORVESSAN_BINARY();
const char* korvessanTestPath_KORVESSAN_SOURCE_DIR();
const char* korvessanTestPath_KORVESSAN_APP_BINARY();
const char* korvessanTestPath_SCREEN_SAVER_STAND_IN();
const char* korvessanTestPath_STAND_IN_APP();
const char* korvessanTestPath_FAKE_AGENT();
const char* korvessanTestPath_STUB_SCRIPT_ENGINE();
