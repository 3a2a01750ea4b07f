// Parses each type the catalog renders as the argument type of a declared
// function, with the TypeScript compiler, and prints the ones that don't parse:
// {name, type, errors}. `integer` is declared as number.
//
//   node typescript-check.mjs <types.json>
//   types.json: [{"name": "korvessan_edit", "type": "{...}"}, ...]
import { readFileSync } from 'node:fs';
import ts from 'typescript';

const types = JSON.parse(readFileSync(process.argv[2], 'utf8'));
// One source with a declaration per type; each error is traced to its declaration.
let source = 'type integer = number;\n';
const starts = [];
types.forEach(({ type }, i) => {
  starts.push(source.length);
  source += `declare function check${i}(argument: ${type}): void;\n`;
});
const { diagnostics } = ts.transpileModule(source, { reportDiagnostics: true, compilerOptions: { noEmit: true } });
const failures = new Map();
for (const d of diagnostics) {
  let i = starts.length - 1;
  while (i > 0 && starts[i] > d.start) i--;
  const entry = failures.get(i) ?? { ...types[i], errors: [] };
  entry.errors.push(ts.flattenDiagnosticMessageText(d.messageText, '\n'));
  failures.set(i, entry);
}
console.log(JSON.stringify([...failures.values()]));
