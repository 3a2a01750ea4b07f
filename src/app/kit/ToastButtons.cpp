/*
 * Lists a toast's buttons: the second one if it can be used, then one closing button, so the list
 * is never empty.
 */
#include "app/kit/ToastButtons.hpp"

namespace korvessan {

std::vector<ToastButton> toastButtons(const std::optional<std::string>& actionTitle, bool hasAction,
                                      const std::optional<std::string>& secondTitle, bool hasSecond) {
  std::vector<ToastButton> buttons;
  if (secondTitle && hasSecond) buttons.push_back({*secondTitle, ToastButton::Role::second});
  // A title without its callback falls to "Dismiss".
  if (actionTitle && hasAction)
    buttons.push_back({*actionTitle, ToastButton::Role::action});
  else
    buttons.push_back({"Dismiss", ToastButton::Role::dismiss});
  return buttons;
}

}  // namespace korvessan
