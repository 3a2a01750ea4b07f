#pragma once

namespace korvessan {

class Part {
public:
  Part();
  ~Part();
  static Part make();
  void act();
  void rest();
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
