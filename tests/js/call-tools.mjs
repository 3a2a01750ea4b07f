// Drives `korvessan mcp --project <film>` with the MCP SDK's own client
// through a list of tool calls, in order, and prints one JSON line: for each
// call whether it was an error and the value it answered. The test that
// writes the list checks the answers; this script only checks that every
// answer is one JSON text, as the SDK's schema for tool results allows.
//
//   node call-tools.mjs <korvessan> <film folder> <calls.json>
//   calls.json: [{"name": "korvessan_brief", "arguments": {}}, ...]
//
// An argument text "{{N.path}}" stands for a member of the N-th call's answer
// (such as "{{0.asset.id}}"), for calls that need an id made by an earlier one.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, callsFile] = process.argv.slice(2);
const calls = JSON.parse(readFileSync(callsFile, 'utf8'));
const transport = new StdioClientTransport({
  command: binary,
  args: ['mcp', '--project', film],
  env: { ...process.env, KORVESSAN_TESTING: '1' },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-directing-tests', version: '1.0.0' });
await client.connect(transport);

const { tools } = await client.listTools();
const listed = new Set(tools.map((t) => t.name));

const answers = [];
const earlier = (value) => {
  if (typeof value === 'string') {
    const found = /^\{\{(\d+)\.(.+)\}\}$/.exec(value);
    if (!found) return value;
    return found[2].split('.').reduce((v, key) => v?.[key], answers[Number(found[1])]?.value);
  }
  if (Array.isArray(value)) return value.map(earlier);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, earlier(v)]));
  return value;
};
for (const call of calls) {
  assert.ok(listed.has(call.name), `${call.name} is listed`);
  // A call that waits on a job (korvessan_job with wait) may take minutes on a
  // loaded machine; the server's own limits decide, not the client's minute.
  const result = await client.callTool({ name: call.name, arguments: earlier(call.arguments ?? {}) }, undefined, {
    timeout: 600000,
  });
  assert.equal(result.content.length, 1, `${call.name} answers one content item`);
  assert.equal(result.content[0].type, 'text');
  answers.push({ isError: result.isError === true, value: JSON.parse(result.content[0].text) });
}
await client.close();
console.log(JSON.stringify(answers));
