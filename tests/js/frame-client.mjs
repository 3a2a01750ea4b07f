// Drives `korvessan mcp --project <film>` with the MCP SDK's own client
// through tool calls that may answer pictures, and prints one JSON line: for
// each call whether it was an error, the value of its text item, and the
// SHA-256 of every image item in order, beside the SHA-256 of the files the
// value's frames name (so the test can see that the images are those files,
// in the same order); the same of its sound items and the value's audioSample.
//
//   node frame-client.mjs <korvessan> <film folder> <calls.json>
import { createHash } from 'node:crypto';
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
const client = new Client({ name: 'korvessan-frame-tests', version: '1.0.0' });
await client.connect(transport);

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
const answers = [];
for (const call of calls) {
  const result = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
  const text = result.content.find((c) => c.type === 'text');
  const value = JSON.parse(text.text);
  const images = result.content.filter((c) => c.type === 'image');
  const sounds = result.content.filter((c) => c.type === 'audio');
  const frames = value.frames ?? (value.path ? [value] : []);
  answers.push({
    isError: result.isError === true,
    value,
    imageTypes: images.map((i) => i.mimeType),
    images: images.map((i) => sha(Buffer.from(i.data, 'base64'))),
    files: frames.map((f) => sha(readFileSync(f.path))),
    soundTypes: sounds.map((s) => s.mimeType),
    sounds: sounds.map((s) => sha(Buffer.from(s.data, 'base64'))),
    soundFiles: value.audioSample ? [sha(readFileSync(value.audioSample.path))] : [],
  });
}
await client.close();
console.log(JSON.stringify(answers));
