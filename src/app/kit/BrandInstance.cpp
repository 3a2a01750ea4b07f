/*
 * Pins the width and weight axes of a variable font through HarfBuzz, then rewrites the resulting
 * file under a new family name. make checks the file and its axes, asks the subsetter to keep
 * everything, and passes the bytes to renamed. That splits the font into tables, swaps or edits
 * the ones that tell its name and style, and builds a new directory around them. The byte helpers
 * work in big-endian order, as font files do, and check no bounds, so callers test sizes first. A
 * failed check gives nullopt.
 */
#include "app/kit/BrandInstance.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korvessan::BrandInstance {

namespace {

// HarfBuzz objects are reference counted, so this gives up one reference, not necessarily the
// object itself.
template <class T, void (*Free)(T*)>
struct Freed {
  void operator()(T* p) const {
    if (p) Free(p);
  }
};
using Blob = std::unique_ptr<hb_blob_t, Freed<hb_blob_t, hb_blob_destroy>>;
using Face = std::unique_ptr<hb_face_t, Freed<hb_face_t, hb_face_destroy>>;
using Input = std::unique_ptr<hb_subset_input_t, Freed<hb_subset_input_t, hb_subset_input_destroy>>;

uint32_t read32(const QByteArray& b, int at) {
  // Unsigned bytes matter: a signed char of 0x80 or more would spread its sign over the higher
  // bits.
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t read16(const QByteArray& b, int at) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
  return uint16_t(p[0] << 8 | p[1]);
}
void put32(QByteArray& b, int at, uint32_t v) {
  b[at] = char(v >> 24);
  b[at + 1] = char(v >> 16);
  b[at + 2] = char(v >> 8);
  b[at + 3] = char(v);
}
void put16(QByteArray& b, int at, uint16_t v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}
void append16(QByteArray& b, uint16_t v) {
  b.append(char(v >> 8));
  b.append(char(v));
}

uint32_t checksum(const QByteArray& table) {
  // The padding goes on a copy, so a 5-byte table is summed as 8 bytes while its recorded length
  // stays 5. The sum wraps at 32 bits, as font checksums do.
  QByteArray padded = table;
  while (padded.size() % 4) padded.append('\0');
  uint32_t sum = 0;
  for (int i = 0; i < padded.size(); i += 4) sum += read32(padded, i);
  return sum;
}

// A name table of Windows Unicode English records: the family, a regular
// style, and the full, unique and PostScript names made of them.
QByteArray nameTable(const std::string& family) {
  std::string postscript;
  for (char c : family) postscript += c == ' ' ? '-' : c;
  // The records share platform, encoding and language, so the format wants them in rising order of
  // name ID.
  const std::vector<std::pair<uint16_t, std::string>> names = {
      {1, family}, {2, "Regular"}, {3, postscript}, {4, family}, {6, postscript}};
  QByteArray strings, table;
  append16(table, 0);
  append16(table, uint16_t(names.size()));
  // Where the strings start: a 6-byte header and 12 bytes a record, so 66 for these five.
  append16(table, uint16_t(6 + 12 * names.size()));
  for (const auto& [id, text] : names) {
    QByteArray utf16;
    // Works byte by byte: a letter of two UTF-8 bytes becomes two question marks.
    for (unsigned char c : text) append16(utf16, c < 0x80 ? c : uint16_t('?'));
    append16(table, 3);
    append16(table, 1);
    append16(table, 0x409);
    append16(table, id);
    append16(table, uint16_t(utf16.size()));
    // The offset counts from the start of the strings, so it is taken before this text is added.
    append16(table, uint16_t(strings.size()));
    strings += utf16;
  }
  return table + strings;
}

// The font with its name table replaced and its style made plain regular
// (weight class 400, not bold or italic), the tables laid out anew with
// their checksums and the head's adjustment.
std::optional<QByteArray> renamed(const QByteArray& font, const std::string& family) {
  if (font.size() < 12) return std::nullopt;
  const int count = read16(font, 4);
  if (font.size() < 12 + 16 * count) return std::nullopt;
  std::map<uint32_t, QByteArray> tables;
  for (int i = 0; i < count; ++i) {
    const int at = 12 + 16 * i;
    const uint32_t tag = read32(font, at), offset = read32(font, at + 8), length = read32(font, at + 12);
    // Added in 64 bits, so a huge offset and length can't wrap round to a small sum and pass.
    if (uint64_t(offset) + length > uint64_t(font.size())) return std::nullopt;
    tables[tag] = font.mid(int(offset), int(length));
  }
  constexpr uint32_t nameTag = 0x6e616d65, os2Tag = 0x4f532f32, headTag = 0x68656164;
  // The head table is 54 bytes long; this keeps the writes at 8 and 44 inside it.
  if (!tables.count(headTag) || tables[headTag].size() < 54) return std::nullopt;
  tables[nameTag] = nameTable(family);
  if (auto os2 = tables.find(os2Tag); os2 != tables.end() && os2->second.size() >= 64) {
    put16(os2->second, 4, 400);
    // Regular: not italic, not bold, the regular bit set.
    put16(os2->second, 62, uint16_t((read16(os2->second, 62) & ~0b1100001) | 0b1000000));
  }
  QByteArray& head = tables[headTag];
  put16(head, 44, 0);  // macStyle
  put32(head, 8, 0);   // checkSumAdjustment, worked out below

  const int n = int(tables.size());
  QByteArray out;
  out.append(font.left(4));  // the sfnt version
  append16(out, uint16_t(n));
  int power = 1, log = 0;
  // Ends with the largest power of two not above n, for the directory's search fields: 12 tables
  // give 8 and 3, so 128, 3 and 64 are written.
  while (power * 2 <= n) {
    power *= 2;
    ++log;
  }
  append16(out, uint16_t(power * 16));
  append16(out, uint16_t(log));
  append16(out, uint16_t(n * 16 - power * 16));
  const int directory = out.size();
  // Room for the whole directory comes first, so that out.size() below is each table's true
  // offset. The map yields tags in rising order, as the directory needs.
  out.append(QByteArray(16 * n, '\0'));
  int headAt = -1, i = 0;
  for (const auto& [tag, data] : tables) {
    const int at = directory + 16 * i++;
    put32(out, at, tag);
    put32(out, at + 4, checksum(data));
    put32(out, at + 8, uint32_t(out.size()));
    put32(out, at + 12, uint32_t(data.size()));
    if (tag == headTag) headAt = out.size();
    out += data;
    while (out.size() % 4) out.append('\0');
  }
  // Must come last: it sums the finished file, directory included, while the adjustment itself is
  // still zero.
  put32(out, headAt + 8, 0xB1B0AFBAu - checksum(out));
  return out;
}

}  // namespace

std::optional<QByteArray> make(const std::filesystem::path& variableFont, double width, double weight,
                               const std::string& family) {
  Blob blob(hb_blob_create_from_file_or_fail(variableFont.c_str()));
  if (!blob) return std::nullopt;
  Face face(hb_face_create(blob.get(), 0));
  hb_ot_var_axis_info_t axis;
  if (!hb_ot_var_find_axis_info(face.get(), HB_TAG('w', 'd', 't', 'h'), &axis) ||
      !hb_ot_var_find_axis_info(face.get(), HB_TAG('w', 'g', 'h', 't'), &axis))
    return std::nullopt;
  Input input(hb_subset_input_create_or_fail());
  if (!input) return std::nullopt;
  // Every character, glyph and layout feature: the instance is the whole font.
  hb_face_collect_unicodes(face.get(), hb_subset_input_unicode_set(input.get()));
  hb_set_add_range(hb_subset_input_glyph_set(input.get()), 0, hb_face_get_glyph_count(face.get()) - 1);
  for (auto sets : {HB_SUBSET_SETS_LAYOUT_FEATURE_TAG, HB_SUBSET_SETS_LAYOUT_SCRIPT_TAG}) {
    hb_set_t* all = hb_subset_input_set(input.get(), sets);
    // Cleared and then inverted, the set holds every tag, in place of HarfBuzz's default choice.
    hb_set_clear(all);
    hb_set_invert(all);
  }
  if (!hb_subset_input_pin_axis_location(input.get(), face.get(), HB_TAG('w', 'd', 't', 'h'), float(width)) ||
      !hb_subset_input_pin_axis_location(input.get(), face.get(), HB_TAG('w', 'g', 'h', 't'), float(weight)))
    return std::nullopt;
  Face made(hb_subset_or_fail(face.get(), input.get()));
  if (!made) return std::nullopt;
  Blob data(hb_face_reference_blob(made.get()));
  unsigned int length = 0;
  const char* bytes = hb_blob_get_data(data.get(), &length);
  if (!bytes || length == 0) return std::nullopt;
  // QByteArray copies the bytes here, so they may outlive the blob that holds them.
  return renamed(QByteArray(bytes, int(length)), family);
}

}  // namespace korvessan::BrandInstance
