#pragma once

// For a scope, numbers in the C library's own formatting are written with a
// decimal comma, as a German desktop session has them: the locale is made
// afresh in a test folder, so no installed locale is needed.

#include "../cli/Subprocess.hpp"
#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

namespace korvessan::testing {

class CommaLocale {
public:
  CommaLocale() {
    auto made = subprocess::runProgram(
        {"localedef", "-i", "de_DE", "-f", "UTF-8", (folder_.path() / "de_DE.UTF-8").string()}, std::string());
    if (made.status != 0) ADD_FAILURE() << "localedef failed: " << made.err;
    path_.emplace("LOCPATH", folder_.path().string());
    if (const char* was = std::setlocale(LC_NUMERIC, nullptr)) was_ = was;
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) ADD_FAILURE() << "the comma locale could not be set";
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    if (std::string(text) != "1,5") ADD_FAILURE() << "the locale writes 1.5 as " << text;
  }
  ~CommaLocale() { std::setlocale(LC_NUMERIC, was_.c_str()); }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

private:
  TestFolder folder_;
  std::optional<ScopedEnv> path_;
  std::string was_ = "C";
};

}  // namespace korvessan::testing
