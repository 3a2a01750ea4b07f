"""Korvessan's local vision helper.

Loads one mlx-vlm model from the local model files, writes {"ready": true}
(or {"error": ...}) as its first line, then answers one JSON line per request
read on standard input:

  {"id": n, "images": [path, ...], "max_tokens": k, "prompt": text}
      -> {"id": n, "text": reply}
  {"batch": [{"images": [path], "prompt": text}, ...], "id": n, "max_tokens": k}
      -> {"id": n, "texts": [reply, ...]}
  a failed request -> {"id": n, "error": reason}

It ends on {"quit": true} or at the end of its input. Only these lines go to
standard output; everything else, the libraries' own prints included, goes to
standard error.
"""

import argparse
import json
import os
import sys
import traceback


def main():
    parser = argparse.ArgumentParser(description="Korvessan's local vision helper")
    parser.add_argument("--model", required=True)
    parser.add_argument("--max-tokens", type=int, default=160)
    args = parser.parse_args()

    # The replies keep a private copy of standard output; whatever else
    # prints there lands on standard error instead.
    replies = os.fdopen(os.dup(1), "w", encoding="utf-8", buffering=1)
    os.dup2(2, 1)
    sys.stdout = sys.stderr

    def say(message):
        replies.write(json.dumps(message, ensure_ascii=False) + "\n")
        replies.flush()

    # Only the files already in the model cache: the download is separate.
    os.environ.setdefault("HF_HUB_OFFLINE", "1")
    try:
        from mlx_vlm import generate, load
        from mlx_vlm.prompt_utils import apply_chat_template

        model, processor = load(args.model)
        config = getattr(model, "config", None)
        if config is None:
            from mlx_vlm.utils import load_config

            config = load_config(args.model)
        # On the processor, mlx multiplies only 32-bit floats through BLAS;
        # half-precision weights there run many times slower.
        try:
            import mlx.core as mx
        except ImportError:  # mlx-vlm brings mlx; only a stand-in of it comes without
            mx = None
        if mx is not None and mx.default_device() == mx.cpu and hasattr(model, "set_dtype"):
            model.set_dtype(mx.float32)
        # A description needs the frame whole, not also cut into tiles, each
        # of which would cost the model as much again.
        image_processor = getattr(processor, "image_processor", None)
        if image_processor is not None and hasattr(image_processor, "do_image_splitting"):
            image_processor.do_image_splitting = False
    except Exception as error:  # noqa: BLE001 - every failure is the director's reason
        traceback.print_exc()
        say({"error": f"{type(error).__name__}: {error}"})
        return 1
    say({"ready": True})

    def reply(images, prompt, max_tokens):
        formatted = apply_chat_template(processor, config, prompt, num_images=len(images))
        result = generate(
            model, processor, prompt=formatted, image=list(images) or None, max_tokens=max_tokens, verbose=False
        )
        return result if isinstance(result, str) else str(getattr(result, "text", result))

    for line in sys.stdin:
        if not line.strip():
            continue
        try:
            request = json.loads(line)
        except ValueError:
            print("describe.py: a request line that isn't JSON was skipped", file=sys.stderr)
            continue
        if not isinstance(request, dict):
            continue
        if request.get("quit") is True:
            break
        ident = request.get("id")
        try:
            max_tokens = int(request.get("max_tokens") or args.max_tokens)
            if "batch" in request:
                texts = [reply(item.get("images", []), item.get("prompt", ""), max_tokens) for item in request["batch"]]
                say({"id": ident, "texts": texts})
            else:
                say({"id": ident, "text": reply(request.get("images", []), request.get("prompt", ""), max_tokens)})
        except Exception as error:  # noqa: BLE001
            traceback.print_exc()
            say({"id": ident, "error": f"mlx-vlm couldn’t describe the shot: {error}"})
    return 0


if __name__ == "__main__":
    sys.exit(main())
