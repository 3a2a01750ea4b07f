// What the footage folders' and files' names say: each input line is a path
// under a card's root, read as the import reads a folder of takes.

#include "FuzzInput.hpp"

#include "core/directing/FootageFolders.hpp"

#include <vector>

using namespace korvessan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<FootageFolders::Found> found;
  std::string_view input = fuzz::text(data, size);
  while (!input.empty()) {
    size_t end = input.find('\n');
    std::string line(input.substr(0, end));
    fuzz::expectingRefusals([&] {
      FootageFolders::scene(line);
      FootageFolders::setup(line);
      FootageFolders::camera(line);
      FootageFolders::take(line);
      FootageFolders::isCameraCard(line);
    });
    found.push_back({std::filesystem::path("/card") / line, "/card"});
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  fuzz::expectingRefusals([&] { FootageFolders::places(found); });
  return 0;
}
