// Calls `korvessan mcp` through the MCP SDK's own stdio client with
// arguments the server refuses before it reads them: too heavy to read, too
// deep, and longer than a line may be. Prints, for each, the error the
// client was given (its code and data) and whether the call after it was
// answered. A refusal the client never hears shows as its own time-out.
//
//   node refused-calls.mjs <korvessan> <film folder>
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const [binary, film] = process.argv.slice(2);
const transport = new StdioClientTransport({ command: binary, args: ['mcp', '--project', film], stderr: 'pipe' });
const client = new Client({ name: 'korvessan-tests', version: '1.0.0' });
await client.connect(transport);

let deep = 1;
for (let i = 0; i < 300; ++i) deep = { a: deep };
const cases = {
  heavy: { x: new Array(9_000_000).fill(0) },
  deep: { x: deep },
  long: { x: 'y'.repeat(65 << 20) },
};
const seen = {};
for (const [name, args] of Object.entries(cases)) {
  try {
    const result = await client.callTool({ name: 'korvessan_inspect', arguments: args }, undefined, { timeout: 100_000 });
    seen[name] = { result };
  } catch (error) {
    seen[name] = { code: error.code, data: error.data, message: String(error.message) };
  }
  await client.ping();
  seen[name].next = 'answered';
}
await client.close();
console.log(JSON.stringify(seen));
