#pragma once

// Test aid: the pointer rests in turn on every shown item of a drawn scene
// that carries a help text, and what tooltip came is written down, item by
// item in the order the scene's tree lists them.

#include <QQuickItem>
#include <QQuickWindow>

#include <string>

namespace korvessan::HelpSweep {

// Each entry: the item's `help`, its place in the scene, where the pointer
// rested, and the tip shown there (`shown`), or why no place of the item
// lies under the pointer (`reason`: "out of sight" or "covered", with the
// chain of items that covers it, `by`, and the item's own, `in`). False when the file can't be written.
bool write(QQuickWindow& window, QQuickItem* scene, const std::string& file);

}  // namespace korvessan::HelpSweep
