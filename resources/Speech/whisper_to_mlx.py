"""Turns a Whisper model in the Hugging Face transformers layout (such as
openai/whisper-tiny) into a model folder that mlx-whisper loads: its
config.json and weights.safetensors under mlx-whisper's own names.

    python whisper_to_mlx.py openai/whisper-tiny OUTPUT_FOLDER

The first argument is a hub repository id (fetched into the hub cache) or a
folder that holds the repository's files. Only mlx is needed, not torch.
"""

import json
import os
import sys

import mlx.core as mx

NAMES = [
    ("model.encoder.layer_norm.", "encoder.ln_post."),
    ("model.decoder.layer_norm.", "decoder.ln."),
    ("model.encoder.layers.", "encoder.blocks."),
    ("model.decoder.layers.", "decoder.blocks."),
    ("model.encoder.", "encoder."),
    ("model.decoder.embed_tokens.", "decoder.token_embedding."),
    ("model.decoder.", "decoder."),
]
PARTS = [
    (".self_attn_layer_norm.", ".attn_ln."),
    (".encoder_attn_layer_norm.", ".cross_attn_ln."),
    (".final_layer_norm.", ".mlp_ln."),
    (".self_attn.", ".attn."),
    (".encoder_attn.", ".cross_attn."),
    (".q_proj.", ".query."),
    (".k_proj.", ".key."),
    (".v_proj.", ".value."),
    (".out_proj.", ".out."),
    (".fc1.", ".mlp1."),
    (".fc2.", ".mlp2."),
]


def renamed(name):
    for old, new in NAMES:
        if name.startswith(old):
            name = new + name[len(old):]
            break
    for old, new in PARTS:
        name = name.replace(old, new)
    return name


def source_folder(given):
    if os.path.isdir(given):
        return given
    from huggingface_hub import snapshot_download

    return snapshot_download(given, allow_patterns=["config.json", "generation_config.json", "*.safetensors"])


def main(given, output):
    folder = source_folder(given)
    with open(os.path.join(folder, "config.json")) as f:
        hf = json.load(f)
    config = {
        "n_mels": hf["num_mel_bins"],
        "n_audio_ctx": hf["max_source_positions"],
        "n_audio_state": hf["d_model"],
        "n_audio_head": hf["encoder_attention_heads"],
        "n_audio_layer": hf["encoder_layers"],
        "n_vocab": hf["vocab_size"],
        "n_text_ctx": hf["max_target_positions"],
        "n_text_state": hf["d_model"],
        "n_text_head": hf["decoder_attention_heads"],
        "n_text_layer": hf["decoder_layers"],
    }
    weights = {}
    for name, value in mx.load(os.path.join(folder, "model.safetensors")).items():
        # The encoder's positions are sinusoids mlx-whisper makes itself, and
        # the output projection is the token embedding's.
        if name in ("model.encoder.embed_positions.weight", "proj_out.weight"):
            continue
        name = renamed(name)
        if name == "decoder.embed_positions.weight":
            name = "decoder.positional_embedding"
        if name.endswith("conv1.weight") or name.endswith("conv2.weight"):
            value = value.transpose(0, 2, 1)  # (out, in, width) to mlx's (out, width, in)
        # Half precision, as mlx-whisper runs by default and the hub's MLX
        # Whisper models are stored.
        weights[name] = value.astype(mx.float16)
    generation = os.path.join(folder, "generation_config.json")
    if os.path.exists(generation):
        with open(generation) as f:
            heads = json.load(f).get("alignment_heads")
        # The heads whose attention follows the sound give the word times.
        if heads:
            weights["alignment_heads"] = mx.array(heads, dtype=mx.int64)
    os.makedirs(output, exist_ok=True)
    mx.save_safetensors(os.path.join(output, "weights.safetensors"), weights)
    with open(os.path.join(output, "config.json"), "w") as f:
        json.dump(config, f)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: whisper_to_mlx.py REPOSITORY_OR_FOLDER OUTPUT_FOLDER")
    main(sys.argv[1], sys.argv[2])
