// Drives `korvessan mcp --project <film>` with the MCP SDK's own client:
// imports a clip, reads the film back, imports it again, and works a note
// through the note tools. Prints one JSON line of what it saw; exits non-zero
// on the first protocol-level surprise (tool results are judged by the caller).
//
//   node import-client.mjs <korvessan> <film folder> <clip>
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film, clip] = process.argv.slice(2);
const transport = new StdioClientTransport({
  command: binary,
  args: ['mcp', '--project', film],
  env: { ...process.env },
  stderr: 'pipe',
});
const client = new Client({ name: 'korvessan-import-tests', version: '1.0.0' });
await client.connect(transport);

// A tool's answer: its JSON value, with whether it was a refusal.
const call = async (name, args) => {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.content[0].type, 'text');
  return { isError: result.isError === true, value: JSON.parse(result.content[0].text) };
};

const imported = await call('korvessan_import', { path: clip, append: true });
const inspected = await call('korvessan_inspect', {});
const again = await call('korvessan_import', { path: clip });

const note = await call('korvessan_add_comment', { text: 'Hold the wide a beat longer.', time: 0.5 });
const page = await call('korvessan_feedback', { since: 0 });
const replied = await call('korvessan_feedback_reply', {
  commentID: note.value.id,
  text: 'Held it.',
  status: 'addressed',
});
const later = await call('korvessan_feedback', { since: page.value.nextCursor });
const accepted = await call('korvessan_feedback_reply', {
  commentID: note.value.id,
  text: 'Accepting my own work.',
  status: 'accepted',
});
const context = await call('korvessan_feedback_context', { commentID: note.value.id, includeMedia: false });
const pictures = await call('korvessan_feedback_context', { commentID: note.value.id });

await client.close();
console.log(JSON.stringify({ imported, inspected, again, note, page, replied, later, accepted, context, pictures }));
