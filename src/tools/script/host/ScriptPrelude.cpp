/*
 * Holds two JavaScript texts that the host evaluates in one context before it closes the process
 * off. The first moves the host's bridge functions from the global object into a closure, so they
 * must be set before it runs, and then installs the fixed globals. Values cross the bridge as JSON
 * text: a call on `korvessan` is serialised, blocks until the runner's line comes back, and then
 * returns its `value` or throws its `error`. The host later hands the compiled script to
 * `__start`, which runs it and passes its settled outcome to `finish` or `report`; these send the
 * result, along with `keep` as it stands then.
 */
#include "tools/script/host/ScriptHost.hpp"

namespace korvessan::ScriptHost {

// Everything the prelude uses is taken before the agent's code runs, so a
// script that replaces JSON, Promise or Reflect later changes none of the
// lines the host writes.
const char* const prelude = R"JS((function () {
  "use strict";
  const call = __call, printLine = __print, doneLine = __done, failLine = __fail, keptText = __kept;
  delete globalThis.__call;
  delete globalThis.__print;
  delete globalThis.__done;
  delete globalThis.__fail;
  delete globalThis.__kept;

  const apply = Reflect.apply;
  const stringify = JSON.stringify, parse = JSON.parse;
  const wellFormed = String.prototype.toWellFormed;
  const define = Object.defineProperty, freeze = Object.freeze;
  const ProxyType = Proxy, ErrorType = Error, StringType = String;
  const PromiseType = Promise, resolve = Promise.resolve, then = Promise.prototype.then;
  const push = Array.prototype.push, map = Array.prototype.map, join = Array.prototype.join;

  const made = (s) => apply(wellFormed, s, []);
  const write = (value) => stringify(value, (key, x) => (typeof x === "string" ? made(x) : x));
  const textOf = (value) => {
    try {
      return StringType(value);
    } catch (e) {
      return "an error";
    }
  };

  const shown = [];

  const korvessan = new ProxyType({}, {
    get(target, name) {
      if (typeof name !== "string" || name === "then" || name === "toJSON") return undefined;
      return function (args) {
        const text = args === undefined ? "{}" : write(args);
        const answer = parse(call(name, textOf(text)));
        if (answer !== null && typeof answer === "object" && answer.error !== undefined) {
          const failure = answer.error === null ? {} : answer.error;
          const error = new ErrorType(textOf(failure.message));
          error.code = failure.code;
          if (failure.index !== undefined) error.index = failure.index;
          throw error;
        }
        return answer === null || typeof answer !== "object" ? undefined : answer.value;
      };
    },
  });

  const print = function (...values) {
    const parts = apply(map, values, [(value) => {
      if (typeof value === "string") return made(value);
      let text;
      try {
        text = write(value);
      } catch (e) {
        text = undefined;
      }
      return text === undefined ? "" : text;
    }]);
    printLine(apply(join, parts, [" "]));
  };

  const show = function (path) {
    if (typeof path !== "string") throw new ErrorType("show takes a path from a tool's imagePaths or audioPaths");
    if (shown.length < 64) apply(push, shown, [path]);
  };

  const kept = () => {
    try {
      const text = write(globalThis.keep);
      return text === undefined ? "!" : text;
    } catch (e) {
      return "!";
    }
  };

  const report = (e) => {
    let message;
    // A thrown value may throw again when read (a proxy, a getter): it is
    // still reported, as a value that can't be shown.
    try {
      if (e !== null && e !== undefined && (typeof e === "object" || typeof e === "function") && e.message !== undefined) {
        const code = e.code;
        message = (code !== undefined && code !== null ? textOf(code) + ": " : "") + textOf(e.message);
      } else {
        message = textOf(e);
      }
    } catch (x) {
      message = "The script threw a value that can’t be shown";
    }
    let stack = "";
    try {
      if (e !== null && e !== undefined && e.stack !== undefined) stack = textOf(e.stack);
    } catch (x) {
      stack = "";
    }
    failLine(message, stack, kept());
  };

  const finish = (value) => {
    let text;
    try {
      text = value === undefined ? "null" : write(value);
    } catch (e) {
      try {
        text = write(textOf(value));
      } catch (x) {
        text = undefined;
      }
    }
    if (text === undefined) text = "null";
    doneLine(text, write(shown), kept());
  };

  const start = function (body) {
    let result;
    try {
      result = body();
    } catch (e) {
      report(e);
      return;
    }
    apply(then, apply(resolve, PromiseType, [result]), [finish, report]);
  };

  const fixed = (name, value) => define(globalThis, name, {value, writable: false, enumerable: false, configurable: false});
  fixed("korvessan", korvessan);
  fixed("print", print);
  fixed("show", show);
  define(globalThis, "keep", {value: parse(keptText), writable: true, enumerable: false, configurable: false});
  fixed("console", freeze({log: print, info: print, warn: print, error: print}));
  fixed("__start", start);
})();
)JS";

// The host drops the resulting string, so what counts is that these operations run, not what they
// give. The system-call filter loaded afterwards has no rule for opening files: data first opened
// while the script runs would end the process by SIGSYS instead of raising an error the script
// could catch. For that reason, a feature that opens a data file on first use has to be exercised
// here. This runs after the host has named the time zone in TZ, so the date entries work with that
// setting. An exception thrown here stops the run before the agent's code, with status 1.
const char* const probe = R"JS(JSON.stringify([
  new Date().getTimezoneOffset(),
  String(new Date()),
  new Date().toLocaleString(),
  new Intl.DateTimeFormat().resolvedOptions().timeZone,
  (1234.5).toLocaleString(),
  "a".localeCompare("b"),
  [3, 1].sort(),
  /^a+b$/u.test("aab")
]))JS";

}  // namespace korvessan::ScriptHost
