/*
 * Walks a drawn scene for items with help texts, rests a simulated pointer on each and writes the
 * tooltip that appeared, or the reason none could, as a JSON array. The tree walk comes first and
 * records each item's text and geometry. The second pass then looks for a point where the item's
 * own help wins, moves the pointer there and runs the event loop until the tip shows or a second
 * passes. The tips object is shared, so its delay is shortened for the pass and put back before
 * the file is written.
 */
#include "app/snapshots/HelpSweep.hpp"

#include "app/kit/HelpTips.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPointingDevice>
#include <QSaveFile>

#include <vector>

namespace korvessan::HelpSweep {

namespace {

// The pointer is guarded because events run between items and may destroy one. Text and geometry
// are copies, so an entry can still be written for an item that is gone.
struct Found {
  QPointer<QQuickItem> item;
  QString help;
  QRectF place;  // in the scene
  QRectF seen;   // the part inside the window and every clipping item, in the window
};

// In the tree's order, every shown item with a help text. Drawn at no
// opacity, an item and all in it are not seen.
void collect(QQuickItem* item, QQuickItem* scene, QRectF seen, std::vector<Found>& found) {
  if (!item->isVisible() || item->opacity() <= 0) return;
  const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  if (QString help = Kit::HelpTips::helpOf(item); !help.isEmpty())
    found.push_back(
        {item, help, item->mapRectToItem(scene, QRectF(0, 0, item->width(), item->height())), seen.intersected(box)});
  // The clip narrows the visible area for the children only; the item's own part was already
  // measured against its ancestors. The rectangle is passed by value, so siblings are unaffected.
  if (item->clip()) seen = seen.intersected(box);
  for (QQuickItem* child : item->childItems()) collect(child, scene, seen, found);
}

// Sent straight to the window and handled before the call returns; the desktop's real pointer does
// not move.
void moveTo(QQuickWindow& window, QPointF at) {
  QMouseEvent move(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                   QPointingDevice::primaryPointingDevice());
  QCoreApplication::sendEvent(&window, &move);
}

QString describe(const QQuickItem* item) {
  if (!item) return QStringLiteral("nothing");
  QStringList chain;
  for (const QQuickItem* at = item; at; at = at->parentItem()) {
    QString name = QString::fromLatin1(at->metaObject()->className());
    // Cuts the suffix QML adds to its generated class names: "Row_QMLTYPE_3" with object name
    // "bar" reads "Row#bar".
    if (int mark = name.indexOf(QLatin1String("_QML")); mark > 0) name = name.left(mark);
    if (!at->objectName().isEmpty()) name += QLatin1Char('#') + at->objectName();
    chain << name;
  }
  return chain.join(QStringLiteral(" in "));
}

}  // namespace

bool write(QQuickWindow& window, QQuickItem* scene, const std::string& file) {
  Kit::HelpTips* tips = Kit::HelpTips::instance();
  if (!tips) return false;
  const QRectF whole(QPointF(0, 0), QSizeF(window.size()));
  std::vector<Found> found;
  collect(scene, scene, whole, found);
  // Popups are drawn in an overlay beside the scene under the content item, so the walk from the
  // scene does not reach them.
  for (QQuickItem* item : window.contentItem()->childItems())
    if (item != scene && item->inherits("QQuickOverlay")) collect(item, scene, whole, found);

  // The tip still comes through the pointer and the kit's wait, only sooner:
  // a scene holds many help texts.
  const int delay = tips->delay();
  tips->setDelay(10);
  QJsonArray entries;
  for (const Found& f : found) {
    QJsonObject e;
    e["help"] = f.help;
    if (f.item) {
      if (!f.item->objectName().isEmpty()) e["objectName"] = f.item->objectName();
      e["enabled"] = f.item->isEnabled();
    }
    e["x"] = f.place.x();
    e["y"] = f.place.y();
    e["width"] = f.place.width();
    e["height"] = f.place.height();
    if (!f.item) {
      e["reason"] = "gone";
      entries.append(e);
      continue;
    }
    // The first of the item's points, its centre first, where its own help
    // is the one the pointer would show.
    std::optional<QPointF> rest;
    if (!f.seen.isEmpty()) {
      std::vector<QPointF> points = {f.seen.center()};
      // After the centre come the middles of a 6 by 6 grid, 37 points in all. For a width of 60
      // the columns lie at 5, 15 and so on to 55, so the edges themselves are not tried.
      constexpr int steps = 6;
      for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
          points.emplace_back(f.seen.x() + f.seen.width() * (i + 0.5) / steps,
                              f.seen.y() + f.seen.height() * (j + 0.5) / steps);
      for (QPointF p : points)
        if (Kit::HelpTips::helpAt(window, p) == f.item) {
          rest = p;
          break;
        }
    }
    if (!rest) {
      // "covered" means that none of the tried points belonged to the item; the coverer named is
      // the one at the centre.
      e["reason"] = f.seen.isEmpty() ? "out of sight" : "covered";
      if (!f.seen.isEmpty()) {
        e["by"] = describe(Kit::HelpTips::itemAt(window, f.seen.center()));
        e["in"] = describe(f.item);
      }
      entries.append(e);
      continue;
    }
    e["pointerX"] = rest->x();
    e["pointerY"] = rest->y();
    moveTo(window, *rest);
    // The loop also ends if the item is destroyed while events run. On a timeout, whatever the tip
    // shows then is recorded.
    QDeadlineTimer limit(1000);
    while (f.item && tips->shownOn(f.item) != f.help && !limit.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    e["shown"] = f.item ? tips->shownOn(f.item) : QString();
    entries.append(e);
  }
  tips->setDelay(delay);

  // The data goes to a temporary file that replaces the target on commit, so a failed write leaves
  // an earlier report intact.
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly)) return false;
  const QByteArray json = QJsonDocument(entries).toJson(QJsonDocument::Indented);
  return out.write(json) == json.size() && out.commit();
}

}  // namespace korvessan::HelpSweep
