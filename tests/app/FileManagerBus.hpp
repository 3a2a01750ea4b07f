#pragma once

// A private session bus for the tests that activates nothing (no service
// folders, so a name nobody owns is refused at once, whatever the machine has
// installed), and a file manager served on it that keeps what it was asked to
// show. The bus library reads the session bus's address once a process, so
// there is one bus for the whole run, stopped as the process ends.

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

#include <string>
#include <vector>

namespace korvessan::testing {

class FakeFileManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
  std::vector<QStringList> shown;

public Q_SLOTS:
  void ShowItems(const QStringList& uris, const QString&) { shown.push_back(uris); }
};

class FileManagerBus {
public:
  // Starts the bus at the first call; its address is empty when it did not start.
  static void start();
  static const std::string& address();
  // The manager answers on the bus until `unserve`.
  static bool serve(FakeFileManager& manager);
  static void unserve();
};

}  // namespace korvessan::testing
