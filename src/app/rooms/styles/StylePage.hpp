#pragma once

// The page of one style in the Styles settings, and the new-style sheet's
// copy of it: a draft the style editor changes, saved by itself 0.6 s after
// the last change of its name, summary or rules and again as the page goes
// (a saved style), or only by "Make Style" (a new one).

#include "app/rooms/styles/StyleDraft.hpp"

#include <QObject>
#include <QTimer>
#include <QVariant>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace korvessan {

// When a save is due: each change of the key starts the wait again, so
// typing coalesces into one save after the last key.
class StyleAutosave {
public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds wait{600};

  // The key as it stands now; a different one from the running one restarts.
  void changed(const StyleDraft::Written& key, Clock::time_point now);
  std::optional<Clock::time_point> deadline() const { return deadline_; }
  bool due(Clock::time_point now) const { return deadline_ && now >= *deadline_; }
  void cancel() { deadline_.reset(); }

private:
  std::optional<StyleDraft::Written> key_;
  std::optional<Clock::time_point> deadline_;
};

class StylePageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // The summary, none for the house style.
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
  Q_PROPERTY(bool isHouse READ isHouse NOTIFY changed)
  // "Show in Files" and "Move to Trash…": a saved style other than the house style.
  Q_PROPERTY(bool showsActions READ showsActions NOTIFY changed)
  Q_PROPERTY(bool showsParts READ showsParts NOTIFY changed)
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY changed)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
  Q_PROPERTY(QString summary READ summary WRITE setSummary NOTIFY changed)
  // [{area, label, rules: [{id, area, text, kept, keptFilm, keptNote, first}]}]
  // in the areas' order, a rule of an unknown area in none.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY groupsChanged)
  // [{value, title}] of the eleven areas, for the adding row's picker.
  Q_PROPERTY(QVariantList areas READ areas CONSTANT)
  Q_PROPERTY(QString addTitle READ addTitle NOTIFY changed)
  Q_PROPERTY(QString pending READ pending WRITE setPending NOTIFY changed)
  Q_PROPERTY(QString pendingArea READ pendingArea WRITE setPendingArea NOTIFY changed)
  Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
  Q_PROPERTY(bool canMake READ canMake NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  // The trash's question: "Move “<name>” to the Trash?".
  Q_PROPERTY(QString trashQuestion READ trashQuestion NOTIFY changed)
  // What the style holds besides its words (StylePartsView::of).
  Q_PROPERTY(QVariantMap parts READ parts NOTIFY partsChanged)

public:
  // A new draft in the styles folder, for the new-style sheet.
  explicit StylePageModel(QObject* parent = nullptr);
  StylePageModel(StyleDraft draft, std::filesystem::path folder, bool preview, QObject* parent = nullptr);
  ~StylePageModel() override;

  const StyleDraft& draft() const { return draft_; }
  const std::filesystem::path& folder() const { return folder_; }
  void setFolder(std::filesystem::path folder) { folder_ = std::move(folder); }
  // The clock the wait reads; tests give a hand-moved one.
  void setClock(std::function<StyleAutosave::Clock::time_point()> clock) { clock_ = std::move(clock); }

  QString title() const;
  QString subtitle() const;
  bool isNew() const { return draft_.isNew(); }
  bool isHouse() const { return draft_.style && draft_.style->isHouse(); }
  bool showsActions() const { return !isNew() && !isHouse(); }
  bool showsParts() const { return showsActions(); }
  bool preview() const { return preview_; }
  void setPreview(bool preview);
  QString name() const { return QString::fromStdString(draft_.name); }
  void setName(const QString& name);
  QString summary() const { return QString::fromStdString(draft_.summary); }
  void setSummary(const QString& summary);
  QVariantList groups() const;
  QVariantList areas() const;
  QString addTitle() const;
  QString pending() const { return QString::fromStdString(draft_.pending); }
  void setPending(const QString& text);
  QString pendingArea() const { return QString::fromStdString(draft_.pendingArea); }
  void setPendingArea(const QString& area);
  bool canAdd() const;
  bool canMake() const;
  QString error() const { return QString::fromStdString(error_.value_or("")); }
  QString trashQuestion() const;
  QVariantMap parts() const;

  Q_INVOKABLE void setRuleText(const QString& id, const QString& text);
  Q_INVOKABLE void removeRule(const QString& id);
  Q_INVOKABLE void addPending();
  // The page's "Make Style": saves a new draft, which becomes the saved
  // style's; answers whether it did. Nothing in preview.
  Q_INVOKABLE bool make();
  // The sheet's "Make Style": the same save, preview or not; on success
  // `made` carries the style's id.
  Q_INVOKABLE bool makeInSheet();
  // The page goes: a saved style keeps the typed rule and any unsaved edit.
  Q_INVOKABLE void leave();
  // Runs the save the wait made due, if it is; the wait's timer calls it.
  Q_INVOKABLE void poll();
  Q_INVOKABLE void showInFiles();
  // Moves the style's folder to the trash; answers whether it went.
  Q_INVOKABLE bool trash();

Q_SIGNALS:
  void changed();
  // Rules added, removed or replaced; a rule's text typed in its row isn't one.
  void groupsChanged();
  void partsChanged();
  void wrote();
  void made(const QString& id);

private:
  StyleDraft draft_;
  std::filesystem::path folder_;
  bool preview_ = false;
  StyleDraft::Written last_;
  std::optional<std::string> error_;
  StyleAutosave autosave_;
  QTimer timer_;
  std::function<StyleAutosave::Clock::time_point()> clock_ = [] { return StyleAutosave::Clock::now(); };
  bool left_ = false;

  // `structure`: the rules' list changed, not only a text in it.
  void edited(bool structure);
  void write();
  bool save(Style& saved);
};

}  // namespace korvessan
