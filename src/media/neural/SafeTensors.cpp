#include "media/neural/SafeTensors.hpp"

#include "core/json/Json.hpp"
#include "media/neural/ModelFolder.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace korvessan {

SafeTensors::SafeTensors(const std::filesystem::path& file, std::string code)
    : code_(std::move(code)), name_(file.filename().string()) {
  // Without waiting: a pipe in the file's place would hold the opening for good.
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) nn::refuseOpening(code_, name_, "opened", errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw unreadable(name_ + " isn't a file");
  }
  if (info.st_size < 8) {
    ::close(fd);
    throw unreadable(name_ + " is too short");
  }
  size_ = size_t(info.st_size);
  void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
  const int mapError = errno;
  ::close(fd);
  if (at == MAP_FAILED) nn::refuseOpening(code_, name_, "mapped", mapError);
  data_ = static_cast<const char*>(at);
  try {
    uint64_t length = 0;
    std::memcpy(&length, data_, 8);
    // No model we read names its tensors in more than a few hundred
    // kilobytes; a header past this would cost seconds and gigabytes to
    // read before it could be refused. One of a model's length that the
    // file doesn't hold was cut short.
    if (length > longestHeader)
      throw unreadable(name_ + (length > size_ - 8 ? " has a broken header" : " has a header too long for a model's"));
    if (length > size_ - 8) throw unreadable(name_ + " is cut short");
    JSONValue header;
    try {
      header = json::parse(std::string_view(data_ + 8, length));
    } catch (const KorvessanError&) {
      throw unreadable(name_ + " is damaged");
    }
    begin_ = 8 + length;
    for (const auto& [name, entry] : header.items()) {
      if (name == "__metadata__" || !entry.is_object()) continue;
      Tensor t;
      const JSONValue& offsets = json::member(entry, "data_offsets");
      // A tensor said to reach past the file's end is one a cut-short file lost.
      if (offsets.is_array() && offsets.size() == 2 && offsets[1].is_number_unsigned() &&
          offsets[1].get<uint64_t>() > size_ - begin_)
        throw unreadable(name_ + " is cut short");
      if (json::asString(json::member(entry, "dtype")).value_or("") != "F32" || !offsets.is_array() ||
          offsets.size() != 2 || !offsets[0].is_number_unsigned() || !offsets[1].is_number_unsigned())
        continue;
      t.start = offsets[0].get<size_t>();
      t.end = offsets[1].get<size_t>();
      const JSONValue& shape = json::member(entry, "shape");
      if (!shape.is_array()) continue;
      bool whole = true;
      for (const JSONValue& d : shape) {
        if (!d.is_number_unsigned())
          whole = false;
        else
          t.shape.push_back(d.get<size_t>());
      }
      if (!whole || t.end < t.start) continue;
      tensors_[name] = t;
    }
  } catch (...) {
    ::munmap(const_cast<char*>(data_), size_);
    throw;
  }
}

std::optional<std::string> SafeTensors::notFinite() const {
  for (const auto& [name, t] : tensors_) {
    const char* at = data_ + begin_ + t.start;
    const size_t count = (t.end - t.start) / sizeof(uint32_t);
    // An exponent of all ones is an infinity or not a number; the words
    // are read as bits, so an unaligned tensor needs no copy.
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, at + i * sizeof bits, sizeof bits);
      any |= uint32_t((bits & 0x7f800000u) == 0x7f800000u);
    }
    if (any) return name;
  }
  return std::nullopt;
}

SafeTensors::~SafeTensors() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}

std::vector<size_t> SafeTensors::shape(const std::string& name) const {
  auto it = tensors_.find(name);
  return it == tensors_.end() ? std::vector<size_t>{} : it->second.shape;
}

const float* SafeTensors::get(const std::string& name, const std::vector<size_t>& shape) const {
  auto it = tensors_.find(name);
  if (it == tensors_.end() || it->second.shape != shape) throw unreadable(name + " isn't in it as expected");
  size_t count = 1;
  for (size_t d : shape) count *= d;
  if (it->second.end - it->second.start != count * sizeof(float)) throw unreadable(name + " has the wrong size");
  const char* at = data_ + begin_ + it->second.start;
  if (reinterpret_cast<uintptr_t>(at) % alignof(float) == 0) return reinterpret_cast<const float*>(at);
  // A header whose length isn't padded leaves the tensors unaligned: those are copied.
  std::vector<float>& copy = copies_.emplace_back(count);
  std::memcpy(copy.data(), at, count * sizeof(float));
  return copy.data();
}

}  // namespace korvessan
