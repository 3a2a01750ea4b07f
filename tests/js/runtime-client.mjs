// Drives `korvessan mcp --project <film>` with the MCP SDK's own client: lists
// the tools, reads the film, its notes and its events, gets a refusal and a
// call stopped at the time limit of a second server whose limit the test
// shortens. Prints one JSON line of what it saw; exits non-zero on the first
// thing that is wrong.
//
//   node runtime-client.mjs <korvessan> <film folder> <id of a job held by a live process>
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, heldJob] = process.argv.slice(2);
// The reads go to a server at the ordinary limit, since a busy machine can
// take longer than the shortened one over a first call; only the call meant
// to outlive a limit goes to the server whose limit is a second.
const connect = async (env) => {
  const transport = new StdioClientTransport({
    command: binary,
    args: ['mcp', '--project', film],
    env: { ...process.env, KORVESSAN_TESTING: '1', ...env },
    stderr: 'pipe',
  });
  const client = new Client({ name: 'korvessan-runtime-tests', version: '1.0.0' });
  await client.connect(transport);
  return client;
};
const client = await connect({});

const value = (result) => {
  assert.equal(result.content[0].type, 'text');
  return JSON.parse(result.content[0].text);
};

const { tools } = await client.listTools();
const names = tools.map((t) => t.name);
for (const name of ['korvessan_inspect', 'korvessan_feedback', 'korvessan_events', 'korvessan_job'])
  assert.ok(names.includes(name), `${name} is listed`);

const inspect = await client.callTool({ name: 'korvessan_inspect', arguments: {} });
assert.equal(inspect.isError, false);
const film_ = value(inspect);
assert.equal(film_.projectPath, film);

const feedback = await client.callTool({ name: 'korvessan_feedback', arguments: { since: 0 } });
assert.equal(feedback.isError, false);
const notes = value(feedback);

const events = await client.callTool({ name: 'korvessan_events', arguments: {} });
assert.equal(events.isError, false);
const log = value(events);
assert.ok(Array.isArray(log) && log.length > 0);

const refused = await client.callTool({ name: 'korvessan_events', arguments: { since: 'soon' } });
assert.equal(refused.isError, true);
const refusal = value(refused);

// A call that outlives the limit: waiting on a job that a live process holds.
const limited = await connect({ KORVESSAN_TOOL_CALL_LIMIT: '1' });
const held = await limited.callTool({ name: 'korvessan_job', arguments: { jobID: heldJob, wait: 60 } });
assert.equal(held.isError, true);
const stuck = value(held);

await limited.close();
await client.close();
console.log(
  JSON.stringify({
    tools: names.length,
    projectName: film_.project.name,
    notes,
    firstEvent: log[0].kind,
    refusal,
    stuck,
  }),
);
