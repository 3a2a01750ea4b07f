// Reserves spend on a ledger as a separate process would:
//   ledger_reserve <ledger> <estimate> <times> <cap> [hold]
// prints one verdict a line: ok, cap or overLimit; with "hold" it then
// waits, its reservations pending, until it is killed.

#include "core/Ids.hpp"
#include "core/made/SpendLedger.hpp"

#include <unistd.h>

#include <ctime>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  using namespace korvessan;
  if (argc != 5 && !(argc == 6 && std::string(argv[5]) == "hold")) {
    std::cerr << "usage: ledger_reserve <ledger> <estimate> <times> <cap> [hold]\n";
    return 2;
  }
  OpenRouter::OverridesScope scope({.ledger = std::filesystem::path(argv[1])});
  const double estimate = std::stod(argv[2]);
  const int times = std::stoi(argv[3]);
  const double cap = std::stod(argv[4]);
  try {
    for (int i = 0; i < times; ++i) {
      SpendEntry entry;
      entry.id = newID("spend");
      entry.at = static_cast<double>(std::time(nullptr));
      entry.kind = SpendKind::still;
      entry.service = "openrouter";
      entry.version = "test/still";
      entry.estimate = estimate;
      SpendCheck check = SpendLedger::reserve(entry, std::nullopt, std::nullopt, true, 5, cap,
                                              static_cast<double>(std::time(nullptr)));
      switch (check.verdict) {
        case SpendCheck::Verdict::ok:
          std::cout << "ok\n";
          break;
        case SpendCheck::Verdict::cap:
          std::cout << "cap " << check.spent << "\n";
          break;
        case SpendCheck::Verdict::overLimit:
          std::cout << "overLimit\n";
          break;
      }
      std::cout.flush();
    }
  } catch (const KorvessanError& e) {
    std::cerr << e.code() << ": " << e.message() << "\n";
    return 1;
  }
  if (argc == 6)
    for (;;) ::pause();
  return 0;
}
