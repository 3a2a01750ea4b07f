// Compiles every tool schema with ajv in strict mode and decides each argument
// set of a table, so the C++ side can compare its own decisions.
// Input (file named by argv[2]): {"tools": {name: schema}, "cases": [{"tool", "arguments"}]}.
// Output (stdout): {"compileErrors": [...], "accepted": [bool per case]}.
import { readFileSync } from "node:fs";
import Ajv from "ajv";

const input = JSON.parse(readFileSync(process.argv[2], "utf8"));
const ajv = new Ajv({ strict: true, allErrors: false });
const compileErrors = [];
const validators = new Map();
for (const [name, schema] of Object.entries(input.tools)) {
  try {
    validators.set(name, ajv.compile(schema));
  } catch (error) {
    compileErrors.push(`${name}: ${error.message}`);
  }
}
const accepted = input.cases.map(({ tool, arguments: args }) => {
  const validate = validators.get(tool);
  return validate ? validate(args) : null;
});
process.stdout.write(JSON.stringify({ compileErrors, accepted }));
