/*
 * Draws wrapped white text into a transparent RGBA picture. Fontconfig picks the font file, ICU
 * gives the places where a line may break, HarfBuzz shapes each run into glyphs, and FreeType
 * renders them as coverage that becomes alpha. The same shaping measures lines while wrapping and
 * places them while drawing, so the two agree on widths. The font is chosen once per process,
 * while the FreeType and HarfBuzz objects are made anew for each picture.
 */
#include "media/render/TitleImage.hpp"

#include "core/KorvessanError.hpp"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace korvessan {

namespace {

// `index` picks the face inside a file that holds several. An empty `file` means no font was
// found, which titleImage turns into an error.
struct FontChoice {
  std::string file;
  int index = 0;
};

// Fontconfig answers with the nearest font it has, even when the family asked for is not
// installed. Comparing the family name tells a real hit from such a substitute.
std::optional<FontChoice> match(const char* pattern, const char* family) {
  FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!p) return std::nullopt;
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result = FcResultNoMatch;
  FcPattern* found = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (!found) return std::nullopt;
  std::optional<FontChoice> out;
  FcChar8* name = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(found, FC_FAMILY, 0, &name) == FcResultMatch &&
      FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
      std::string(reinterpret_cast<char*>(name)) == family) {
    // `name` and `file` belong to `found`, so the path is copied into the result before the
    // pattern is destroyed. A pattern without an index leaves 0, the first face.
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    out = FontChoice{reinterpret_cast<char*>(file), index};
  }
  FcPatternDestroy(found);
  return out;
}

const FontChoice& titleFont() {
  static std::once_flag once;
  static FontChoice choice;
  // Threads that arrive together wait for one lookup. The choice then holds until the process
  // ends, so fonts installed later are not noticed.
  std::call_once(once, [] {
    if (auto inter = match("Inter:weight=medium", "Inter")) {
      choice = *inter;
    } else if (auto dejavu = match("DejaVu Sans", "DejaVu Sans")) {
      choice = *dejavu;
    } else if (auto any = match("sans-serif", "")) {
      choice = *any;
    }
  });
  return choice;
}

KorvessanError canvasFailed() {
  return KorvessanError("title_failed", "Cannot allocate title canvas.");
}
KorvessanError drawFailed() {
  return KorvessanError("title_failed", "Cannot draw title.");
}

// The two vectors run in parallel, one entry per glyph and not per character, as a ligature joins
// several. After shaping, `codepoint` in `info` is a glyph index of the font.
struct Shaped {
  std::vector<hb_glyph_info_t> info;
  std::vector<hb_glyph_position_t> position;
  double width = 0;  // pixels
};

Shaped shape(hb_font_t* font, const std::string& text) {
  hb_buffer_t* buffer = hb_buffer_create();
  hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font, buffer, nullptr, 0);
  unsigned count = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  hb_glyph_position_t* position = hb_buffer_get_glyph_positions(buffer, &count);
  Shaped out;
  out.info.assign(info, info + count);
  out.position.assign(position, position + count);
  // Advances come in 1/64 pixel: 1280 adds 20 pixels.
  for (unsigned i = 0; i < count; ++i) out.width += position[i].x_advance / 64.0;
  hb_buffer_destroy(buffer);
  return out;
}

std::string trimmedRight(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// Line-break positions (byte offsets) of a paragraph, by ICU's line rules.
std::vector<size_t> breaks(const std::string& paragraph) {
  std::vector<size_t> out;
  // ICU counts in UTF-16 units but wrap cuts UTF-8 bytes, so each prefix is converted back to
  // learn its length. In "é a" the break after the space is at unit 2, which is byte 3.
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(paragraph);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  // Without an iterator the end of the paragraph is the only break, and wrap then cuts long text
  // between characters.
  if (U_FAILURE(status)) return {paragraph.size()};
  it->setText(text);
  for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
    std::string prefix;
    text.tempSubString(0, b).toUTF8String(prefix);
    out.push_back(prefix.size());
  }
  return out;
}

// Greedy filling of the box width, at ICU's break opportunities; a word
// wider than the box is cut between characters.
std::vector<std::string> wrap(hb_font_t* font, const std::string& paragraph, double boxWidth) {
  // Take "ab cdef" with breaks at 3 and 7. If "ab" fits and the whole does not, the first line is
  // "ab" and `start` becomes 3. If "cdef" is too wide but "cde" fits, the next lines are "cde" and
  // "f".
  std::vector<std::string> lines;
  std::vector<size_t> opportunities = breaks(paragraph);
  size_t start = 0;
  while (start < paragraph.size()) {
    size_t best = 0;
    for (size_t b : opportunities) {
      if (b <= start) continue;
      // Trailing blanks are not measured, so a space after the last word never pushes that word to
      // the next line.
      if (shape(font, trimmedRight(paragraph.substr(start, b - start))).width <= boxWidth)
        best = b;
      else
        break;
    }
    if (best == 0) {
      // Nothing fits whole: as many characters as fit, at least one.
      size_t end = start;
      do {
        // Steps over UTF-8 continuation bytes, so a cut never falls inside a character. The first
        // character is taken even when wider than the box; otherwise `start` would not move and
        // the loop would never end.
        size_t next = end + 1;
        while (next < paragraph.size() && (static_cast<unsigned char>(paragraph[next]) & 0xC0) == 0x80) ++next;
        if (end > start && shape(font, paragraph.substr(start, next - start)).width > boxWidth) break;
        end = next;
      } while (end < paragraph.size());
      best = end;
    }
    lines.push_back(trimmedRight(paragraph.substr(start, best - start)));
    start = best;
  }
  return lines;
}

}  // namespace

std::string titleFontFile() {
  return titleFont().file;
}

LayerImage titleImage(const std::string& text, int64_t width, int64_t height) {
  if (width <= 0 || height <= 0 || width > 32768 || height > 32768) throw canvasFailed();
  LayerImage image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.transfer = Transfer::srgb;
  try {
    image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  } catch (const std::bad_alloc&) {
    throw canvasFailed();
  }
  // Empty text returns the blank picture before any font is needed, so it works even where no font
  // is found.
  if (text.empty()) return image;

  const FontChoice& choice = titleFont();
  if (choice.file.empty()) throw drawFailed();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library)) throw drawFailed();
  // The owners are destroyed in reverse order: the HarfBuzz font, then the face, then the library
  // that the face belongs to. Keep the declarations in this order.
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryOwner(library, FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, choice.file.c_str(), choice.index, &face)) throw drawFailed();
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> faceOwner(face, FT_Done_Face);
  const double size = double(width) * 0.043;
  // At 72 dpi a point is a pixel, and the size is given in 1/64: a width of 1920 gives 82.56
  // pixels, passed as 5284. This must precede the HarfBuzz font, which takes its scale from the
  // face when it is made.
  FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64)), 72, 72);
  hb_font_t* font = hb_ft_font_create_referenced(face);
  std::unique_ptr<hb_font_t, decltype(&hb_font_destroy)> fontOwner(font, hb_font_destroy);

  // The box, in rows from the top.
  const double boxLeft = width * 0.1, boxRight = width * 0.9;
  // For a height of 1080 the box runs from row 734.4 to row 950.4. Rounding inward below keeps
  // rows 735 to 949.
  const double boxTop = height - height * 0.32, boxBottom = height - height * 0.12;
  const double ascender = face->size->metrics.ascender / 64.0;
  const double descender = -face->size->metrics.descender / 64.0;
  // Some fonts state a line height smaller than their ascender and descender together; the larger
  // value keeps lines from running into each other.
  const double lineHeight = std::max(face->size->metrics.height / 64.0, ascender + descender);

  std::vector<std::string> lines;
  size_t from = 0;
  // The `<=` gives text that ends in a newline one last empty line: "A\n" becomes "A" and "".
  // Blank lines are kept and take a full line height.
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string paragraph = text.substr(from, end - from);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
    std::vector<std::string> wrapped = wrap(font, paragraph, boxRight - boxLeft);
    if (wrapped.empty()) wrapped.push_back("");
    lines.insert(lines.end(), wrapped.begin(), wrapped.end());
    from = end + 1;
  }

  const int clipLeft = static_cast<int>(std::ceil(boxLeft)), clipRight = static_cast<int>(std::floor(boxRight));
  const int clipTop = static_cast<int>(std::ceil(boxTop)), clipBottom = static_cast<int>(std::floor(boxBottom));
  double lineTop = boxTop;
  for (const std::string& line : lines) {
    if (lineTop + lineHeight > boxBottom + 1e-9) break;  // this line and the rest don't fit
    double baseline = lineTop + ascender;
    Shaped shaped = shape(font, line);
    double penX = boxLeft;
    for (size_t g = 0; g < shaped.info.size(); ++g) {
      const hb_glyph_position_t& pos = shaped.position[g];
      // The pen's fraction goes to FreeType as a shift in 1/64 pixel, and its whole part is added
      // to x0 below. At 200.25 with no offset the shift is 16 and the whole part 200, so spacing
      // is not rounded glyph by glyph.
      FT_Vector delta{static_cast<FT_Pos>(std::lround((penX - std::floor(penX) + pos.x_offset / 64.0) * 64)), 0};
      FT_Set_Transform(face, nullptr, &delta);
      // A glyph that fails to load is left blank, but the pen still advances, so the rest of the
      // line keeps its place.
      if (FT_Load_Glyph(face, shaped.info[g].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        int x0 = static_cast<int>(std::floor(penX)) + slot->bitmap_left;
        // FreeType and HarfBuzz measure upward from the baseline while rows count downward, hence
        // the subtractions.
        int y0 = static_cast<int>(std::lround(baseline - pos.y_offset / 64.0)) - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row)
          for (unsigned col = 0; col < bitmap.width; ++col) {
            int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
            if (x < clipLeft || x >= clipRight || y < clipTop || y >= clipBottom) continue;
            unsigned cover = bitmap.buffer[row * bitmap.pitch + col];
            if (!cover) continue;
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            // Coverage is laid over the alpha already there, so overlapping glyphs add up instead
            // of erasing each other: 128 over 128 gives 128 + 63 = 191. The colour stays full
            // white because alpha is straight.
            unsigned a = p[3] + cover * (255 - p[3]) / 255;
            p[0] = p[1] = p[2] = 255;
            p[3] = static_cast<uint8_t>(std::min(a, 255u));
          }
      }
      penX += pos.x_advance / 64.0;
    }
    lineTop += lineHeight;
  }
  FT_Set_Transform(face, nullptr, nullptr);
  return image;
}

}  // namespace korvessan
