/*
 * Registers the palette, the shortcuts view and the menu bar view as QML types, which must happen
 * before any QML using them is loaded.
 */
#include "app/commands/CommandTypes.hpp"

#include "app/commands/CommandPalette.hpp"
#include "app/commands/MenuBarModel.hpp"
#include "app/commands/ShortcutsView.hpp"

#include <QQmlEngine>

namespace korvessan::Commands {

void registerTypes() {
  qmlRegisterType<CommandPalette>("Korvessan.Shell", 1, 0, "CommandPalette");
  qmlRegisterType<ShortcutsView>("Korvessan.Shell", 1, 0, "ShortcutsView");
  qmlRegisterType<MenuBarView>("Korvessan.Shell", 1, 0, "MenuBarView");
}

}  // namespace korvessan::Commands
