/*
 * Gives each made kind its label, its listing and its spend kind, the last by position in the
 * enum.
 */
#include "core/model/MadeKind.hpp"

#include "core/made/SpendLedger.hpp"

namespace korvessan {

std::string_view MadeKind::label() const {
  // With no default here, a compiler can warn about a new kind that has no label.
  switch (value_) {
    case music:
      return "Music";
    case soundEffect:
      return "Sound effect";
    case voice:
      return "Voice";
    case still:
      return "Still";
    case shot:
      return "New shot";
    case extension:
      return "Extended shot";
    case bridge:
      return "Bridge";
    case changedShot:
      return "Changed shot";
    case slowMotion:
      return "Slow motion";
    case upscale:
      return "Sharpened";
  }
  return "";
}

MadeListing MadeKind::listing() const {
  switch (value_) {
    case music:
    case soundEffect:
      return MadeListing::audio;
    case voice:
      return MadeListing::speech;
    case still:
      return MadeListing::image;
    // A new kind counts as video until it gets a case of its own.
    default:
      return MadeListing::video;
  }
}

SpendKind MadeKind::spendKind() const {
  // The first ten spend kinds are the made kinds, in the same order.
  static_assert(static_cast<int>(SpendKind::upscale) == static_cast<int>(MadeKind::upscale));
  // The cast needs both enums in step; the assertion pins only upscale's position.
  return static_cast<SpendKind>(static_cast<int>(value_));
}

}  // namespace korvessan
