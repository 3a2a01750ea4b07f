#include "app/shell/FilmActions.hpp"

#include "app/models/FilmModel.hpp"
#include "app/models/PlatformServices.hpp"
#include "core/model/PlainTime.hpp"
#include "core/store/DirectingStateStore.hpp"
#include "core/store/ProjectStore.hpp"
#include "tools/runtime/ToolRuntime.hpp"

#include <QClipboard>
#include <QGuiApplication>

namespace korvessan {

void FilmActions::copyTimecode() {
  const std::string text = PlainTime::text(film_.playback().position());
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  else if (platform_)
    platform_->setClipboard(text);
  film_.window().setToast(Toast::make("Copied " + text));
}

void FilmActions::confirmUnlockPicture() {
  if (!platform_) return;
  AlertRequest alert;
  alert.message = "Unlock picture?";
  alert.informative =
      "The editor can change the edit again, and the scenes that locked with the picture open again. Finishing work "
      "may need redoing. It’s recorded in History.";
  alert.buttons = {"Unlock Picture", "Cancel"};
  alert.destructive = 0;
  if (platform_->alert(alert) != 0) return;
  if (!film_.runtime()) return;
  try {
    film_.runtime()->store().directing().lockPicture(std::nullopt, false);
  } catch (const std::exception& e) {
    film_.state().setError(std::string(e.what()));
  }
  film_.refresh(true);
}

}  // namespace korvessan
