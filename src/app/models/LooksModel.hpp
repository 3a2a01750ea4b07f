#pragma once

// The look sheet's state: the film's stored look as last read, the looks
// offered as tiles, the look being edited (the draft) and where it will go,
// and the pictures: the frame at the playhead, up to five stills of the cut,
// the draft drawn on them, a plain copy to compare with and a small picture
// per tile. Main thread. Drawing runs on the thread pool on inputs taken when
// it starts, and comes back here by queued calls; one draft render runs at a
// time, and however many edits arrive meanwhile, one more follows it.

#include "app/models/FilmSubModel.hpp"
#include "app/models/LookPreview.hpp"
#include "core/assets/Looks.hpp"
#include "media/looks/LooksLibrary.hpp"

#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class FilmModel;
class LooksWatcher;

class LooksModel : public FilmSubModel {
  Q_OBJECT
public:
  using Frame = LookFrame;
  struct Still {
    std::string id;  // the scene's id, or the still's time as text
    std::string label;
    Frame frame;
  };
  struct Rendered {
    QImage picture;  // the draft on the main picture; null: none
    QImage plain;    // the main picture without a look
    std::map<std::string, QImage> stills;
    std::map<std::string, QImage> tiles;  // "none": without a look
  };

  explicit LooksModel(QObject* parent = nullptr);
  ~LooksModel() override;

  // The observed fields.
  const FilmLook& look() const { return look_; }
  void setLook(FilmLook value);
  // Stores a look for the film (no scene) or a scene (none removes the
  // scene's own), reloads, and registers "Change Look" when the store took it.
  void setLook(FilmModel& film, const std::optional<LookSettings>& settings, const std::optional<std::string>& sceneID);
  const std::map<std::string, std::vector<std::string>>& proposals() const { return proposals_; }
  void setProposals(std::map<std::string, std::vector<std::string>> value);
  const std::vector<LookGroup>& groups() const { return groups_; }
  void setGroups(std::vector<LookGroup> value);
  const std::optional<std::string>& selectedID() const { return selectedID_; }
  void setSelectedID(std::optional<std::string> value);
  const LookSettings& draft() const { return draft_; }
  void setDraft(LookSettings value);
  const std::map<std::string, double>& remembered() const { return remembered_; }
  void setRemembered(std::map<std::string, double> value);
  const std::optional<std::string>& applyTo() const { return applyTo_; }
  // The footer's choice of scene, which also drops the film's-look choice.
  void setApplyTo(std::optional<std::string> value);
  bool useFilmLook() const { return useFilmLook_; }
  void setUseFilmLook(bool value);
  bool comparing() const { return comparing_; }
  void setComparing(bool value);
  const std::optional<std::string>& largeStill() const { return largeStill_; }
  void setLargeStill(std::optional<std::string> value);
  const std::vector<Still>& stills() const { return stills_; }
  const std::optional<Frame>& current() const { return current_; }
  const Rendered& rendered() const { return rendered_; }

  // The bookkeeping.
  bool watching() const { return watcher_ != nullptr; }
  int64_t generation() const { return generation_; }
  int64_t detectedFor() const { return detectedFor_; }
  bool rendering() const { return rendering_; }
  bool pendingRender() const { return pendingRender_; }
  const std::optional<std::string>& plainKey() const { return plainKey_; }
  // Draft renders started since the model was made (tests).
  int64_t draftRenders() const { return draftRenders_; }

  void refresh(FilmModel& film);
  void open(FilmModel& film, const std::optional<std::string>& noteID);
  void close(FilmModel& film);
  void reloadGroups(FilmModel& film);
  void select(const std::optional<LookEntry>& entry);
  void setStrength(double x);
  bool isOn(LookFilter f) const;
  void setOn(LookFilter f, bool on);
  double amount(LookFilter f) const;
  void setAmount(LookFilter f, double x);
  std::string option(LookFilter f) const;
  void setOption(LookFilter f, const std::string& value);
  void chooseFilmLook();
  void use(FilmModel& film);
  LookSettings applied(const std::optional<std::string>& sceneID) const;
  bool sceneHasOwnLook(const std::optional<std::string>& sceneID) const;
  std::vector<LookEntry> allEntries() const;
  std::optional<LookEntry> entry(const std::optional<std::string>& path) const;
  std::optional<std::string> tileID(const LookSettings& settings) const;
  void loadFrames(FilmModel& film);
  void renderDraft(bool sync);
  void renderTiles(bool sync);
  void setFrames(Frame current, std::vector<Still> stills);

  // Waits until no background work of this model is left and its results
  // are in (tests, closing).
  void waitForDone();

  // The text a still without a scene is known by: the shortest decimal that
  // reads back as the time, always with a fractional part ("3.0", "12.5").
  static std::string timeID(double seconds);

Q_SIGNALS:
  void lookChanged();
  void proposalsChanged();
  void groupsChanged();
  void selectedIDChanged();
  void draftChanged();
  void rememberedChanged();
  void applyToChanged();
  void useFilmLookChanged();
  void comparingChanged();
  void largeStillChanged();
  void stillsChanged();
  void currentChanged();
  void renderedChanged();

private:
  void startWatching(FilmModel& film);
  void apply(const LookPreview::Draft& result, const std::string& key);
  void edited();
  std::string frameKey() const { return largeStill_.value_or(""); }

  FilmLook look_;
  std::map<std::string, std::vector<std::string>> proposals_;
  std::vector<LookGroup> groups_;
  std::optional<std::string> selectedID_;
  LookSettings draft_ = LookSettings::noLook();
  std::map<std::string, double> remembered_;
  std::optional<std::string> applyTo_;
  bool useFilmLook_ = false;
  bool comparing_ = false;
  std::optional<std::string> largeStill_;
  std::vector<Still> stills_;
  std::optional<Frame> current_;
  Rendered rendered_;
  std::unique_ptr<LooksWatcher> watcher_;
  int64_t generation_ = 0;
  int64_t detectedFor_ = -1;
  bool rendering_ = false;
  bool pendingRender_ = false;
  std::optional<std::string> plainKey_;
  int64_t draftRenders_ = 0;
  // Background work not yet back on the main thread.
  std::shared_ptr<std::atomic<int>> outstanding_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace korvessan
