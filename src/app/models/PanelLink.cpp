/*
 * Passes panel requests to the opener last set, and logs a warning and returns false when there is
 * none or it declines.
 */
#include "app/models/PanelLink.hpp"

#include "core/support/KorvessanLog.hpp"

#include <utility>

namespace korvessan::PanelLink {

namespace {

Open& shown() {
  static Open open;
  return open;
}

}  // namespace

void setOpen(Open open) {
  shown() = std::move(open);
}

bool open(QObject* asker, const PanelRequest& request, Done done) {
  if (shown() && shown()(asker, request, std::move(done))) return true;
  KorvessanLog::warning("No window to show the panel “" + request.title + "” in.", "app");
  return false;
}

}  // namespace korvessan::PanelLink
