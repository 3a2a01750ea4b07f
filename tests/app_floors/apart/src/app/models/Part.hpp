/*
 * Declares a class whose members are defined partly in Part.cpp and partly in PartOps.cpp, where
 * their heads are laid out in many ways.
 */
#pragma once

namespace korvessan {

class Part {
public:
  Part();
  ~Part();
  static Part make();
  void act();
  void rest();
  int apart() const;
  int later();
  int cut();
  int broken();
  int indented();
  [[nodiscard]] int marked() const;
  decltype(auto) deduced();
  std::function<void(int)> handler();
  bool operator>(const Part&) const;
  static const int most;
  struct Step {
    int next() const;
  };
};

struct PartStep {
  bool done() const;
};

}  // namespace korvessan
