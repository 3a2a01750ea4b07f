// Converts OKLCH colours to sRGB with culori, for the C++ side to compare its
// own conversion. Input (file named by argv[2]): [[l, c, h, alpha], ...].
// Output (stdout): [[r, g, b, alpha], ...], each channel clipped to 0...1.
import { readFileSync } from "node:fs";
import { converter } from "culori";

const rgb = converter("rgb");
const clip = (v) => Math.min(1, Math.max(0, Number.isNaN(v) ? 0 : v));
const input = JSON.parse(readFileSync(process.argv[2], "utf8"));
const output = input.map(([l, c, h, alpha]) => {
  const out = rgb({ mode: "oklch", l, c, h, alpha });
  return [clip(out.r), clip(out.g), clip(out.b), clip(out.alpha ?? 1)];
});
process.stdout.write(JSON.stringify(output));
