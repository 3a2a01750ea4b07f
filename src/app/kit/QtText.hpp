#pragma once

// The core speaks UTF-8 std::string; the views speak QString.

#include <QString>

#include <string>

namespace korvessan {

inline QString q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace korvessan
