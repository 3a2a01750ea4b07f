// Hands a cut off to another editing application through
// `korvessan mcp --project <film>` with the MCP SDK's own client: sets the
// take's camera LUT and a shader effect with korvessan_edit, writes the
// hand-off folder to <first> and waits for its job, asks again for the same
// folder, then starts one to <second> and cancels it once its second render
// has begun. Prints one JSON line of what it saw; exits non-zero on the first
// thing that is wrong.
//
//   node export-client.mjs <korvessan> <film folder> <first> <second>
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, first, second] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: binary,
  args: ['mcp', '--project', film],
  env: { ...process.env, KORVESSAN_TESTING: '1' },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-export-tests', version: '1.0.0' });
await client.connect(transport);

const ok = async (name, args) => {
  // Writing a hand-off's movie outlasts the client's own minute on a loaded
  // machine or a sanitized build; the server's own limits decide.
  const result = await client.callTool({ name, arguments: args }, undefined, { timeout: 600000 });
  assert.equal(result.content[0].type, 'text');
  const value = JSON.parse(result.content[0].text);
  assert.notEqual(result.isError, true, `${name}: ${JSON.stringify(value)}`);
  return value;
};
const terminal = (job) => ['completed', 'failed', 'cancelled', 'interrupted'].includes(job.status);
const ended = async (id) => {
  for (;;) {
    const job = await ok('korvessan_job', { jobID: id, wait: 30 });
    if (terminal(job)) return job;
  }
};

const base = (await ok('korvessan_timeline', {})).editRevision;
const edited = await ok('korvessan_edit', {
  baseEditRevision: base,
  operations: [
    { op: 'cameraLUT', assetID: 'asset-take', lut: 'LogC.cube' },
    { op: 'addEffect', clipID: 'clip-b', effect: 'shader', params: { file: 'Effects/warm.glsl', amount: 0.4 } },
  ],
});

const started = await ok('korvessan_export', { preset: 'timeline', path: first });
const written = await ended(started.id);
const again = await ended((await ok('korvessan_export', { preset: 'timeline', path: first })).id);

// Cancelled as soon as the job says its second render has begun.
const third = await ok('korvessan_export', { preset: 'timeline', path: second });
let seen;
do {
  seen = await ok('korvessan_job', { jobID: third.id });
} while (!terminal(seen) && !seen.phase.startsWith('Rendering 2 of'));
const cancel = await ok('korvessan_cancel_job', { jobID: third.id });
const cancelled = await ended(third.id);

await client.close();
console.log(
  JSON.stringify({
    edited: edited.editRevision,
    started,
    written,
    again,
    cancelledIn: seen.phase,
    cancel,
    cancelled,
  }),
);
