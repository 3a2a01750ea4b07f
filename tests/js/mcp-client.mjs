// Connects the MCP SDK's own stdio client to `korvessan mcp`, lists the tools
// and calls tools, checking every answer against the SDK's schemas. Prints one
// JSON line of what it saw; exits non-zero on the first thing that is wrong.
//
//   node mcp-client.mjs <korvessan> <film folder> [job]
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, job] = process.argv.slice(2);
const args = ['mcp', '--project', film];
if (job) args.push('--job', job);

const transport = new StdioClientTransport({ command: binary, args, stderr: 'pipe' });
const client = new Client({ name: 'korvessan-tests', version: '1.0.0' }, { capabilities: { experimental: { x: {} } } });
await client.connect(transport);

const server = client.getServerVersion();
assert.deepEqual(server, { name: 'Korvessan', version: '0.2.0' });
assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
await client.ping();

const { tools } = await client.listTools();
if (job) {
  // A server for a job lists the script tool alone (when it is built).
  assert.ok(tools.every((t) => t.name === 'korvessan_run'), 'only korvessan_run for a job');
} else {
  assert.ok(tools.some((t) => t.name === 'korvessan_inspect'), 'the whole catalog without a job');
}
for (const tool of tools) {
  assert.equal(tool.inputSchema.type, 'object', `${tool.name} takes an object`);
  assert.equal(tool.annotations.destructiveHint, false);
  assert.equal(tool.annotations.openWorldHint, false);
  assert.equal(typeof tool.annotations.readOnlyHint, 'boolean');
}

// A tool of the job's set (korvessan_job is in every job's) can be called
// directly, listed or not; failures come back as results with isError set.
async function failure(name, args) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, true);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  const error = JSON.parse(result.content[0].text);
  assert.equal(typeof error.code, 'string');
  assert.equal(typeof error.message, 'string');
  return error;
}
const called = await failure('korvessan_job', { jobID: 'job-none' });
const unknown = await failure('korvessan_nothing', {});

await client.close();
console.log(JSON.stringify({ server, tools: tools.map((t) => t.name), called, unknown }));
