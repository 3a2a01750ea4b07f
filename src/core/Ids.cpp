/*
 * Makes random identifiers through libuuid and holds no state between calls.
 */
#include "core/Ids.hpp"

#include <uuid/uuid.h>

namespace korvessan {

std::string newID(std::string_view prefix) {
  uuid_t id;
  uuid_generate_random(id);
  // 36 characters of UUID text and the terminating zero.
  char text[37];
  uuid_unparse_lower(id, text);
  std::string out(prefix);
  out += '-';
  out += text;
  return out;
}

std::string newUpperUUID() {
  uuid_t id;
  uuid_generate_random(id);
  char text[37];
  uuid_unparse_upper(id, text);
  return text;
}

}  // namespace korvessan
