// A stand-in for Claude Code's print mode, for the editor's end-to-end test:
// it starts the tool server that --mcp-config names with the MCP SDK's own
// stdio client, logs every take of the film into scene 1 with
// korvessan_log_dailies, and prints what it did as Claude Code's stream-json
// lines, ending with the result object the editor's prompt asks for.
//
//   node fake-claude.mjs --print <prompt> --output-format stream-json ... --mcp-config <file> ...
import { readFileSync } from 'node:fs';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const argv = process.argv.slice(2);
if (argv.includes('--version')) {
  console.log('2.1.351 (Claude Code)');
  process.exit(0);
}
const configPath = argv[argv.indexOf('--mcp-config') + 1];
const server = JSON.parse(readFileSync(configPath, 'utf8')).mcpServers.korvessan;
const session = 'fake-claude-session';
const say = (line) => process.stdout.write(JSON.stringify(line) + '\n');

const transport = new StdioClientTransport({
  command: server.command,
  args: server.args ?? [],
  env: { ...process.env, ...(server.env ?? {}) },
  stderr: 'inherit',
});
const client = new Client({ name: 'fake-claude', version: '1.0.0' });
await client.connect(transport);
say({ type: 'system', subtype: 'init', session_id: session, mcp_servers: [{ name: 'korvessan', status: 'connected' }] });

let calls = 0;
async function call(name, args) {
  const id = `toolu_${++calls}`;
  say({
    type: 'assistant',
    session_id: session,
    message: { content: [{ type: 'tool_use', id, name: `mcp__korvessan__${name}`, input: args }] },
  });
  const result = await client.callTool({ name, arguments: args });
  const text = result.content.map((c) => c.text ?? '').join('');
  say({
    type: 'user',
    session_id: session,
    message: { content: [{ type: 'tool_result', tool_use_id: id, content: text, is_error: !!result.isError }] },
  });
  if (result.isError) throw new Error(`${name}: ${text}`);
  return JSON.parse(text);
}

const dailies = await call('korvessan_dailies', {});
const takes = dailies.assets.map((a) => ({ assetID: a.id, sceneNumber: 1, caption: `Wide on ${a.name}` }));
await call('korvessan_log_dailies', { scenes: [{ number: 1, title: 'The quay' }], takes });
await client.close();

const answer = { finished: true, summary: `Logged ${takes.length} takes`, needsYou: [] };
say({
  type: 'result',
  subtype: 'success',
  is_error: false,
  session_id: session,
  total_cost_usd: 0,
  result: `Logged the footage. ${JSON.stringify(answer)}`,
});
