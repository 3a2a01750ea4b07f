// korvessan --service <service> key save|remove|status: this program's own
// copy of the model-routing key, which the application hands over on
// standard input (never on the command line).

#include "cli/Commands.hpp"
#include "core/KorvessanError.hpp"
#include "core/made/Key.hpp"

#include <iostream>
#include <iterator>
#include <string>

namespace korvessan::cli {
namespace {

std::string service;

int keyCommand(const std::string& action) {
  namespace Key = OpenRouter::Key;
  if (!service.empty()) Key::setService(service);
  try {
    if (action == "save") {
      std::string pasted((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
      // Saved for this program only: it is the companion, it hands nothing on.
      std::string key = pasted;
      Key::save(key);
    } else if (action == "remove") {
      Key::deleteItem(Key::role());
    } else {
      std::cout << (Key::item(Key::role()) ? R"({"readable":true})" : R"({"readable":false})") << "\n";
    }
  } catch (const KorvessanError& e) {
    std::cerr << e.message() << "\n";
    return 1;
  }
  return 0;
}

const RegisterCommand keyRegistration([](CLI::App& app, int& exitCode) {
  app.add_option("--service", service, "The keyring service the key is kept under");
  auto* key = app.add_subcommand("key", "Keep this program's copy of the OpenRouter key (started by Korvessan).");
  key->require_subcommand(1);
  for (const char* action : {"save", "remove", "status"}) {
    std::string name = action;
    key->add_subcommand(name, name == "save"     ? "Store the key read from standard input"
                              : name == "remove" ? "Forget the key"
                                                 : "Print whether the key can be read")
        ->callback([&exitCode, name] { exitCode = keyCommand(name); });
  }
});

}  // namespace
}  // namespace korvessan::cli
