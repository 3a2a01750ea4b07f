#pragma once

// The buttons at the end of a toast card, left to right.

#include <optional>
#include <string>
#include <vector>

namespace korvessan {

struct ToastButton {
  enum class Role { second, action, dismiss };
  std::string title;
  Role role = Role::dismiss;
  friend bool operator==(const ToastButton&, const ToastButton&) = default;
};

// A button shows only when the toast names it and the host gives its
// callback; the card always ends with the action or "Dismiss".
std::vector<ToastButton> toastButtons(const std::optional<std::string>& actionTitle, bool hasAction,
                                      const std::optional<std::string>& secondTitle, bool hasSecond);

}  // namespace korvessan
