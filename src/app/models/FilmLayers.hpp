#pragma once

// The film window's own state that no store holds: its layers (the toast, the
// editor popover, the command palette, the shortcuts overlay and the sweep's
// token), what the system banners watch (the network, takes whose file is
// missing), the onboarding page's dismissal and the previews' ready assembly,
// and, until their rooms have parts of their own, the dailies scene and take
// open and the styles and references being learned. Owned by the film model
// and reached as `film.layers()`; each field tells its own signal, and the
// film model's `derivedChanged` after it.

#include "app/kit/KitValues.hpp"

#include <QObject>

#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvessan {

class FilmModel;

class FilmLayers : public QObject {
  Q_OBJECT
public:
  explicit FilmLayers(FilmModel& film) : film_(film) {}

  const std::optional<Toast>& toast() const { return toast_; }
  bool showEditorPopover() const { return showEditorPopover_; }
  bool showCommandMenu() const { return showCommandMenu_; }
  bool showShortcuts() const { return showShortcuts_; }
  // Raised once for each delivered turnover announced; the window sweeps on each change.
  int sweepToken() const { return sweepToken_; }
  bool offline() const { return offline_; }
  int missingTakes() const { return missingTakes_; }
  bool onboardingDismissed() const { return onboardingDismissed_; }
  // In previews, shows the assembly as ready.
  bool previewAssemblyReady() const { return previewAssemblyReady_; }
  const std::optional<std::string>& selectedSceneID() const { return selectedSceneID_; }
  const std::optional<std::string>& openTakeID() const { return openTakeID_; }
  // The progress line while a style or a technique is learned, the brief
  // references being studied, and each reference's last failure.
  const std::optional<std::string>& learning() const { return learning_; }
  const std::set<std::string>& studyingReferences() const { return studyingReferences_; }
  const std::map<std::string, std::string>& referenceProblems() const { return referenceProblems_; }

  void setToast(std::optional<Toast> value);
  void setShowEditorPopover(bool value);
  void setShowCommandMenu(bool value);
  void setShowShortcuts(bool value);
  void setSweepToken(int value);
  void setOffline(bool value);
  void setMissingTakes(int value);
  void setOnboardingDismissed(bool value);
  void setPreviewAssemblyReady(bool value);
  void setSelectedSceneID(std::optional<std::string> value);
  void setOpenTakeID(std::optional<std::string> value);
  void setLearning(std::optional<std::string> value);
  void setStudyingReferences(std::set<std::string> value);
  void setReferenceProblems(std::map<std::string, std::string> value);
  // In place, which always tells.
  void raiseSweepToken();

Q_SIGNALS:
  void toastChanged();
  void showEditorPopoverChanged();
  void showCommandMenuChanged();
  void showShortcutsChanged();
  void sweepTokenChanged();
  void offlineChanged();
  void missingTakesChanged();
  void onboardingDismissedChanged();
  void previewAssemblyReadyChanged();
  void selectedSceneIDChanged();
  void openTakeIDChanged();
  void learningChanged();
  void studyingReferencesChanged();
  void referenceProblemsChanged();

private:
  template <class T>
  void assign(T& field, T value, void (FilmLayers::*signal)());
  void told(void (FilmLayers::*signal)());

  FilmModel& film_;
  std::optional<Toast> toast_{};
  bool showEditorPopover_ = false;
  bool showCommandMenu_ = false;
  bool showShortcuts_ = false;
  int sweepToken_ = 0;
  bool offline_ = false;
  int missingTakes_ = 0;
  bool onboardingDismissed_ = false;
  bool previewAssemblyReady_ = false;
  std::optional<std::string> selectedSceneID_{};
  std::optional<std::string> openTakeID_{};
  std::optional<std::string> learning_{};
  std::set<std::string> studyingReferences_{};
  std::map<std::string, std::string> referenceProblems_{};
};

}  // namespace korvessan
