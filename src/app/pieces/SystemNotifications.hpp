#pragma once

// Where the application's events reach the director: dropped when their kind
// is switched off, held during a screening, a toast when the main window
// already shows the room they concern, else a desktop notification whose
// click leads back to the film and room. `DeliveryWatch` turns a film's
// export jobs into one "is delivered" notification per batch.
//
// Process-wide, main thread only.

#include "app/models/PlatformServices.hpp"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class AppModel;
class FilmModel;

namespace SystemNotifications {

// What posting asks of the desktop; the application binds it to its window
// and the notification server, tests to a fake.
struct Desktop {
  // The application is active and its focused window is the main window.
  std::function<bool()> mainWindowFocused;
  std::function<void(const NotificationRequest&)> notify;
  // Asks the server who it is; `answered` runs on the main thread once it
  // answers or fails.
  std::function<void(std::function<void()> answered)> serverInformation;
};

struct Held {
  std::string title;
  std::string body;
  std::string key;
  bool operator==(const Held&) const = default;
};

// Binds the desktop alone, for callers without an application model.
void setDesktop(Desktop desktop);
// Binds the desktop and sends the application model's events through `post`;
// once per process (later calls replace the desktop).
void install(AppModel& app, Desktop desktop);
// The film window's: follows the open film, releasing held notifications
// when a screening ends, watching its deliveries and asking for permission
// once it has turnovers.
void follow(AppModel& app);

void post(const std::string& title, const std::string& body, const std::string& key, FilmModel* film);
// Posts every held notification again, oldest first, emptied before.
void releaseHeld(FilmModel* film);
const std::vector<Held>& held();
// The desktop has no permission to ask for: `then` runs once the server
// answered who it is. Without a desktop, never.
void requestPermission(std::function<void()> then);
void requestPermissionIfNeeded();
// The desktop's notification settings: `gnome-control-center notifications`
// when it is on PATH, else nothing. True when one was started.
bool openSystemSettings();
// The desktop refuses this application's notifications: GNOME's switch for
// it is off. Where the schema is not installed nothing refuses. The desktop
// asks no permission, so there is no state of not having asked.
bool deniedByDesktop();
// The same over another schema id, for a desktop without GNOME's (tests).
bool deniedByDesktop(const char* schemaID);
inline constexpr const char* applicationSchema = "org.gnome.desktop.notifications.application";
inline constexpr const char* applicationPath = "/org/gnome/desktop/notifications/application/korvessan/";
// Forgets the desktop and what is held (tests).
void reset();

}  // namespace SystemNotifications

// The export jobs started for a screening copy or an editing-app timeline:
// deliveries the director never asked to be told of.
namespace ScreeningCopy {
std::set<std::string>& jobIDs();
}

namespace DeliveryWatch {
// Call whenever the film's job statuses change.
void check(FilmModel& film);
// "2 files, 3.4 MB.": the count and the sizes' sum in SI units.
std::string body(const std::vector<std::string>& paths);
}  // namespace DeliveryWatch

}  // namespace korvessan
