#pragma once

// The byte-level BPE tokenizer a RoBERTa text model ships beside its weights
// (vocab.json, merges.txt, special_tokens_map.json, tokenizer_config.json):
// a text split as GPT-2 splits it, each piece's UTF-8 bytes spelled in the
// vocabulary's printable characters and merged pair by pair in the order the
// merges were learnt, between the model's <s> and </s>. Special tokens
// written in the text stand for themselves, as the model's own tokenizer
// reads them.
//
// Failures are "sound_model_unreadable" with what is wrong ("merges.txt is
// damaged"); the model that reads the tokenizer says which model it is.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace korvessan {

class RobertaTokenizer {
public:
  // Texts are cut to the shorter of the tokenizer's model_max_length and
  // `longest` tokens, <s> and </s> included.
  explicit RobertaTokenizer(const std::filesystem::path& folder, size_t longest = SIZE_MAX);
  ~RobertaTokenizer();
  RobertaTokenizer(const RobertaTokenizer&) = delete;
  RobertaTokenizer& operator=(const RobertaTokenizer&) = delete;

  // The text's ids, <s> first and </s> last. Safe from several threads at
  // once. Bytes that aren't UTF-8 are read as U+FFFD; a text past 1 GB is
  // refused ("bad_argument").
  std::vector<int> ids(std::string_view text) const;

  // The most ids a text gives.
  size_t maxLength() const;
  // One more than the largest id the vocabulary holds.
  size_t vocabularySize() const;
  // The id of the padding token its special tokens name, if they name one.
  std::optional<int> padding() const;

private:
  struct Data;
  std::unique_ptr<Data> d_;
};

}  // namespace korvessan
