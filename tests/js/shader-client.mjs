// An agent places its own shader and the built-in push through
// `korvessan mcp --project <film>` with the MCP SDK's own client: reads the
// catalogue of its shader files, adds Effects/warm.glsl to a clip, is refused
// a broken file at its index, and pushes from one clip to the next. Prints
// one JSON line of what it saw; exits non-zero on the first thing that is wrong.
//
//   node shader-client.mjs <korvessan> <film folder>
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: binary,
  args: ['mcp', '--project', film],
  env: { ...process.env, KORVESSAN_TESTING: '1' },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-shader-tests', version: '1.0.0' });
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

const catalogue = await ok('korvessan_edit_catalog', {});
const base = (await ok('korvessan_timeline', {})).editRevision;
const warm = await ok('korvessan_edit', {
  baseEditRevision: base,
  idempotencyKey: 'sdk-warm',
  operations: [{ op: 'addEffect', clipID: 'clip-A', effect: 'shader', params: { file: 'Effects/warm.glsl', amount: 0.4 } }],
});
const broken = await refused('korvessan_edit', {
  baseEditRevision: warm.editRevision,
  idempotencyKey: 'sdk-broken',
  operations: [
    { op: 'gain', clipID: 'clip-N', dB: -3 },
    { op: 'addEffect', clipID: 'clip-N', effect: 'shader', params: { file: 'Effects/broken.glsl' } },
  ],
});
const push = await ok('korvessan_edit', {
  baseEditRevision: warm.editRevision,
  idempotencyKey: 'sdk-push',
  operations: [{ op: 'transition', editPoint: 'clip-A|clip-N', type: 'push', frames: 6 }],
});
const after = (await ok('korvessan_timeline', {})).editRevision;

await client.close();
console.log(
  JSON.stringify({
    base,
    customEffects: catalogue.customEffects,
    problems: catalogue.customEffectProblems,
    warm,
    broken,
    push,
    after,
  }),
);
