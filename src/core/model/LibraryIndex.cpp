// A shelf's ".library.json": read whole or not at all, written whole and
// atomically in a pretty form of its own (a blank on each side of the colon,
// slashes escaped), which the JSON library can't write.

#include "core/assets/Files.hpp"
#include "core/json/SlashEscaped.hpp"
#include "core/model/LibraryFolders.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/support/KorvessanLog.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace fs = std::filesystem;

namespace korvessan {

namespace {

constexpr const char* indexName = ".library.json";

// None stands for any decoding failure, which lets writeIndex tell an index it can't decode from
// one that is merely empty.
std::optional<MediaLibrary::Index> decoded(const std::string& text) {
  try {
    return decodeText<MediaLibrary::Index>(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void writeNumber(std::string& out, const JSONValue& v) {
  // Integers are written from their own 64-bit types, since a detour through double would lose
  // digits above 2^53.
  if (v.is_number_unsigned()) {
    out += std::to_string(v.get<uint64_t>());
    return;
  }
  if (v.is_number_integer()) {
    out += std::to_string(v.get<int64_t>());
    return;
  }
  double d = v.get<double>();
  // JSON has no form for infinity or NaN. Since the text is built before the index file is
  // touched, throwing here leaves the old index as it was.
  if (!std::isfinite(d))
    throw KorvessanError("invalid_number", "A number that is not finite can't be written as JSON.");
  // Whole doubles below 2^53 lose their fraction, so 3.0 is written as "3". The bound also keeps
  // the cast to int64_t in range.
  if (d == std::trunc(d) && std::fabs(d) < 9007199254740992.0) {
    out += std::to_string(static_cast<int64_t>(d));
    return;
  }
  char buffer[64];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, far
  // shorter than the buffer.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, d);
  out.append(buffer, end);
}

// The caller has already placed the indent of the value's first line, so only later lines are
// indented here. At depth 0, {"a":[1]} puts "a" after two blanks, 1 after four and the closing "]"
// after two.
void writeValue(std::string& out, const JSONValue& v, int depth) {
  const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
  const std::string outer(static_cast<size_t>(depth) * 2, ' ');
  switch (v.type()) {
    case JSONValue::value_t::object: {
      if (v.empty()) {
        out += "{}";
        return;
      }
      out += "{\n";
      bool first = true;
      for (auto it = v.begin(); it != v.end(); ++it) {  // keys are held sorted
        // The comma goes before each entry but the first, so none trails the last one.
        if (!first) out += ",\n";
        first = false;
        out += inner;
        json::appendSlashEscapedString(out, it.key());
        out += " : ";
        writeValue(out, *it, depth + 1);
      }
      out += "\n" + outer + "}";
      return;
    }
    case JSONValue::value_t::array: {
      if (v.empty()) {
        out += "[]";
        return;
      }
      out += "[\n";
      for (size_t i = 0; i < v.size(); ++i) {
        if (i) out += ",\n";
        out += inner;
        writeValue(out, v[i], depth + 1);
      }
      out += "\n" + outer + "]";
      return;
    }
    case JSONValue::value_t::string:
      json::appendSlashEscapedString(out, v.get_ref<const std::string&>());
      return;
    case JSONValue::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case JSONValue::value_t::null:
      out += "null";
      return;
    default:
      writeNumber(out, v);
  }
}

// The index that doesn't decode goes aside under a hidden name of its own,
// never over another.
void keepAside(const fs::path& file) {
  // Cut to whole seconds so that the stamp in the file name carries no fraction.
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  std::string stamp = fmt::format("{:%Y%m%dT%H%M%SZ}", now);
  for (int n = 1;; ++n) {
    fs::path aside = file.parent_path() / fmt::format(".library.unreadable-{}{}.json", stamp,
                                                      n == 1 ? std::string() : "-" + std::to_string(n));
    // RENAME_NOREPLACE makes the check for a taken name and the move one step, so another process
    // can't slip in between. A taken name gives EEXIST and the loop tries "-2", then "-3"; other
    // errors leave the loop through throwFileError.
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) {
      KorvessanLog::warning(fmt::format("The library index {} couldn’t be read; it was kept aside as {} before the "
                                        "index was written again.",
                                        file.string(), aside.filename().string()),
                            "library");
      return;
    }
    if (errno != EEXIST) store::throwFileError("keep aside", file, errno);
  }
}

}  // namespace

MediaLibrary::Index MediaLibrary::readIndex() const {
  auto bytes = AssetFiles::read(folder / indexName);
  if (!bytes) return {};
  return decoded(*bytes).value_or(Index{});
}

std::string MediaLibrary::indexText(const Index& index) {
  std::string out;
  writeValue(out, encode(index), 0);
  return out;
}

void MediaLibrary::writeIndex(const Index& index) const {
  std::error_code error;
  // A folder that is already there is no error.
  fs::create_directories(folder, error);
  if (error) store::throwFileError("make the folder", folder, error.value());
  std::string text = indexText(index);  // an encoding failure writes nothing
  fs::path file = folder / indexName;
  // symlink_status looks at the link itself, so a dangling link also counts as an existing index.
  // This step must come before the write, which would otherwise replace the undecodable text for
  // good.
  if (fs::exists(fs::symlink_status(file, error)) && !decoded(AssetFiles::read(file).value_or(""))) keepAside(file);
  AssetFiles::writeAtomically(file, text);
}

}  // namespace korvessan
