#pragma once

// What the settings views share with the panes other rooms put in them (the
// styles'): the page stack a settings pane pushes its pages onto, and the two
// values the settings view hands down its tree (its page stack and whether it
// draws sample content), read by every pane and page inside it the way
// `MotionHeld` is.

#include <QtQml/qqml.h>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace korvessan {

// Where a page is drawn: one of the places the shell fills in the settings
// view's `panes` (`stylePage`, `libraryPage`, `libraryEntryPage`).
enum class SettingsPlace { StylePage, LibraryPage, LibraryEntryPage };

// One page: its id, its title in the bar, the place that draws it and the
// object that view edits.
struct SettingsPage {
  QString id;
  QString title;
  SettingsPlace place = SettingsPlace::StylePage;
  std::shared_ptr<QObject> model;
};

class SettingsPages : public QObject {
  Q_OBJECT
  // The title of the page under the stack: the tab's name.
  Q_PROPERTY(QString root READ root WRITE setRoot NOTIFY changed)
  Q_PROPERTY(int count READ count NOTIFY changed)
  // {id, title, place, model} of the top page; empty with none.
  Q_PROPERTY(QVariantMap top READ top NOTIFY changed)
  // The title of the page below the top one, else the root's: where "back" goes.
  Q_PROPERTY(QString backTitle READ backTitle NOTIFY changed)
  // The name of the level back() returns to, even where the button says "Back".
  Q_PROPERTY(QString backName READ backName NOTIFY changed)

public:
  // SettingsPlace as QML reads it: `SettingsPages.StylePage`.
  enum Place {
    StylePage = int(SettingsPlace::StylePage),
    LibraryPage = int(SettingsPlace::LibraryPage),
    LibraryEntryPage = int(SettingsPlace::LibraryEntryPage)
  };
  Q_ENUM(Place)

  explicit SettingsPages(QObject* parent = nullptr) : QObject(parent) {}

  QString root() const { return root_; }
  void setRoot(const QString& root);
  int count() const { return static_cast<int>(stack_.size()); }
  QVariantMap top() const;
  QString backTitle() const;
  QString backName() const;
  const std::vector<SettingsPage>& stack() const { return stack_; }

  void open(SettingsPage page);
  Q_INVOKABLE void open(const QString& id, const QString& title, Place place, QObject* model = nullptr);
  // Pops the top page, nothing with none. A page's model that offers
  // `leave()` is told first, so it can write what it still holds.
  Q_INVOKABLE void back();
  // Renames the top page in place (a new style once it is made).
  Q_INVOKABLE void setTitle(const QString& title);

Q_SIGNALS:
  void changed();

private:
  QString root_;
  std::vector<SettingsPage> stack_;
};

// `SettingsValues.pages: stack` and `SettingsValues.preview: true` on an item
// set them for everything inside; `SettingsValues.settingsPages` and
// `SettingsValues.settingsPreview` read what the nearest item up the tree
// set, none and false when no item did.
class SettingsValues : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* pages READ pages WRITE setPages NOTIFY setChanged)
  Q_PROPERTY(bool preview READ preview WRITE setPreview NOTIFY setChanged)
  Q_PROPERTY(QObject* settingsPages READ settingsPages NOTIFY valuesChanged)
  Q_PROPERTY(bool settingsPreview READ settingsPreview NOTIFY valuesChanged)
  QML_ATTACHED(SettingsValues)

public:
  explicit SettingsValues(QObject* attachee);
  static SettingsValues* qmlAttachedProperties(QObject* object) { return new SettingsValues(object); }

  QObject* pages() const { return pages_; }
  void setPages(QObject* pages);
  bool preview() const { return preview_.value_or(false); }
  void setPreview(bool preview);
  QObject* settingsPages() const { return readPages_; }
  bool settingsPreview() const { return readPreview_; }

Q_SIGNALS:
  void setChanged();
  void valuesChanged();

private:
  QPointer<QQuickItem> item_;
  QPointer<QObject> pages_;
  bool pagesSet_ = false;
  std::optional<bool> preview_;
  QPointer<QObject> readPages_;
  bool readPreview_ = false;
  std::vector<QMetaObject::Connection> chain_;
  void follow();
  void refresh();
};

}  // namespace korvessan
