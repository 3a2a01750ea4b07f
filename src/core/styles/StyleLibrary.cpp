#include "core/styles/StyleLibrary.hpp"

#include "core/Ids.hpp"
#include "core/store/StoreSupport.hpp"
#include "core/text/Unicode.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

namespace korvessan {

namespace fs = std::filesystem;

namespace {

KorvessanError noStyleNamed(const std::string& name) {
  return KorvessanError("style_not_found", "There's no style " + name + ".");
}

bool isWithin(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
    if (o->empty()) continue;  // a trailing separator
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

fs::path styleFolder(const std::string& id, const fs::path& styles) {
  return id == "house" ? styles / "house" : StyleLibrary::folder(id, styles);
}

Style load(const std::string& id, const fs::path& styles) {
  return id == "house" ? StyleLibrary::house(styles) : StyleLibrary::read(StyleLibrary::folder(id, styles));
}

// Writes style.json through a temporary file, so a reader never sees half of it.
void save(Style& style, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) store::throwFileError("make", folder, ec.value());
  JSONValue document = style.document.is_object() ? style.document : JSONValue::object();
  if (!document.contains("name")) document["name"] = style.name;
  JSONValue rules;
  toJSON(rules, style.rules);
  document["rules"] = std::move(rules);
  const fs::path target = folder / "style.json";
  const fs::path temporary = folder / ("." + newID("style") + ".json");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << json::dump(document, true);
    out.flush();
    if (!out) {
      fs::remove(temporary, ec);
      store::throwFileError("write", target, EIO);
    }
  }
  fs::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    store::throwFileError("write", target, ec.value());
  }
  style.document = std::move(document);
  style.url = folder;
}

}  // namespace

std::string StyleRule::areaOf(const std::optional<std::string>& given) {
  static const char* const areas[] = {"general", "pace",     "picture",     "layouts", "graphics", "captions",
                                      "transitions", "sound", "music",       "color",   "avoid"};
  if (!given) return "general";
  std::string s = *given;
  size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
  s = b == std::string::npos ? std::string() : text::lowercased(s.substr(b, e - b + 1));
  for (const char* a : areas)
    if (s == a) return s;
  return "general";
}

void toJSON(JSONValue& out, const StyleRule::Kept& v) {
  out = JSONValue::object();
  put(out, "film", v.film);
  put(out, "note", v.note);
  put(out, "at", v.at);
}

void fromJSON(const JsonIn& in, StyleRule::Kept& v) {
  in.req("film", v.film);
  in.opt("note", v.note);
  in.req("at", v.at);
}

void toJSON(JSONValue& out, const StyleRule& v) {
  out = JSONValue::object();
  put(out, "id", v.id);
  put(out, "area", v.area);
  put(out, "text", v.text);
  put(out, "kept", v.kept);
}

void fromJSON(const JsonIn& in, StyleRule& v) {
  in.req("id", v.id);
  in.opt("area", v.area);
  in.req("text", v.text);
  in.opt("kept", v.kept);
  v.area = StyleRule::areaOf(v.area);
}

bool StyleLibrary::isSafe(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  size_t start = 0;
  while (true) {
    size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == ".." || part[0] == '.') return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

fs::path StyleLibrary::folder(const std::string& name, const fs::path& styles) {
  if (!isSafe(name)) throw noStyleNamed(name);
  std::error_code ec;
  const fs::path library = fs::weakly_canonical(fs::absolute(styles), ec);
  if (ec) throw noStyleNamed(name);
  const fs::path target = fs::weakly_canonical(library / name, ec);
  // A link inside the library may not lead out of it.
  if (ec || target == library || !isWithin(target, library)) throw noStyleNamed(name);
  return target;
}

Style StyleLibrary::read(const fs::path& folder) {
  const std::string folderName = folder.filename().string();
  std::ifstream in(folder / "style.json", std::ios::binary);
  std::stringstream bytes;
  if (in.is_open()) bytes << in.rdbuf();
  if (!in.is_open() || in.bad() || !bytes)
    throw KorvessanError("style_not_found", "There's no style in " + folderName + ".");
  JSONValue document;
  try {
    document = json::parse(bytes.str());
  } catch (const KorvessanError&) {
    throw KorvessanError("style_not_found", "There's no style in " + folderName + ".");
  }
  Style style;
  style.id = folderName;
  style.url = folder;
  auto name = json::asString(json::member(document, "name"));
  if (!document.is_object() || !name)
    throw KorvessanError("style_invalid", "The style in " + folderName + " has no name.");
  style.name = *name;
  style.summary = json::asString(json::member(document, "summary")).value_or("");
  if (const JSONValue* rules = document.is_object() && document.contains("rules") ? &document["rules"] : nullptr;
      rules && !rules->is_null())
    style.rules = decode<std::vector<StyleRule>>(*rules);
  style.document = std::move(document);
  return style;
}

Style StyleLibrary::house(const fs::path& styles) {
  try {
    Style style = read(styles / "house");
    style.id = "house";
    style.name = "House style";
    return style;
  } catch (const KorvessanError&) {
    Style style;
    style.id = "house";
    style.url = styles / "house";
    style.name = "House style";
    return style;
  }
}

void StyleLibrary::use(const std::optional<Style>& style, const fs::path& film) {
  const fs::path target = film / "Style";
  std::error_code ec;
  if (!style) {
    if (fs::exists(fs::symlink_status(target))) {
      fs::remove_all(target, ec);
      if (ec) store::throwFileError("remove", target, ec.value());
    }
    return;
  }
  const fs::path fresh = film / ("." + target.filename().string() + "-" + newID("copy").substr(5));
  // Links in the style folder are copied as links, never followed into files outside it.
  fs::copy(style->url, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    store::throwFileError("copy", style->url, ec.value());
  }
  if (!fs::exists(fs::symlink_status(target))) {
    fs::rename(fresh, target, ec);
    if (ec) {
      std::error_code ignored;
      fs::remove_all(fresh, ignored);
      store::throwFileError("move", fresh, ec.value());
    }
    return;
  }
  // Swap the old copy out, the new one in, and only then drop the old one.
  const fs::path old = film / ("." + target.filename().string() + "-" + newID("old").substr(4));
  fs::rename(target, old, ec);
  if (!ec) {
    fs::rename(fresh, target, ec);
    if (ec) {
      std::error_code ignored;
      fs::rename(old, target, ignored);
    }
  }
  if (ec) {
    std::error_code ignored;
    fs::remove_all(fresh, ignored);
    store::throwFileError("replace", target, ec.value());
  }
  fs::remove_all(old, ec);
}

Style StyleLibrary::keep(const StyleRule& rule, const std::string& styleID, const fs::path& styles) {
  Style style = load(styleID, styles);
  if (text::trimmed(rule.text).empty()) throw KorvessanError("invalid_arguments", "A rule needs words.");
  style.rules.insert(style.rules.begin(), rule);
  save(style, styleFolder(styleID, styles));
  return style;
}

Style StyleLibrary::remove(const std::set<std::string>& ruleIDs, const std::string& styleID, const fs::path& styles) {
  Style style = load(styleID, styles);
  std::erase_if(style.rules, [&](const StyleRule& r) { return ruleIDs.count(r.id) > 0; });
  save(style, styleFolder(styleID, styles));
  return style;
}

}  // namespace korvessan
