// Drives `korvessan mcp --project <film> [--job <job>]` with the MCP SDK's own
// client: lists the tools, compiles every listed schema with ajv, then runs
// each script through korvessan_run in order. Prints one JSON line:
// {tools: [{name, description, inputSchema}], answers: [{isError, value, images}]}.
//
//   node script-client.mjs <korvessan> <film folder> <job or ""> <scripts.json>
//   scripts.json: ["return 1", ...]
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import Ajv from 'ajv';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, job, scriptsFile] = process.argv.slice(2);
const scripts = JSON.parse(readFileSync(scriptsFile, 'utf8'));
const args = ['mcp', '--project', film];
if (job) args.push('--job', job);
const transport = new StdioClientTransport({
  command: binary,
  args,
  env: { ...process.env, KORVESSAN_TESTING: '1' },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-script-tests', version: '1.0.0' });
await client.connect(transport);

const { tools } = await client.listTools();
const ajv = new Ajv({ strict: true, allErrors: false });
for (const tool of tools) ajv.compile(tool.inputSchema);

const answers = [];
for (const code of scripts) {
  // A script can run long; the SDK's own 60 s request limit doesn't apply.
  const result = await client.callTool({ name: 'korvessan_run', arguments: { code, does: 'Testing' } }, undefined, {
    timeout: 600000,
  });
  assert.equal(result.content[0].type, 'text');
  answers.push({
    isError: result.isError === true,
    value: JSON.parse(result.content[0].text),
    images: result.content.filter((c) => c.type === 'image').length,
  });
}
await client.close();
console.log(
  JSON.stringify({
    tools: tools.map((t) => ({ name: t.name, description: t.description, inputSchema: t.inputSchema })),
    answers,
  }),
);
