#pragma once

// The text half of a CLAP sound model (laion/clap-htsat-fused): a label such
// as "the sound of applause" made into the unit vector that sounds of its
// kind lie near. RoBERTa over the text's tokens, the first token's pooled
// state, and the model's projection, computed with BLAS on the weights where
// they lie in the mapped file.
//
// Failures are "sound_model_unreadable" with what is wrong ("vocab.json is
// missing", "text_model.pooler.dense.weight isn't in it as expected"), in
// the words the weights file's own failures use; the caller that opened the
// weights says which model it is and what to do.

#include "core/json/Json.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace korvessan {

class SafeTensors;

class ClapTextEncoder {
public:
  // `config` is the model's whole config.json, `folder` holds its tokenizer
  // files. The weights are read in place: they must outlive the encoder.
  ClapTextEncoder(const SafeTensors& weights, const JSONValue& config, const std::filesystem::path& folder);
  ~ClapTextEncoder();
  ClapTextEncoder(const ClapTextEncoder&) = delete;
  ClapTextEncoder& operator=(const ClapTextEncoder&) = delete;

  // The text's embedding, of unit length. A text longer than the model
  // reads (512 tokens) is read as its beginning. Safe from several threads
  // at once.
  std::vector<float> embed(const std::string& text) const;
  // Each text's embedding, in order: the texts run together in groups, on
  // every core (up to sixteen).
  std::vector<std::vector<float>> embed(const std::vector<std::string>& texts) const;

  // The embeddings' length.
  size_t width() const;
  // What a sound's cosine with each text is multiplied by before a softmax
  // over the texts (the model's logit_scale_a, exponentiated).
  float logitScale() const;
  // The same for a text's cosine with each sound (logit_scale_t).
  float textLogitScale() const;

private:
  struct Weights;
  std::unique_ptr<Weights> w_;
};

}  // namespace korvessan
