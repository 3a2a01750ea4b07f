#pragma once

// The two steps of setting up a new film as the titlebar's pills show them,
// and which screen of the onboarding page a step shows.

#include "app/models/FilmValues.hpp"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <string>
#include <vector>

namespace korvessan {

class FilmModel;

namespace OnboardingSteps {

enum class PillState { done, current, notYet };

struct Pill {
  OnboardingStep step = OnboardingStep::brief;
  std::string title;
  int number = 1;
  PillState state = PillState::notYet;
  // "Brief, step 1 of 2, done".
  std::string accessible;
  // Only the done brief pill answers a click (it opens the brief sheet).
  bool clickable = false;
  std::string help;
};

std::vector<Pill> pills(OnboardingStep current);

enum class Page { brief, logging, drop };
// The footage step shows the logging page once an import runs or the film
// has a take, and never goes back while it has one.
Page page(OnboardingStep step, bool hasTakes, int importing);

}  // namespace OnboardingSteps

// The pills and the page for QML; re-read on the film's change signal.
class OnboardingStepsView : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* film READ film WRITE setFilm NOTIFY changed)
  Q_PROPERTY(QVariantList pills READ pills NOTIFY changed)
  Q_PROPERTY(QString page READ page NOTIFY changed)
public:
  using QObject::QObject;
  QObject* film() const;
  void setFilm(QObject* film);
  QVariantList pills() const;
  // "brief", "logging", "drop", or "" when the film isn't being set up.
  QString page() const;
  // A click on a pill: the done brief pill opens the brief sheet.
  Q_INVOKABLE void press(int index);

Q_SIGNALS:
  void changed();

private:
  std::optional<OnboardingStep> step() const;
  QPointer<FilmModel> film_;
  QMetaObject::Connection following_;
};

}  // namespace korvessan
