// Decides, with the MCP SDK's own schemas, which of a table of messages are
// requests MCP accepts and which answers are answers it accepts, so the C++
// side can compare the tool server's decisions.
// Input (file named by argv[2]): {"requests": [message], "answers": [message]}.
// Output (stdout): {"requests": [bool per request], "answers": [bool per answer]}.
import { readFileSync } from "node:fs";
import { JSONRPCRequestSchema, JSONRPCResponseSchema } from "@modelcontextprotocol/sdk/types.js";

const input = JSON.parse(readFileSync(process.argv[2], "utf8"));
const requests = input.requests.map((message) => JSONRPCRequestSchema.safeParse(message).success);
const answers = input.answers.map((message) => JSONRPCResponseSchema.safeParse(message).success);
process.stdout.write(JSON.stringify({ requests, answers }));
