/*
 * Works out the pills and the page from the onboarding step with plain functions, then turns the
 * results into strings and maps for QML. The view keeps no copy of them: each read asks the film
 * again, and the film's derivedChanged, passed on as changed, tells QML to read. With no film or
 * no current step the pills are empty, the page is "" and a press does nothing.
 */
#include "app/rooms/onboarding/OnboardingSteps.hpp"

#include "app/models/FilmImports.hpp"
#include "app/models/FilmModel.hpp"

namespace korvessan {

namespace OnboardingSteps {

std::vector<Pill> pills(OnboardingStep current) {
  std::vector<Pill> out;
  const std::pair<OnboardingStep, const char*> steps[] = {{OnboardingStep::brief, "Brief"},
                                                          {OnboardingStep::footage, "Script, story or footage"}};
  for (const auto& [step, title] : steps) {
    Pill p;
    p.step = step;
    p.title = title;
    // Both the number and the comparison below lean on the enum's values: brief must be 0 and
    // footage 1 to fit the fixed "of 2".
    p.number = int(step) + 1;
    p.state = step < current ? PillState::done : step == current ? PillState::current : PillState::notYet;
    const char* word = p.state == PillState::done ? "done" : p.state == PillState::current ? "current" : "not yet";
    p.accessible = p.title + ", step " + std::to_string(p.number) + " of 2, " + word;
    // On the footage step brief compares lower, so it is done and clickable; on the brief step
    // neither pill is.
    p.clickable = p.state == PillState::done && step == OnboardingStep::brief;
    if (p.clickable) p.help = "Edit the brief (Ctrl+B)";
    out.push_back(std::move(p));
  }
  return out;
}

// A running import is enough without takes; if it ends and leaves no asset, the drop page returns.
Page page(OnboardingStep step, bool hasTakes, int importing) {
  if (step == OnboardingStep::brief) return Page::brief;
  return hasTakes || importing >= 1 ? Page::logging : Page::drop;
}

}  // namespace OnboardingSteps

QObject* OnboardingStepsView::film() const {
  return film_.data();
}

void OnboardingStepsView::setFilm(QObject* object) {
  // An object of another type casts to null and so clears the film.
  auto* film = qobject_cast<FilmModel*>(object);
  if (film_ == film) return;
  // Without this the former film would go on sending changed to this view.
  QObject::disconnect(following_);
  film_ = film;
  if (film) following_ = connect(film, &FilmModel::derivedChanged, this, &OnboardingStepsView::changed);
  Q_EMIT changed();
}

std::optional<OnboardingStep> OnboardingStepsView::step() const {
  if (!film_) return std::nullopt;
  return film_->rooms().onboardingStep();
}

QVariantList OnboardingStepsView::pills() const {
  QVariantList out;
  const auto current = step();
  if (!current) return out;
  for (const auto& p : OnboardingSteps::pills(*current)) {
    const char* state = p.state == OnboardingSteps::PillState::done      ? "done"
                        : p.state == OnboardingSteps::PillState::current ? "current"
                                                                         : "notYet";
    out.push_back(QVariantMap{{"title", QString::fromStdString(p.title)},
                              {"number", p.number},
                              {"state", QString::fromLatin1(state)},
                              {"accessible", QString::fromStdString(p.accessible)},
                              {"clickable", p.clickable},
                              {"help", QString::fromStdString(p.help)}});
  }
  return out;
}

QString OnboardingStepsView::page() const {
  const auto current = step();
  if (!current) return {};
  // A step exists only when film_ is set, so it can be used here without a test.
  const bool hasTakes = film_->project() && !film_->project()->assets.empty();
  switch (OnboardingSteps::page(*current, hasTakes, film_->imports().importingFootage())) {
    case OnboardingSteps::Page::brief:
      return QStringLiteral("brief");
    case OnboardingSteps::Page::logging:
      return QStringLiteral("logging");
    case OnboardingSteps::Page::drop:
      return QStringLiteral("drop");
  }
  return {};
}

void OnboardingStepsView::press(int index) {
  const auto current = step();
  if (!current) return;
  // The pills are worked out anew at the click, so an index from an outdated list can't open the
  // sheet on the wrong step.
  const auto all = OnboardingSteps::pills(*current);
  if (index < 0 || index >= int(all.size()) || !all[size_t(index)].clickable) return;
  film_->state().setSheet(ActiveSheet::brief);
}

}  // namespace korvessan
