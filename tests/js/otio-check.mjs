// Checks OpenTimelineIO documents against our schema (ajv, strict) and the
// invariants a schema cannot say: every rate is the cut's, a transition is
// always followed by a clip, and no time is null.
// Input: file names (argv[2..]), each one document.
// Output (stdout): {"compileErrors": [...], "documents": [{"file", "schemaErrors", "invariantErrors"}]}.
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import Ajv from "ajv";

const here = dirname(fileURLToPath(import.meta.url));
const schema = JSON.parse(readFileSync(join(here, "otio-schema.json"), "utf8"));
const ajv = new Ajv({ strict: true, allErrors: true, strictTypes: false });
const compileErrors = [];
let validate = null;
try {
  validate = ajv.compile(schema);
} catch (error) {
  compileErrors.push(error.message);
}

function invariants(document) {
  const errors = [];
  const rate = document?.metadata?.korvessan?.rate;
  const timeKeys = new Set(["start_time", "duration", "in_offset", "out_offset", "global_start_time", "marked_range"]);
  const walk = (value, path) => {
    if (Array.isArray(value)) {
      value.forEach((item, i) => walk(item, `${path}[${i}]`));
      return;
    }
    if (value === null || typeof value !== "object") return;
    if (value.OTIO_SCHEMA === "RationalTime.1" && value.rate !== rate) errors.push(`${path}: rate ${value.rate}`);
    if (value.OTIO_SCHEMA === "Track.1") {
      const children = value.children ?? [];
      children.forEach((child, i) => {
        if (child?.OTIO_SCHEMA === "Transition.1" && children[i + 1]?.OTIO_SCHEMA !== "Clip.2")
          errors.push(`${path}.children[${i}]: a transition not followed by a clip`);
      });
    }
    if (value.OTIO_SCHEMA === "Clip.2" || value.OTIO_SCHEMA === "Gap.1")
      if (value.source_range === null) errors.push(`${path}.source_range is null`);
    for (const [key, child] of Object.entries(value)) {
      if (timeKeys.has(key) && child === null) errors.push(`${path}.${key} is null`);
      walk(child, `${path}.${key}`);
    }
  };
  walk(document, "$");
  return errors;
}

const documents = process.argv.slice(2).map((file) => {
  const document = JSON.parse(readFileSync(file, "utf8"));
  const ok = validate ? validate(document) : false;
  const schemaErrors = ok ? [] : (validate?.errors ?? []).map((e) => `${e.instancePath} ${e.message}`);
  return { file, schemaErrors, invariantErrors: invariants(document) };
});
process.stdout.write(JSON.stringify({ compileErrors, documents }));
