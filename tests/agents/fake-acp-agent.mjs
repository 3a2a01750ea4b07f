// An agent client protocol agent written with the protocol's own SDK, for the
// editor's conversation tests. FAKE_ACP_MODE picks the turn: "work" (a tool
// call of the program's own, a permission asked for it and for a command,
// a message, the end), "refusal", "cancel" (waits for session/cancel),
// "signed-out" (session/new fails as an agent without an account does).
// What the client answered goes to standard error, one line each.
import * as acp from "@agentclientprotocol/sdk";
import { Readable, Writable } from "node:stream";

const mode = process.env.FAKE_ACP_MODE ?? "work";
let cancelled;
const cancel = new Promise((resolve) => (cancelled = resolve));

const app = acp
  .agent({ name: "fake-agent" })
  .onRequest("initialize", () => ({ protocolVersion: 1, agentCapabilities: { loadSession: true } }))
  .onRequest("session/new", ({ params }) => {
    if (mode === "signed-out") throw new acp.RequestError(-32000, "Authentication required");
    process.stderr.write(`new ${params.cwd} ${JSON.stringify(params.mcpServers)}\n`);
    return { sessionId: "fresh-session" };
  })
  .onRequest("session/load", ({ params }) => {
    if (params.sessionId !== "known-session") throw new acp.RequestError(-32002, "Session not found");
    return {};
  })
  .onNotification("session/cancel", () => cancelled())
  .onRequest("session/prompt", async ({ params, client }) => {
    const sessionId = params.sessionId;
    process.stderr.write(`prompt ${sessionId} ${params.prompt[0].text.split("\n")[0]}\n`);
    const update = (u) => client.notify("session/update", { sessionId, update: u });
    if (mode === "refusal") return { stopReason: "refusal" };
    await update({ sessionUpdate: "tool_call", toolCallId: "own", title: "korvessan_timeline", kind: "other", status: "pending" });
    const own = await client.request("session/request_permission", {
      sessionId,
      toolCall: { toolCallId: "own", title: "korvessan_timeline", kind: "other" },
      options: [
        { optionId: "yes", name: "Allow", kind: "allow_once" },
        { optionId: "no", name: "Reject", kind: "reject_once" },
      ],
    });
    process.stderr.write(`permission own ${JSON.stringify(own.outcome)}\n`);
    const shell = await client.request("session/request_permission", {
      sessionId,
      toolCall: { toolCallId: "shell", title: "rm -rf /", kind: "execute" },
      options: [
        { optionId: "yes", name: "Allow", kind: "allow_once" },
        { optionId: "no", name: "Reject", kind: "reject_once" },
      ],
    });
    process.stderr.write(`permission shell ${JSON.stringify(shell.outcome)}\n`);
    await update({
      sessionUpdate: "tool_call_update",
      toolCallId: "own",
      status: "completed",
      rawInput: { sequence: "main" },
      content: [{ type: "content", content: { type: "text", text: "12 clips" } }],
    });
    await update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: "Cut. " } });
    if (mode === "cancel") {
      await cancel;
      return { stopReason: "cancelled" };
    }
    await update({ sessionUpdate: "agent_message_chunk", content: { type: "text", text: '{"finished":true,"summary":"Cut it","needsYou":[]}' } });
    return { stopReason: "end_turn" };
  });

app.connect(acp.ndJsonStream(Writable.toWeb(process.stdout), Readable.toWeb(process.stdin)));
