/*
 * Resolves a symbol name to a character of the icon font in two steps: a built-in table gives the
 * font's own name, and a stylesheet installed with the font gives that name's codepoint. The table
 * is compiled in, while the stylesheet is read on the first lookup and kept for the life of the
 * process. Either step can miss, and both misses come back as an empty optional, so a caller
 * cannot tell an unlisted symbol from an absent font package. Listing the symbols touches the
 * table alone and does not show which of them have a glyph.
 */
#include "app/kit/KitIcons.hpp"

#include <charconv>
#include <fstream>
#include <map>
#include <mutex>

namespace korvessan::KitIcons {

namespace {

// Symbol names as the views give them, and the icon font's own names.
const std::map<std::string, std::string, std::less<>>& names() {
  // Several symbols may share one glyph name, as sparkle and sparkles both give auto_awesome, so
  // the table cannot be turned round to find a symbol from a glyph. The right-hand names must
  // match the stylesheet's letter for letter, or the lookup finds no codepoint. std::less<> lets
  // find() take a string_view without building a string.
  static const std::map<std::string, std::string, std::less<>> table = {
      {"chevron.down", "keyboard_arrow_down"},
      {"chevron.up", "keyboard_arrow_up"},
      {"chevron.left", "keyboard_arrow_left"},
      {"chevron.right", "keyboard_arrow_right"},
      {"checkmark", "check"},
      {"doc.text", "description"},
      {"doc.plaintext", "article"},
      {"folder", "folder"},
      {"text.book.closed", "menu_book"},
      {"lock.fill", "lock"},
      {"lock.open", "lock_open"},
      {"lock", "lock_outline"},
      {"strikethrough", "format_strikethrough"},
      {"curlybraces", "data_object"},
      {"arrow.up.and.down", "swap_vert"},
      {"quote.opening", "format_quote"},
      {"wifi.slash", "wifi_off"},
      {"pause.fill", "pause"},
      {"pause.circle", "pause_circle_outline"},
      {"stop.fill", "stop"},
      {"terminal", "terminal"},
      {"play.fill", "play_arrow"},
      {"plus", "add"},
      {"xmark", "close"},
      {"scissors", "content_cut"},
      {"film", "movie"},
      {"rectangle.on.rectangle", "filter_none"},
      {"key", "vpn_key"},
      {"arrow.up.right.square", "open_in_new"},
      {"swatchpalette", "palette"},
      {"chevron.up.chevron.down", "unfold_more"},
      {"sparkles", "auto_awesome"},
      {"square.and.arrow.up", "ios_share"},
      {"exclamationmark.triangle.fill", "warning"},
      {"exclamationmark.triangle", "warning"},
      {"externaldrive", "storage"},
      {"doc.on.doc", "content_copy"},
      {"magnifyingglass", "search"},
      {"gearshape", "settings"},
      {"mic.fill", "mic"},
      {"speaker.wave.2.fill", "volume_up"},
      {"speaker.wave.2", "volume_up"},
      {"speaker.slash", "volume_off"},
      {"arrow.up.left.and.arrow.down.right", "fullscreen"},
      {"arrow.down.right.and.arrow.up.left", "fullscreen_exit"},
      {"arrow.uturn.backward", "undo"},
      {"arrow.right", "arrow_forward"},
      {"list.bullet.rectangle", "list_alt"},
      {"questionmark.circle", "help"},
      {"printer", "print"},
      {"square.and.arrow.down", "download"},
      {"exclamationmark.triangle", "warning"},
      {"ellipsis", "more_horiz"},
      // the shell's menus, transport and note tools
      {"arrow.left.and.right", "swap_horiz"},
      {"viewfinder", "crop_free"},
      {"text.bubble", "chat_bubble_outline"},
      {"camera.filters", "filter_vintage"},
      {"clock", "schedule"},
      {"square.grid.2x2", "grid_view"},
      {"slider.horizontal.3", "tune"},
      {"line.3.horizontal", "menu"},
      {"link", "link"},
      {"personalhotspot.slash", "link_off"},
      {"diamond", "diamond"},
      {"trash", "delete"},
      {"arrowshape.turn.up.left", "reply"},
      {"clock.arrow.circlepath", "history"},
      {"mappin", "place"},
      // the reel's transport
      {"backward.fill", "fast_rewind"},
      {"forward.fill", "fast_forward"},
      // the command menu's steps through the cut and the finish room
      {"backward.end", "skip_previous"},
      {"forward.end", "skip_next"},
      {"gobackward", "replay"},
      {"goforward", "refresh"},
      {"checkmark.seal", "verified"},
      // the cuts popover
      {"rectangle.split.2x1", "vertical_split"},
      {"aspectratio", "aspect_ratio"},
      {"character.cursor.ibeam", "text_fields"},
      // the symbols of mentions in a note, by the entry's kind
      {"rectangle.2.swap", "compare_arrows"},
      {"camera.viewfinder", "center_focus_strong"},
      {"music.note", "music_note"},
      {"waveform", "graphic_eq"},
      {"photo", "photo"},
      {"video", "videocam"},
      {"play.rectangle", "slideshow"},
      {"eye", "visibility"},
      // the finishing checklist and the delivery strip
      {"circle.lefthalf.filled", "contrast"},
      {"captions.bubble", "closed_caption"},
      {"textformat", "text_fields"},
      {"square.and.arrow.up.on.square", "drive_folder_upload"},
      {"checklist", "checklist"},
      {"circle.dashed", "radio_button_unchecked"},
      {"circle", "circle"},  // a circled take in the command palette
      {"questionmark.folder", "find_in_page"},
      // the made kinds' rows in dailies
      {"mic", "mic"},
      {"tortoise", "slow_motion_video"},
      {"sparkle.magnifyingglass", "image_search"},
      // the library's own cards, the sample techniques and an unknown card's tile
      {"moon.fill", "brightness_2"},
      {"sun.max.fill", "wb_sunny"},
      {"cloud.fog", "cloud"},
      {"aqi.medium", "blur_on"},
      {"arrow.right.to.line", "last_page"},
      {"circle.circle", "adjust"},
      {"circle.dotted", "blur_circular"},
      {"circle.lefthalf.filled", "tonality"},
      {"circle.righthalf.filled", "brightness_medium"},
      {"light.max", "flare"},
      {"plus.magnifyingglass", "zoom_in"},
      {"rectangle.lefthalf.filled", "vertical_split"},
      {"rectangle.righthalf.inset.filled", "view_column"},
      {"rectangle.split.1x2", "view_agenda"},
      {"smallcircle.filled.circle", "radio_button_checked"},
      {"wave.3.right", "waves"},
      {"square.grid.3x3.fill", "grid_on"},
      {"squareshape.split.3x3", "apps"},
      {"square.dashed", "border_clear"},
      {"wind", "air"},
      {"exclamationmark.square", "priority_high"},
      {"arrow.up.forward.square", "north_east"},
      {"cursorarrow.rays", "ads_click"},
      {"bolt", "flash_on"},
      {"burst", "flare"},
      {"flame", "local_fire_department"},
      {"hexagon", "hexagon"},
      {"octagon", "pentagon"},
      {"rhombus", "details"},
      {"drop.triangle", "change_history"},
      {"triangle.lefthalf.filled", "gradient"},
      {"capsule.portrait", "crop_portrait"},
      {"circle.grid.cross", "grain"},
      {"circle.hexagongrid", "texture"},
      {"rectangle.split.3x3", "grid_on"},
      {"film.stack", "layers"},
      {"rectangle.on.rectangle.angled", "flip_to_front"},
      {"square.on.circle", "category"},
      {"square.stack.3d.forward.dottedline", "filter_none"},
      {"sparkles.rectangle.stack", "auto_awesome_motion"},
      {"scribble.variable", "gesture"},
      {"lasso", "gesture"},
      {"seal", "brightness_auto"},
      {"staroflife", "star_rate"},
      {"paintpalette", "palette"},
      {"sparkle", "auto_awesome"},
      {"drop", "invert_colors"},
      // the settings window's tabs
      {"cpu", "memory"},
      {"books.vertical", "library_books"},
      {"bell", "notifications"},
      {"keyboard", "keyboard"},
      {"person.2", "people"},
      {"bell.slash", "notifications_off"},
      {"person", "person"},
  };
  return table;
}

// "keyboard_arrow_down": e313, in the package's stylesheet variables.
std::map<std::string, char32_t, std::less<>> readCodepoints() {
  std::map<std::string, char32_t, std::less<>> out;
  // If the file is missing or unreadable, the first getline fails, the loop body never runs and
  // the map stays empty; no error is raised.
  std::ifstream in("/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss");
  std::string line;
  while (std::getline(in, line)) {
    // After the first, each search runs only if the one before it succeeded and passes npos on
    // otherwise, so the single test on the colon covers all three. Looking for the colon from the
    // closing quote onwards keeps one inside the quoted name from being taken.
    auto open = line.find('"');
    auto close = open == std::string::npos ? open : line.find('"', open + 1);
    auto colon = close == std::string::npos ? close : line.find(':', close);
    if (colon == std::string::npos) continue;
    // from_chars does not skip leading blanks, so the first character of the value is found by
    // hand.
    std::size_t at = line.find_first_not_of(" \t", colon + 1);
    if (at == std::string::npos) continue;
    unsigned value = 0;
    // In the line "keyboard_arrow_down": e313, the quotes stand at 0 and 20, the colon at 21 and
    // the value at 23. Base 16 reads e313 as 58131 and stops at the comma, which is not a hex
    // digit. A value that does not start with a hex digit, or is too big for unsigned, is dropped
    // by the next test.
    auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), value, 16);
    if (ec != std::errc() || end == line.data() + at) continue;
    // A name that occurs twice keeps the codepoint of its later line.
    out[line.substr(open + 1, close - open - 1)] = char32_t(value);
  }
  return out;
}

}  // namespace

std::optional<char32_t> codepoint(std::string_view symbol) {
  static std::once_flag once;
  static std::map<std::string, char32_t, std::less<>> codepoints;
  // call_once makes concurrent first lookups wait until the map is filled; after that it is only
  // read, so no further lock is needed. A stylesheet that was missing at that moment is not looked
  // for again, and a font package installed later is seen only after a restart.
  std::call_once(once, [] { codepoints = readCodepoints(); });
  auto name = names().find(symbol);
  if (name == names().end()) return std::nullopt;
  // For chevron.down the first find gives keyboard_arrow_down and this one gives U+E313. The
  // font's own names are not accepted as symbols unless the table lists them too, as it does for
  // folder.
  auto found = codepoints.find(name->second);
  if (found == codepoints.end()) return std::nullopt;
  return found->second;
}

std::vector<std::string> symbols() {
  std::vector<std::string> out;
  // The map is walked in key order, so the names come out sorted and each once.
  for (const auto& [symbol, _] : names()) out.push_back(symbol);
  return out;
}

}  // namespace korvessan::KitIcons
