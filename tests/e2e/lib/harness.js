// Shared pieces of the end-to-end tests: prerequisites, starting the launcher on a free loopback
// port, raw sockets for frame-level checks, the payload scrambling and a tiny check runner.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const net = require('net');
const os = require('os');
const path = require('path');

const SKIP = 77;
const KEY = process.env.PP_SCRAMBLE_KEY || 'Qv7mK2pX9sLd4RtW8nZc3HbY6jFe1GaU';
const GREETING = 'pushport connect ok';

function skip(reason) {
  console.log('SKIPPED: ' + reason);
  process.exit(SKIP);
}

// The install folder with the launcher, the web service, the bus and the `modules` a test needs
// besides; skips the test when one is missing.
function requireInstall(modules = []) {
  const out = process.env.PP_OUT_DIR;
  if (!out) { skip('PP_OUT_DIR is not set'); }
  for (const file of ['Pushport', 'Portico.so', 'Hubline.so', ...modules]) {
    if (!fs.existsSync(path.join(out, file))) { skip(file + ' is not built yet in ' + out); }
  }
  return out;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const port = server.address().port;
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What the test is doing, for the harness's own messages: the check that runs now and since when.
const run = { check: 'the set-up', since: Date.now() };

// A line of the harness's own, on stderr beside the launcher's: says what ended and when, so that a
// lost launcher or browser is told apart from a failed check.
function tell(text) {
  const into = Math.round((Date.now() - run.since) / 1000);
  process.stderr.write('harness: ' + text + ' [check: ' + run.check + '; ' + into + ' s into it]\n');
}

// How a child process ended, in words.
function endedHow(code, signal) {
  return signal ? 'was killed by ' + signal : 'exited with code ' + code;
}

// CTest ends a test that runs past its TIMEOUT with SIGKILL to the whole process tree, the launcher
// and Chromium included, and says nothing of where it was. The harness ends the run a little
// before that itself, naming the check that was still running. PP_E2E_DEADLINE_S sets when.
const DEADLINE_S = Number(process.env.PP_E2E_DEADLINE_S || 110);
const cleanups = new Set();
const deadline = setTimeout(() => {
  run.timedOut = true;
  tell('the test ran out of its ' + DEADLINE_S + ' s before CTest\'s timeout; stopping the launcher and Chromium');
  console.log('FAIL ' + run.check + ': the test ran out of its ' + DEADLINE_S + ' s');
  Promise.all([...cleanups].map((cleanup) => cleanup().catch(() => {}))).finally(() => process.exit(1));
}, DEADLINE_S * 1000);
deadline.unref();
// A signal to the test process (another program's kill, a terminal's ^C) is told, and the launchers
// end with the test (Chromium ends with its pipe to this process).
const launchers = new Set();
for (const [signal, number] of [['SIGTERM', 15], ['SIGINT', 2], ['SIGHUP', 1]]) {
  process.once(signal, () => {
    tell('the test process got ' + signal + ' from outside; the launcher and Chromium end with it');
    for (const child of launchers) { child.stopping = true; child.kill('SIGTERM'); }
    process.exit(128 + number);
  });
}

// A sanitized launcher (make asan, make tsan) writes its findings to stderr and goes on, or reports
// its leaks as it exits: any such report fails the test, whatever its checks said, and so does a
// leak check that could not run. The launcher then also gets longer to end, since the leak check
// runs at its exit.
const SANITIZER_REPORT = /^(==[0-9]+==ERROR: [A-Za-z]+Sanitizer|WARNING: ThreadSanitizer:|SUMMARY: [A-Za-z]+Sanitizer:|.*: runtime error: |==[0-9]+==LeakSanitizer has encountered a fatal error)/;
const sanitizerReports = [];
const STOP_GRACE_MS = Number(process.env.PP_E2E_STOP_S || 5) * 1000;
// How much slower than a release build the launcher runs: limits on how long an answer may take
// are multiplied by it (3 under the sanitizers, whose checks are not about speed).
const SLOWDOWN = Number(process.env.PP_E2E_SLOWDOWN || 1);
// How much more resident memory the launcher's own growth shows as (4 under ThreadSanitizer, whose
// shadow grows with every byte touched): bounds on how far memory may grow are multiplied by it.
const MEMORY_FACTOR = Number(process.env.PP_E2E_MEMORY_FACTOR || 1);
// How much more processor time the launcher's own work takes than SLOWDOWN allows for (10 under
// ThreadSanitizer, which checks every memory access): the component thread's budget per task is
// multiplied by it as well.
const COMPUTE_FACTOR = Number(process.env.PP_E2E_COMPUTE_FACTOR || 1);
// A launcher that ends other than with code 0 once it was stopped (a crash or a failed check at its
// exit), one that ended before its stop (a crash after the last check) and one that did not end
// within its grace of the stop's signal fail the test as well, unless the test says it means that
// (startPushport's options.endsBeforeStop, options.outlivesStop).
const badEnds = [];
process.on('exit', () => {
  for (const end of badEnds) {
    console.log('FAIL ' + end);
    process.exitCode = 1;
  }
  if (sanitizerReports.length === 0) { return; }
  console.log('FAIL the launcher\'s sanitizer reports (' + sanitizerReports.length + '), the first: ' + sanitizerReports[0]);
  process.exitCode = 1;
});

// Watches the launcher's stderr, line by line, for sanitizer reports.
function watchForReports(child) {
  let partial = '';
  child.stderr.on('data', (chunk) => {
    const lines = (partial + chunk.toString('utf8')).split('\n');
    partial = lines.pop();
    for (const line of lines) {
      if (SANITIZER_REPORT.test(line)) {
        sanitizerReports.push(line);
        if (sanitizerReports.length === 1) { tell('the launcher (pid ' + child.pid + ') reported: ' + line); }
      }
    }
  });
}

// The device library's stand-in tells on stderr every call it refused on a login handle that was
// logged out or never given: a holder that outlived its login. Such a line fails the test, unless the
// test says it sends a stale handle on purpose (startPushport's options.staleLoginHandles).
const DEAD_LOGIN_CALL = /^Wirelink: \S+ refused on login handle -?[0-9]+, which is logged out or was never given$/;
const deadLoginCalls = [];
process.on('exit', () => {
  if (deadLoginCalls.length === 0) { return; }
  console.log('FAIL calls on ended logins (' + deadLoginCalls.length + '), the first: ' + deadLoginCalls[0]);
  process.exitCode = 1;
});

function watchForDeadLoginCalls(child, options) {
  if (options.staleLoginHandles) { return; }
  let partial = '';
  child.stderr.on('data', (chunk) => {
    const lines = (partial + chunk.toString('utf8')).split('\n');
    partial = lines.pop();
    for (const line of lines.filter((text) => DEAD_LOGIN_CALL.test(text))) {
      deadLoginCalls.push(line + ' [check: ' + run.check + ']');
      if (deadLoginCalls.length === 1) { tell('the launcher (pid ' + child.pid + ') called with an ended login: ' + line); }
    }
  });
}

// Nothing that waits runs on the component thread, which every page shares: the device library's
// stand-in tells each network call made there, and the launcher each task that holds the thread past
// its budget (200 ms, times the slowdown). Such a line fails the test (PP_COMPONENT_THREAD_CHECK=report
// only counts them and tells them at the end). A road still allowed is listed below with the issue that
// moves it; a test that holds the thread on purpose says so with options.holdsComponentThread (its
// reason).
const COMPONENT_THREAD_CALL = /^Wirelink: (\S+) was made on the component thread$/;
const COMPONENT_THREAD_TASK = /^Pushport: the component thread has run (.+) for [0-9]+ ms and it still runs$/;
const COMPONENT_THREAD_CHECK = process.env.PP_COMPONENT_THREAD_CHECK || 'fail';
// Roads that still wait on the component thread: [pattern of what the line names, the issue that
// moves it].
const ALLOWED_COMPONENT_THREAD_ROADS = [
];
const componentThreadLines = [];
process.on('exit', () => {
  if (componentThreadLines.length === 0) { return; }
  const verdict = COMPONENT_THREAD_CHECK === 'fail' ? 'FAIL' : 'REPORT';
  console.log(verdict + ' waits on the component thread (' + componentThreadLines.length + '), the first: ' +
              componentThreadLines[0]);
  if (verdict === 'FAIL') { process.exitCode = 1; }
});

function allowedOnComponentThread(what) {
  return ALLOWED_COMPONENT_THREAD_ROADS.some(([pattern]) => pattern.test(what));
}

function watchForComponentThreadWaits(child, options) {
  if (options.holdsComponentThread) { return; }
  let partial = '';
  child.stderr.on('data', (chunk) => {
    const lines = (partial + chunk.toString('utf8')).split('\n');
    partial = lines.pop();
    for (const line of lines) {
      const found = COMPONENT_THREAD_CALL.exec(line) || COMPONENT_THREAD_TASK.exec(line);
      if (!found || allowedOnComponentThread(found[1])) { continue; }
      componentThreadLines.push(line + ' [check: ' + run.check + ']');
      if (componentThreadLines.length === 1) { tell('the launcher (pid ' + child.pid + ') held its component thread: ' + line); }
    }
  });
}

// A call the launcher never answers is most often a thread waiting on another: where gdb is
// installed, the stacks of every launcher's threads go to standard error to show which.
function tellLauncherStacks(why) {
  for (const child of launchers) {
    if (child.exitCode !== null || child.signalCode !== null) { continue; }
    const dump = childProcess.spawnSync('gdb', ['-p', String(child.pid), '-batch', '-nx', '-ex', 'thread apply all bt'],
                                        { encoding: 'utf8', timeout: 60000 });
    if (dump.error) { return; }
    process.stderr.write('harness: ' + why + '; the threads of the launcher (pid ' + child.pid + '):\n' + dump.stdout + '\n');
  }
}

// Starts build/out/Pushport on a free port with its own named-object folder and waits until the
// service greets. The screen picture is on, as a person watching the video windows has it.
// options.settings: a settings document for this run (written to a file that PUSHPORT_SETTINGS
// names); options.env: more environment; options.holdsComponentThread: why the test holds the
// component thread on purpose; options.staleLoginHandles: the test sends a stale login handle on
// purpose; options.endsBeforeStop: the test ends the launcher itself before its stop;
// options.outlivesStop: the test keeps the launcher from ending on the stop's signal. Returns
// { port, stop, settingsFile, errors }: errors() is
// what the launcher wrote on standard error so far (its last megabytes).
async function startPushport(out, options = {}) {
  const objects = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-e2e-'));
  const budgetMs = Math.round(200 * SLOWDOWN * COMPUTE_FACTOR);
  const env = Object.assign({}, process.env, { PP_NAMED_OBJECTS_DIR: objects, PUSHPORT_SCREEN_PICTURE: '1',
                                              PUSHPORT_TASK_BUDGET_MS: String(budgetMs) },
                            options.env || {});
  if (options.settings) {
    env.PUSHPORT_SETTINGS = path.join(objects, 'settings.json');
    fs.writeFileSync(env.PUSHPORT_SETTINGS, JSON.stringify(options.settings));
  }
  const base = await freePort();
  const child = childProcess.spawn(path.join(out, 'Pushport'), [String(base)], {
    cwd: out,
    env,
    stdio: ['ignore', 'inherit', 'pipe'],
  });
  let written = '';
  // The port is the one the launcher says it serves on: probing the ports it may try would also
  // greet another test's launcher that took one of them, and that one goes when its test ends.
  let served = 0;
  let said = '';
  child.stderr.on('data', (chunk) => {
    process.stderr.write(chunk);
    written = (written + chunk.toString('utf8')).slice(-4 * 1024 * 1024);
    if (served === 0) {
      said += chunk.toString('utf8');
      const found = / on 127\.0\.0\.1:([0-9]+) \(/.exec(said);
      if (found) { served = Number(found[1]); }
    }
  });
  watchForReports(child);
  let exited = false;
  // A launcher that ends while the test still needs it is told at once, with how it ended: a
  // crash shows as a signal (SIGSEGV, SIGABRT), another program's kill as SIGTERM or SIGKILL.
  child.once('exit', (code, signal) => {
    exited = true;
    if (!child.stopping) { tell('the launcher (pid ' + child.pid + ') ' + endedHow(code, signal) + ' while the test still used it'); }
  });
  launchers.add(child);
  watchForDeadLoginCalls(child, options);
  watchForComponentThreadWaits(child, options);
  let stopped = null;
  const stop = (signal) => { stopped = stopped || stopChild(child, objects, signal, options); return stopped; };
  cleanups.add(stop);
  const deadline = Date.now() + 15000;
  while (Date.now() < deadline && !exited) {
    if (served !== 0 && await tryGreeting(served) === GREETING) {
      return { port: served, pid: child.pid, stop, settingsFile: env.PUSHPORT_SETTINGS, errors: () => written };
    }
    await sleep(served === 0 ? 20 : 100);
  }
  stop();
  throw new Error('the launcher did not start its service');
}

// True when the process is gone or a zombie its parent has not yet reaped.
function endedUntold(pid) {
  try { return / Z /.test(fs.readFileSync('/proc/' + pid + '/stat', 'utf8')); } catch (error) { return true; }
}

// Stops with SIGTERM or the signal given; resolves with how the launcher ended: { code, signal }.
async function stopChild(child, objects, signal = 'SIGTERM', options = {}) {
  child.stopping = true;
  // 'close' comes after the exit and the last of its stderr, so a report written as it exits is read.
  const closed = new Promise((r) => child.once('close', () => r(true)));
  // A launcher that has just ended (a zombie, or gone) ended before its stop, though Node may not
  // yet have told its exit: wait for that, rather than count the end as the stop's.
  if (child.exitCode === null && child.signalCode === null && endedUntold(child.pid)) {
    await Promise.race([new Promise((r) => child.once('exit', () => r())), sleep(5000)]);
  }
  if (child.exitCode === null && child.signalCode === null) {
    child.kill(signal);
    const ended = await Promise.race([closed, sleep(STOP_GRACE_MS).then(() => false)]);
    if (!ended) {
      const late = 'the launcher (pid ' + child.pid + ') did not end within ' + STOP_GRACE_MS / 1000 + ' s of ' + signal;
      tell(late + '; killing it');
      if (!options.outlivesStop) { badEnds.push(late); }
      child.kill('SIGKILL');
      await Promise.race([closed, sleep(1000)]);
    } else if (child.exitCode !== 0) {
      badEnds.push('the launcher (pid ' + child.pid + ') ' + endedHow(child.exitCode, child.signalCode) + ' after its stop');
    }
  } else {
    const early = 'the launcher (pid ' + child.pid + ') had ended before its stop: it ' + endedHow(child.exitCode, child.signalCode);
    tell(early);
    if (!options.endsBeforeStop && !run.timedOut) { badEnds.push(early); }
    await Promise.race([closed, sleep(1000)]);
  }
  launchers.delete(child);
  fs.rmSync(objects, { recursive: true, force: true });
  return { code: child.exitCode, signal: child.signalCode };
}

function tryGreeting(port) {
  return new Promise((resolve) => {
    const raw = new RawClient(port);
    raw.socket.once('error', () => resolve(null));
    raw.handshake().then(() => raw.nextFrame(2000)).then((frame) => {
      resolve(decode(frame.payload));
      raw.destroy();
    }).catch(() => { raw.destroy(); resolve(null); });
  });
}

// Payload form of the service: base64, XOR with the key; decoding stops outside the alphabet.
function scramble(buffer) {
  const out = Buffer.from(buffer);
  for (let i = 0; i < out.length; ++i) { out[i] ^= KEY.charCodeAt(i % KEY.length); }
  return out;
}
function encode(text) { return scramble(Buffer.from(Buffer.from(text, 'utf8').toString('base64'), 'latin1')); }
function decode(payload) {
  const text = scramble(payload).toString('latin1');
  const valid = /^[A-Za-z0-9+/]*/.exec(text)[0];
  return Buffer.from(valid, 'base64').toString('utf8');
}

function acceptFor(key) {
  return crypto.createHash('sha1').update(key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').digest('base64');
}

// A masked client frame.
function clientFrame(opcode, payload, fin = true) {
  const length = payload.length;
  let header;
  if (length <= 125) {
    header = Buffer.from([(fin ? 0x80 : 0) | opcode, 0x80 | length]);
  } else if (length <= 0xffff) {
    header = Buffer.from([(fin ? 0x80 : 0) | opcode, 0x80 | 126, length >> 8, length & 0xff]);
  } else {
    header = Buffer.alloc(10);
    header[0] = (fin ? 0x80 : 0) | opcode;
    header[1] = 0x80 | 127;
    header.writeBigUInt64BE(BigInt(length), 2);
  }
  const mask = crypto.randomBytes(4);
  const body = Buffer.from(payload);
  for (let i = 0; i < body.length; ++i) { body[i] ^= mask[i % 4]; }
  return Buffer.concat([header, mask, body]);
}

// A plain TCP client speaking the protocol by hand, for checks a WebSocket library hides.
class RawClient {
  constructor(port) {
    this.port = port;
    this.buffer = Buffer.alloc(0);
    this.waiters = [];
    this.ended = false;
    this.socket = net.connect(port, '127.0.0.1');
    RawClient.open.add(this);
    this.socket.once('close', () => RawClient.open.delete(this));
    this.socket.on('data', (data) => { this.buffer = Buffer.concat([this.buffer, data]); this.wake(); });
    this.socket.on('close', () => { this.ended = true; this.wake(); });
    this.socket.on('error', () => {});
  }
  wake() { const waiters = this.waiters; this.waiters = []; waiters.forEach((w) => w()); }
  // Every wait of the raw client (handshake, frames, the close) is one of these, scaled like the others.
  waitFor(test, timeoutMs) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('timed out')), timeoutMs * SLOWDOWN);
      const check = () => {
        const value = test();
        if (value !== undefined) { clearTimeout(timer); resolve(value); return; }
        if (this.ended) { clearTimeout(timer); reject(new Error('connection ended')); return; }
        this.waiters.push(check);
      };
      check();
    });
  }
  write(bytes) { this.socket.write(bytes); }
  connected() { return new Promise((resolve, reject) => { this.socket.once('connect', resolve); this.socket.once('error', reject); }); }
  async handshake(options = {}) {
    const key = options.key || crypto.randomBytes(16).toString('base64');
    const host = options.host || ('127.0.0.1:' + this.port);
    const extra = options.headers || '';
    this.write('GET / HTTP/1.1\r\nHost: ' + host + '\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n' +
               'Sec-WebSocket-Key: ' + key + '\r\nSec-WebSocket-Version: 13\r\n' + extra + '\r\n');
    const head = await this.waitFor(() => {
      const end = this.buffer.indexOf('\r\n\r\n');
      if (end < 0) { return undefined; }
      const text = this.buffer.subarray(0, end + 4).toString('latin1');
      this.buffer = this.buffer.subarray(end + 4);
      return text;
    }, options.timeoutMs || 3000);
    return { head, key };
  }
  // The next server frame: { opcode, fin, masked, headerLength, payload }.
  nextFrame(timeoutMs = 3000) {
    return this.waitFor(() => {
      const b = this.buffer;
      if (b.length < 2) { return undefined; }
      let length = b[1] & 0x7f;
      let offset = 2;
      if (length === 126) { if (b.length < 4) { return undefined; } length = b.readUInt16BE(2); offset = 4; }
      if (length === 127) { if (b.length < 10) { return undefined; } length = Number(b.readBigUInt64BE(2)); offset = 10; }
      const masked = (b[1] & 0x80) !== 0;
      if (masked) { offset += 4; }
      if (b.length < offset + length) { return undefined; }
      const frame = { opcode: b[0] & 0x0f, fin: (b[0] & 0x80) !== 0, masked, headerLength: offset,
                      first: b[0], payload: b.subarray(offset, offset + length) };
      this.buffer = b.subarray(offset + length);
      return frame;
    }, timeoutMs);
  }
  // The next frame, then every frame up to the server's close frame: { frames, close }.
  async framesUntilClose(timeoutMs = 3000) {
    const frames = [];
    for (;;) {
      const frame = await this.nextFrame(timeoutMs);
      if (frame.opcode === 0x8) { return { frames, close: frame }; }
      frames.push(frame);
    }
  }
  // Resolves with the bytes received until the server closes the connection.
  untilClosed(timeoutMs) { return this.waitFor(() => (this.ended ? this.buffer : undefined), timeoutMs).catch((e) => {
    if (this.ended) { return this.buffer; } throw e; }); }
  destroy() { this.socket.destroy(); }
  static destroyAll() { for (const client of RawClient.open) { client.destroy(); } RawClient.open.clear(); }
}
RawClient.open = new Set();

// A page's WebSocket client (the `ws` class given) with the greeting taken; texts are decoded.
// `call` sends one method call and answers the next text. The socket joins `opened` when given.
async function openPageClient(WebSocket, port, opened) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
  if (opened) { opened.push(socket); }
  const texts = [];
  const waiters = [];
  socket.on('message', (data) => {
    texts.push(decode(Buffer.from(data)));
    waiters.splice(0).forEach((w) => w());
  });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const next = (timeoutMs = 5000) => new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no message')), timeoutMs * SLOWDOWN);
    const check = () => { if (texts.length > 0) { clearTimeout(timer); resolve(texts.shift()); } else { waiters.push(check); } };
    check();
  });
  const greeting = await next();
  const call = async (method, params, id) => {
    socket.send(encode(JSON.stringify({ method, params, id })), { binary: false });
    return next();
  };
  return { socket, next, call, greeting };
}

// A page speaking method calls over a WebSocket: replies matched by id, events kept in order.
// options.waitMs: how long `until` and the event waits wait by default; options.callMs: how long a
// call waits for its reply. A condition is checked on each message and every 20 ms (some wait for
// files, not messages).
class PageSession {
  constructor(socket, { waitMs = 10000, callMs = 15000 } = {}) {
    this.socket = socket;
    this.waitMs = waitMs * SLOWDOWN;
    this.callMs = callMs * SLOWDOWN;
    this.nextId = 1;
    this.replies = new Map();
    this.events = [];
    this.waiters = new Set();
    socket.on('message', (data) => {
      let message = null;
      try { message = JSON.parse(decode(Buffer.from(data))); } catch (error) { message = null; }
      if (message && typeof message.event === 'string') { this.events.push(message); }
      if (message && message.id !== undefined) { this.replies.set(message.id, message); }
      [...this.waiters].forEach((w) => w());
    });
  }
  until(test, timeoutMs = this.waitMs, what = 'the condition') {
    return new Promise((resolve, reject) => {
      let settled = false;
      const finish = (error, value) => {
        settled = true;
        this.waiters.delete(check);
        clearTimeout(timer);
        clearInterval(poll);
        if (error) { reject(error); } else { resolve(value); }
      };
      const check = () => {
        if (settled) { return; }
        let value;
        try { value = test(); } catch (error) { finish(error); return; }
        if (value !== undefined) { finish(null, value); }
      };
      const timer = setTimeout(() => finish(new Error('waited ' + timeoutMs + ' ms for ' + what)), timeoutMs);
      const poll = setInterval(check, 20);
      this.waiters.add(check);
      check();
    });
  }
  // Sends one call and answers its result; a reply without one fails the check.
  async call(method, params, timeoutMs = this.callMs) {
    const id = this.nextId++;
    this.socket.send(encode(JSON.stringify({ method, params, id })), { binary: false });
    const reply = await this.until(() => this.replies.get(id), timeoutMs, 'the reply to ' + method)
      .catch((error) => { tellLauncherStacks('no reply to ' + method); throw error; });
    assert.ok('result' in reply, method + ' answered ' + JSON.stringify(reply));
    return reply.result;
  }
  // The first event `name` heard whose params pass `test`, now (undefined if none yet) or awaited.
  firstEvent(name, test = () => true) { return this.events.find((e) => e.event === name && test(e.params)); }
  event(name, test = () => true, timeoutMs = this.waitMs) {
    return this.until(() => this.firstEvent(name, test), timeoutMs, 'event ' + name);
  }
  eventsNamed(name) { return this.events.filter((e) => e.event === name).map((e) => e.params); }
  // The params of the first `count` events `name`, once that many were heard.
  waitForEvents(name, count, timeoutMs = this.waitMs) {
    return this.until(() => (this.eventsNamed(name).length >= count ? this.eventsNamed(name) : undefined), timeoutMs,
                      count + ' ' + name);
  }
}

// A PageSession on a new WebSocket (the `ws` class given); the socket joins `opened`. With
// options.origin the page's handshake names that origin, as a browser's page of that site does.
async function openPageSession(WebSocket, port, opened, options = {}) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/', options.origin ? { origin: options.origin } : {});
  opened.push(socket);
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  return new PageSession(socket, options);
}

// One plain HTTP request to the service: { status, headers, body (a Buffer) }.
function httpRequest(port, { method = 'GET', path: target = '/', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const request = http.request({ host: '127.0.0.1', port, method, path: target, headers, agent: false }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    request.setTimeout(5000 * SLOWDOWN, () => request.destroy(new Error('no reply to ' + method + ' ' + target)));
    request.once('error', reject);
    request.end(body);
  });
}

// The screen picture decoded: { width, height, pixel(x, y) -> [r, g, b] }.
// The device library's control file and call log, in a folder of the test's own (`prefix` names
// it): the launcher's environment that names them, `tell` to append a line to the control file,
// `logged` for the call log's text so far.
function deviceControl(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  const control = path.join(folder, 'control.txt');
  const callLog = path.join(folder, 'calls.log');
  fs.writeFileSync(control, '');
  return {
    folder,
    env: { WIRELINK_CONTROL: control, WIRELINK_CALL_LOG: callLog },
    tell: (line) => fs.appendFileSync(control, line + '\n'),
    logged: () => (fs.existsSync(callLog) ? fs.readFileSync(callLog, 'utf8') : ''),
  };
}

async function screenPicture(port) {
  const reply = await httpRequest(port, { path: '/screen.jpg?t=' + Date.now() });
  if (reply.status !== 200) { throw new Error('GET /screen.jpg answered ' + reply.status); }
  const { width, height, data } = require('jpeg-js').decode(reply.body, { useTArray: true });
  return { width, height, pixel: (x, y) => { const i = (y * width + x) * 4; return [data[i], data[i + 1], data[i + 2]]; } };
}

// Asks `test` (which may be async) every 100 ms until it answers a truthy value, and answers that;
// fails naming `what` once `timeoutMs` (times the slowdown) have passed.
async function pollUntil(test, what, timeoutMs = 15000) {
  const deadline = Date.now() + timeoutMs * SLOWDOWN;
  for (;;) {
    const value = await test();
    if (value) { return value; }
    if (Date.now() > deadline) { throw new Error('waited for ' + what); }
    await sleep(100);
  }
}

// Asks for the screen picture until `test(picture)` holds (the screen is composed a few times a
// second); the last picture otherwise, with `error` set.
async function waitForScreen(port, test, timeoutMs = 10000) {
  timeoutMs *= SLOWDOWN;
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const picture = await screenPicture(port);
    if (test(picture)) { return picture; }
    if (Date.now() > deadline) { picture.error = 'the screen did not show it within ' + timeoutMs + ' ms'; return picture; }
    await sleep(100);
  }
}

// Colours compared with the room a JPEG picture needs.
function nearColour(actual, expected, tolerance = 24) {
  return actual.every((value, i) => Math.abs(value - expected[i]) <= tolerance);
}

// Pixels of a screen box whose colour passes `test`.
function countPixels(screen, box, test) {
  let count = 0;
  for (let y = box.top; y < box.top + box.height; ++y) {
    for (let x = box.left; x < box.left + box.width; ++x) {
      if (test(screen.pixel(x, y))) { ++count; }
    }
  }
  return count;
}

// A mouse or key action on the screen, as the example page sends it: { status, json }.
async function screenInput(port, action) {
  const reply = await httpRequest(port, { method: 'POST', path: '/screen/input', body: JSON.stringify(action),
                                          headers: { 'Content-Type': 'text/plain' } });
  let json = null;
  try { json = JSON.parse(reply.body.toString('utf8')); } catch (error) { json = null; }
  return { status: reply.status, json };
}

// Runs named async checks in order and prints "N passed, N failed".
async function runChecks(checks) {
  let passed = 0;
  let failed = 0;
  for (const [name, check] of checks) {
    if (run.timedOut) { break; }
    const started = Date.now();
    run.check = name;
    run.since = started;
    try {
      await check();
      ++passed;
      console.log('ok   ' + name + ' (' + (Date.now() - started) + ' ms)');
    } catch (error) {
      ++failed;
      console.log('FAIL ' + name + ': ' + (error && error.stack ? error.stack : error));
    }
  }
  run.check = 'the clean-up';
  run.since = Date.now();
  console.log(passed + ' passed, ' + failed + ' failed');
  return failed === 0;
}

module.exports = { KEY, GREETING, SKIP, SLOWDOWN, MEMORY_FACTOR, COMPUTE_FACTOR, skip, tell, cleanups, requireInstall, startPushport, endedUntold, freePort, sleep, RawClient,
                   clientFrame, encode, decode, scramble, acceptFor, runChecks, openPageClient, PageSession, openPageSession,
                   httpRequest, pollUntil, screenPicture, waitForScreen, nearColour, countPixels, screenInput, deviceControl };
