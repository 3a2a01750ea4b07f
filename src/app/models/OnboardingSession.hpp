#pragma once

// The draft of a new film while it is being set up: the title and brief being
// written, the required fields found empty, and the footage waiting to be
// imported until the film's saved brief is complete. One session per film
// model, made on first use; main thread only.

#include "core/directing/Brief.hpp"
#include "core/directing/FootageFolders.hpp"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

class OnboardingSession : public QObject {
  Q_OBJECT
public:
  // The three fields a new film must have before it goes on.
  enum class Field { title, logline, feeling };

  // The session of a film model, made on first use from what the film saved;
  // sessions of closed films are dropped then.
  static OnboardingSession& of(FilmModel& film);

  FilmModel* owner() const { return owner_.data(); }
  const std::string& title() const { return title_; }
  const Brief& brief() const { return brief_; }
  const std::set<Field>& missing() const { return missing_; }
  const std::vector<std::filesystem::path>& pending() const { return pending_; }
  const std::map<std::string, FootagePlace>& pendingPlaces() const { return pendingPlaces_; }
  // A wait before importing is running.
  bool waiting() const { return wait_ != nullptr; }

  void setTitle(std::string value);
  void setBrief(Brief value);

  // Queues footage not already waiting, with its places (a newer place
  // replaces an older one); imports at once, or with `wait` after a second
  // that each later `add` starts again, so a drop in pieces comes in as one.
  void add(const std::vector<std::filesystem::path>& footage, const std::map<std::string, FootagePlace>& places,
           bool wait);
  // Hands the waiting footage to the film's import once the film's saved
  // brief is complete; otherwise it keeps waiting.
  void importPending();
  // The title, logline and feeling all say something.
  bool canContinue() const;
  // Marks the required fields that are empty; when none is, names the film,
  // saves the draft brief and imports the footage that waited for it.
  void continueBrief();

  // How long `add` waits when asked to.
  static constexpr int waitMilliseconds = 1000;

Q_SIGNALS:
  void titleChanged();
  void briefChanged();
  void missingChanged();
  void pendingChanged();

private:
  explicit OnboardingSession(FilmModel& film);
  void cancelWait();

  QPointer<FilmModel> owner_;
  std::string title_;
  Brief brief_;
  std::set<Field> missing_;
  std::vector<std::filesystem::path> pending_;
  std::map<std::string, FootagePlace> pendingPlaces_;
  std::unique_ptr<QTimer> wait_;
};

}  // namespace korvessan
