#include "core/store/StoreSupport.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <cstring>

namespace korvessan::store {

namespace {

constexpr double two53 = 9007199254740992.0;

// As json::dump does: whole doubles are written as integers, and a number
// that is not finite refuses the whole value.
void normalise(JSONValue& v) {
  switch (v.type()) {
    case JSONValue::value_t::object:
    case JSONValue::value_t::array:
      for (auto& e : v) normalise(e);
      break;
    case JSONValue::value_t::number_float: {
      double d = v.get<double>();
      if (!std::isfinite(d))
        throw KorvessanError("invalid_number", "A number that is not finite can't be written as JSON.");
      if (d == std::trunc(d) && std::fabs(d) <= two53) v = static_cast<int64_t>(d);
      break;
    }
    default:
      break;
  }
}

}  // namespace

std::string dumpInPlace(JSONValue& value) {
  normalise(value);
  return value.dump(-1, ' ', false, JSONValue::error_handler_t::replace);
}

double now() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int64_t currentRevision(Database& db) {
  auto v = db.fetchValue("SELECT revision FROM state WHERE id = 1");
  return v && v->kind() == SQLValue::Kind::integer ? v->integer() : 0;
}

int64_t writeEvent(Database& db, std::string_view kind, int64_t revision, std::string_view summary) {
  db.execute("INSERT INTO events (kind, revision, summary, created_at) VALUES (?, ?, ?, ?)",
             {kind, revision, summary, now()});
  return db.lastInsertedRowID();
}

void throwFileError(std::string_view what, const std::filesystem::path& path, int err) {
  throw KorvessanError("file_error", fmt::format("Couldn't {} {}: {}.", what, path.string(), std::strerror(err)));
}

}  // namespace korvessan::store
