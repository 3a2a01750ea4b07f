// Edits a film through `korvessan mcp --project <film>` with the MCP SDK's own
// client: reads the cut, commits a batch, sends it again, reuses its key for
// another request, sends a stale base and a batch whose third operation is
// bad, and asks for the pauses of a take. Prints one JSON line of what it saw;
// exits non-zero on the first thing that is wrong.
//
//   node edit-client.mjs <korvessan> <film folder> <operations as JSON>
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, operationsText] = process.argv.slice(2);
const operations = JSON.parse(operationsText);
const transport = new StdioClientTransport({
  command: binary,
  args: ['mcp', '--project', film],
  env: { ...process.env, KORVESSAN_TESTING: '1' },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-edit-tests', version: '1.0.0' });
await client.connect(transport);

const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content[0].type, 'text');
  return { isError: result.isError, value: JSON.parse(result.content[0].text) };
};
const ok = async (name, args) => {
  const { isError, value } = await call(name, args);
  assert.equal(isError, false, `${name}: ${JSON.stringify(value)}`);
  return value;
};
const refused = async (name, args) => {
  const { isError, value } = await call(name, args);
  assert.equal(isError, true, `${name} answered ${JSON.stringify(value)}`);
  return value;
};

const { tools } = await client.listTools();
for (const name of ['korvessan_edit', 'korvessan_timeline', 'korvessan_edit_catalog', 'korvessan_cut_points'])
  assert.ok(tools.some((t) => t.name === name), `${name} is listed`);

const timeline = await ok('korvessan_timeline', {});
const base = timeline.editRevision;
const batch = { baseEditRevision: base, idempotencyKey: 'sdk-batch-1', summary: 'Tightened the open', operations };
const committed = await ok('korvessan_edit', batch);
const replayed = await ok('korvessan_edit', batch);
assert.deepEqual(replayed, committed);

const conflict = await refused('korvessan_edit', {
  ...batch,
  baseEditRevision: committed.editRevision,
  operations: [{ op: 'split', clipID: 'clip-A', at: 0.5 }],
});
const stale = await refused('korvessan_edit', {
  baseEditRevision: base,
  idempotencyKey: 'sdk-batch-2',
  operations: [{ op: 'split', clipID: 'clip-A', at: 0.5 }],
});
const third = await refused('korvessan_edit', {
  baseEditRevision: committed.editRevision,
  idempotencyKey: 'sdk-batch-3',
  operations: [
    { op: 'split', clipID: 'clip-A', at: 0.5 },
    { op: 'trim', clipID: 'clip-N', edge: 'tail', frames: -3 },
    { op: 'split', clipID: 'clip-A', at: 1e12 },
  ],
});
const after = await ok('korvessan_timeline', {});

const pauses = await ok('korvessan_cut_points', {
  assetID: 'asset-A',
  sourceRange: { start: 0, end: 6 },
  kinds: ['pause'],
});
const limit = await refused('korvessan_cut_points', { assetID: 'asset-Long', kinds: ['pause'] });

await client.close();
console.log(
  JSON.stringify({ base, committed, conflict, stale, third, revisionAfter: after.editRevision, pauses, limit }),
);
