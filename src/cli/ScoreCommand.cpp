// `korvessan score --project <film> [--cut <cut>] [--reference <cut>]` prints
// the score card of a kept cut; `korvessan score --compare <before.json>
// <after.json>` prints each measure that got worse, one per line. The tools
// module does the work; a failure prints its sentence on standard error.
#include "cli/Commands.hpp"
#include "cli/FilmEndings.hpp"
#include "cli/ToolsModuleLoader.hpp"
#include "core/KorvessanError.hpp"
#include "core/json/Json.hpp"
#include "tools/runtime/ToolPaths.hpp"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace korvessan::cli {

namespace {

struct ScoreOptions {
  std::string project;
  std::string cut;
  std::string reference;
  std::vector<std::string> compare;
};

JSONValue readCard(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw KorvessanError("file_not_found", "Can't read " + path + ".");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return json::parse(text.str());
  } catch (const KorvessanError&) {
    throw KorvessanError("bad_argument", path + " isn't a score card.");
  }
}

int run(const ScoreOptions& options) {
  try {
    if (!options.compare.empty()) {
      if (options.compare.size() != 2)
        throw KorvessanError("bad_argument", "--compare takes two score cards: the one before and the one after.");
      std::vector<std::string> lines;
      loadToolsModule().compare(readCard(options.compare[0]), readCard(options.compare[1]), lines);
      for (const std::string& line : lines) std::cout << line << "\n";
    } else {
      if (options.project.empty())
        throw KorvessanError("bad_argument", "korvessan score needs --project <film> or --compare.");
      auto optional = [](const std::string& s) { return s.empty() ? std::nullopt : std::optional<std::string>(s); };
      JSONValue card;
      loadToolsModule().score(ToolPaths::expandTilde(options.project), optional(options.cut),
                              optional(options.reference), card);
      std::cout << card.dump(2) << "\n";
    }
    return 0;
  } catch (const KorvessanError& e) {
    std::cerr << e.message() << "\n";
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
  }
  return 1;
}

const RegisterCommand scoreRegistration([](CLI::App& app, int& exitCode) {
  auto* command = app.add_subcommand("score", "Print the score card of a kept cut, or compare two cards.");
  auto options = std::make_shared<ScoreOptions>();
  command->add_option("--project", options->project, "The film folder");
  command->add_option("--cut", options->cut, "The cut to score (its id or name); the newest when left out");
  command->add_option("--reference", options->reference, "A cut to measure the scored cut against");
  command->add_option("--compare", options->compare, "Two score cards: before and after")->expected(2);
  command->callback([options, &exitCode] {
    closeFilmsOnEndingSignals();
    const int status = run(*options);
    // The film's runtime may still hold threads; they must not meet the
    // process's static destructors.
    endClosingFilms(status);
  });
  (void)exitCode;
});

}  // namespace

}  // namespace korvessan::cli
