#pragma once

// A safetensors weights file mapped into memory, its 32-bit float tensors
// found by name and shape. Every failure is the `code` the model reading it
// gives, so each model speaks of itself.

#include "core/KorvessanError.hpp"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvessan {

class SafeTensors {
public:
  // Throws `code` when the file is missing, short, cut short or its header
  // is broken or longer than `longestHeader`; a `nn::MachineRefusal` when
  // the machine can't open or map it now.
  SafeTensors(const std::filesystem::path& file, std::string code);
  ~SafeTensors();
  SafeTensors(const SafeTensors&) = delete;
  SafeTensors& operator=(const SafeTensors&) = delete;

  // The tensor's values, row-major. Throws `code` when it is absent, not
  // F32, or of another shape or size.
  const float* get(const std::string& name, const std::vector<size_t>& shape) const;
  bool has(const std::string& name) const { return tensors_.count(name) > 0; }
  // The tensor's shape, empty when it is absent.
  std::vector<size_t> shape(const std::string& name) const;
  // The first tensor holding an infinity or a value that isn't a number, by
  // name, or none. Reads every tensor's values once.
  std::optional<std::string> notFinite() const;

  static constexpr size_t longestHeader = 16u << 20;

private:
  struct Tensor {
    size_t start = 0, end = 0;
    std::vector<size_t> shape;
  };
  KorvessanError unreadable(const std::string& why) const { return KorvessanError(code_, why); }
  std::string code_;
  std::string name_;
  const char* data_ = nullptr;
  size_t size_ = 0;
  size_t begin_ = 0;
  std::map<std::string, Tensor> tensors_;
  mutable std::deque<std::vector<float>> copies_;
};

}  // namespace korvessan
