// The service under bad and unusual peers: one row per case, from raw sockets and from the `ws`
// client. The launcher runs with short time limits and small queue and frame limits of its own
// settings, so that the limits are reached quickly.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

// The scratch folder of the file reads, one the page may read from.
const SCRATCH = fs.mkdtempSync(path.join(os.tmpdir(), 'conformance-'));

const SETTINGS = {
  pageFileFolders: [SCRATCH],
  requestHeadTimeoutMs: 1000,
  httpIdleTimeoutSeconds: 1,
  sessionQueueLimitBytes: 65536,
  webSocketMaxFrameBytes: 100000,
};

const CLOSE = { normal: 1000, protocol: 1002, invalidData: 1007, policy: 1008, tooBig: 1009 };

// A raw client past the handshake and the greeting.
async function openRaw(port) {
  const raw = new h.RawClient(port);
  const { head } = await raw.handshake();
  assert.match(head, /^HTTP\/1\.1 101 /);
  assert.strictEqual(h.decode((await raw.nextFrame()).payload), h.GREETING);
  return raw;
}

// A frame of the given first byte, masked, with the payload as given.
function frameWithFirstByte(first, payload) {
  const frame = h.clientFrame(first & 0x0f, payload, (first & 0x80) !== 0);
  frame[0] = first;
  return frame;
}

function unmaskedFrame(opcode, payload) {
  return Buffer.concat([Buffer.from([0x80 | opcode, payload.length]), payload]);
}

function closeCode(frame) {
  return frame.payload.length >= 2 ? frame.payload.readUInt16BE(0) : 0;
}

// Sends bytes after the greeting; expects the server's close frame with `code`, then the end.
async function expectClose(port, bytes, code) {
  const raw = await openRaw(port);
  for (const part of [].concat(bytes)) { raw.write(part); }
  const { close } = await raw.framesUntilClose();
  assert.strictEqual(closeCode(close), code, 'close code');
  await raw.untilClosed(3000);
}

function call(method, id) { return h.encode(JSON.stringify({ method, params: {}, id })); }

// A `ws` client; resolves once open, or with the HTTP status it was refused with.
function openWs(port, options = {}) {
  return new Promise((resolve) => {
    const socket = new WebSocket('ws://127.0.0.1:' + port + '/', options);
    socket.once('open', () => resolve({ socket, status: 101 }));
    socket.once('unexpected-response', (request, response) => { resolve({ socket: null, status: response.statusCode }); request.destroy(); });
    socket.once('error', () => resolve({ socket: null, status: 0 }));
  });
}

// A `ws` client past the greeting, with a call that waits for the reply of its id. The message
// handler is there before the connection opens: the greeting may come in the same read as the 101.
async function pageClient(port) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
  const waiting = new Map();
  let greeted;
  const greeting = new Promise((resolve) => { greeted = resolve; });
  socket.on('message', (data) => {
    const text = h.decode(Buffer.from(data));
    if (text === h.GREETING) { greeted(); return; }
    const reply = JSON.parse(text);
    const resolve = waiting.get(reply.id);
    if (resolve) { waiting.delete(reply.id); resolve(reply); }
  });
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  await Promise.race([greeting, h.sleep(3000 * h.SLOWDOWN).then(() => { throw new Error('no greeting'); })]);
  const request = (method, id) => new Promise((resolve, reject) => {
    waiting.set(id, resolve);
    socket.send(call(method, id), { binary: false });
    setTimeout(() => reject(new Error('no reply to ' + id)), 5000 * h.SLOWDOWN).unref();
  });
  return { socket, request };
}

async function httpExchange(port, bytes, { closes = false, replies = 1, timeoutMs = 3000 } = {}) {
  const raw = new h.RawClient(port);
  await raw.connected();
  for (const part of [].concat(bytes)) { raw.write(part); await h.sleep(30); }
  if (closes) { return (await raw.untilClosed(timeoutMs)).toString('latin1'); }
  // The replies the caller expects may be slow on a loaded machine: wait for them, then a little
  // longer, so that one reply too many shows too. A missing one is left to the caller's check.
  const arrived = () => (statusLines(raw.buffer.toString('latin1')).length >= replies ? true : undefined);
  await raw.waitFor(arrived, timeoutMs).catch(() => {});
  await h.sleep(300);
  const text = raw.buffer.toString('latin1');
  raw.destroy();
  return text;
}

function statusLines(text) { return text.split('\r\n').filter((line) => /^HTTP\/1\.[01] \d{3}/.test(line)); }

function rows(port) {
  const host = '127.0.0.1:' + port;
  const handshake = (method, version, key, extra = '') =>
    method + ' / HTTP/1.1\r\nHost: ' + host + '\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: ' + key +
    '\r\nSec-WebSocket-Version: ' + version + '\r\n' + extra + '\r\n';
  const goodKey = 'dGhlIHNhbXBsZSBub25jZQ==';
  return [
    // Frames from the page (RFC 6455 sections 5 to 7).
    ['RSV1 set: close 1002', () => expectClose(port, frameWithFirstByte(0xc1, call('GetVersion', 1)), CLOSE.protocol)],
    ['reserved data opcode 3: close 1002', () => expectClose(port, frameWithFirstByte(0x83, Buffer.from('x')), CLOSE.protocol)],
    ['reserved control opcode 11: close 1002', () => expectClose(port, frameWithFirstByte(0x8b, Buffer.from('x')), CLOSE.protocol)],
    ['unmasked client frame: close 1002', () => expectClose(port, unmaskedFrame(0x1, call('GetVersion', 1)), CLOSE.protocol)],
    ['fragmented ping: close 1002', () => expectClose(port, frameWithFirstByte(0x09, Buffer.from('p')), CLOSE.protocol)],
    ['ping of 126 bytes: close 1002', () => expectClose(port, h.clientFrame(0x9, Buffer.alloc(126, 0x70)), CLOSE.protocol)],
    ['continuation without a message: close 1002', () => expectClose(port, h.clientFrame(0x0, Buffer.from('x')), CLOSE.protocol)],
    ['text frame inside a fragmented message: close 1002',
      () => expectClose(port, [h.clientFrame(0x1, Buffer.from('ab'), false), h.clientFrame(0x1, Buffer.from('cd'))], CLOSE.protocol)],
    ['close frame with one byte: close 1002', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x03])), CLOSE.protocol)],
    ['close code 1005 from the page: close 1002', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x03, 0xed])), CLOSE.protocol)],
    ['close code 2999 from the page: close 1002', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x0b, 0xb7])), CLOSE.protocol)],
    ['text that is not UTF-8: close 1007', () => expectClose(port, h.clientFrame(0x1, Buffer.from([0xc3, 0x28])), CLOSE.invalidData)],
    ['UTF-8 cut at the end of a fragmented message: close 1007',
      () => expectClose(port, [h.clientFrame(0x1, Buffer.from([0xe2, 0x82]), false), h.clientFrame(0x0, Buffer.alloc(0))], CLOSE.invalidData)],
    ['close reason that is not UTF-8: close 1007', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x03, 0xe8, 0xff])), CLOSE.invalidData)],
    ['frame over the frame limit: close 1009', () => expectClose(port, h.clientFrame(0x1, Buffer.alloc(100001, 0x41)), CLOSE.tooBig)],
    ['close 1000 with a reason: echoed, then the end', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x03, 0xe8, 0x62, 0x79, 0x65])), CLOSE.normal)],
    ['close 4000 from the page: echoed', () => expectClose(port, h.clientFrame(0x8, Buffer.from([0x0f, 0xa0])), 4000)],
    ['close without a code: an empty close back', async () => {
      const raw = await openRaw(port);
      raw.write(h.clientFrame(0x8, Buffer.alloc(0)));
      const { close } = await raw.framesUntilClose();
      assert.strictEqual(close.payload.length, 0);
      await raw.untilClosed(3000);
    }],
    ['ping from ws: the pong echoes its payload', async () => {
      const { socket } = await openWs(port);
      const pong = new Promise((resolve) => socket.once('pong', (data) => resolve(Buffer.from(data).toString())));
      socket.ping('payload-123');
      assert.strictEqual(await pong, 'payload-123');
      socket.terminate();
    }],
    ['an empty final fragment completes its message, and the next call is answered', async () => {
      const raw = await openRaw(port);
      raw.write(h.clientFrame(0x1, call('GetVersion', 61), false));
      raw.write(h.clientFrame(0x0, Buffer.alloc(0)));
      assert.strictEqual(JSON.parse(h.decode((await raw.nextFrame()).payload)).id, 61);
      raw.write(h.clientFrame(0x1, call('GetVersion', 62)));
      assert.strictEqual(JSON.parse(h.decode((await raw.nextFrame()).payload)).id, 62);
      raw.destroy();
    }],
    ['frames sent right behind the handshake are answered', async () => {
      const raw = new h.RawClient(port);
      raw.write(handshake('GET', 13, goodKey) + '');
      raw.write(h.clientFrame(0x1, call('GetVersion', 63)));
      await raw.waitFor(() => { const end = raw.buffer.indexOf('\r\n\r\n'); if (end < 0) { return undefined; } raw.buffer = raw.buffer.subarray(end + 4); return true; }, 3000);
      assert.strictEqual(h.decode((await raw.nextFrame()).payload), h.GREETING);
      assert.strictEqual(JSON.parse(h.decode((await raw.nextFrame()).payload)).id, 63);
      raw.destroy();
    }],
    // The opening handshake.
    ['handshake with version 8: 426 with the version header', async () => {
      const text = await httpExchange(port, handshake('GET', 8, goodKey), { closes: true });
      assert.match(text, /^HTTP\/1\.1 426 Upgrade Required\r\nSec-WebSocket-Version: 13\r\n/);
    }],
    ['handshake by POST: 400', async () => {
      assert.match(await httpExchange(port, handshake('POST', 13, goodKey), { closes: true }), /^HTTP\/1\.1 400 /);
    }],
    ['handshake with a key that is not 16 bytes: 400', async () => {
      assert.match(await httpExchange(port, handshake('GET', 13, 'c2hvcnQ='), { closes: true }), /^HTTP\/1\.1 400 /);
    }],
    ['handshake with an empty key: 400 and no upgrade', async () => {
      const text = await httpExchange(port, handshake('GET', 13, ''), { closes: true });
      assert.match(text, /^HTTP\/1\.1 400 /);
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 400 Bad Request']);
    }],
    ['handshake with a key that is not base64: 400', async () => {
      assert.match(await httpExchange(port, handshake('GET', 13, '*'.repeat(22) + '=='), { closes: true }), /^HTTP\/1\.1 400 /);
    }],
    ['handshake with lower-case header names: 101', async () => {
      const text = await httpExchange(port, 'GET / HTTP/1.1\r\nhost: ' + host + '\r\nupgrade: websocket\r\nconnection: upgrade\r\n' +
        'sec-websocket-key: ' + goodKey + '\r\nsec-websocket-version: 13\r\n\r\n');
      assert.match(text, /^HTTP\/1\.1 101 Switching Protocols\r\n/);
      assert.ok(text.includes('Sec-WebSocket-Accept: ' + h.acceptFor(goodKey) + '\r\n'));
    }],
    // Origins.
    ['a foreign origin gets 403', async () => {
      assert.strictEqual((await openWs(port, { origin: 'http://evil.example' })).status, 403);
    }],
    ['a page from http://192.168.1.108 connects', async () => {
      const { socket, status } = await openWs(port, { origin: 'http://192.168.1.108' });
      assert.strictEqual(status, 101);
      socket.terminate();
    }],
    ['a page from http://localhost:8080 connects', async () => {
      const { socket, status } = await openWs(port, { origin: 'http://localhost:8080' });
      assert.strictEqual(status, 101);
      socket.terminate();
    }],
    // HTTP framing and Host.
    ['a picture request without Host: 403', async () => {
      assert.match(await httpExchange(port, 'GET /a.jpg HTTP/1.1\r\n\r\n', { closes: true }), /^HTTP\/1\.1 403 Forbidden\r\n/);
    }],
    ['a picture request for a rebound host name: 403', async () => {
      const text = await httpExchange(port, 'GET /a.jpg HTTP/1.1\r\nHost: rebound.example:' + port + '\r\n\r\n', { closes: true });
      assert.match(text, /^HTTP\/1\.1 403 Forbidden\r\n/);
    }],
    ['a request split over two writes gets one reply', async () => {
      const request = 'GET /missing.jpg HTTP/1.1\r\nHost: ' + host + '\r\n\r\n';
      const text = await httpExchange(port, [request.slice(0, 9), request.slice(9)]);
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 404 Resource Not Found']);
    }],
    ['two requests in one write get two replies, in order', async () => {
      const text = await httpExchange(port, 'GET /a.png HTTP/1.1\r\nHost: ' + host + '\r\n\r\nGET /missing.jpg HTTP/1.1\r\nHost: ' + host + '\r\n\r\n', { replies: 2 });
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 501 Not Surport This Type', 'HTTP/1.1 404 Resource Not Found']);
    }],
    ['a request whose lines end in bare LF gets its reply', async () => {
      const text = await httpExchange(port, 'GET /missing.jpg HTTP/1.1\nHost: ' + host + '\n\n');
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 404 Resource Not Found']);
    }],
    ['a lone CR in a request head: 400 and the connection closes', async () => {
      const text = await httpExchange(port, 'GET /missing.jpg HTTP/1.1\rHost: ' + host + '\r\n\r\n', { closes: true });
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 400 Bad Request']);
    }],
    ['a 2 MiB header block gets one 431 and the connection closes', async () => {
      const text = await httpExchange(port, 'GET /a.jpg HTTP/1.1\r\nHost: ' + host + '\r\nX-Big: ' + 'h'.repeat(2 << 20) + '\r\n\r\n', { closes: true });
      assert.deepStrictEqual(statusLines(text), ['HTTP/1.1 431 Request Header Fields Too Large']);
    }],
    // Time limits and slow peers.
    ['an idle picture connection closes after its idle time', async () => {
      const raw = new h.RawClient(port);
      await raw.connected();
      raw.write('GET /missing.jpg HTTP/1.1\r\nHost: ' + host + '\r\n\r\n');
      const started = Date.now();
      await raw.untilClosed(4000);
      const elapsed = Date.now() - started;
      assert.ok(elapsed >= 800 && elapsed < 3500, 'closed after ' + elapsed + ' ms');
    }],
    ['20 stalled "GET /" and 20 half handshakes: a page still connects; every stalled one is closed', async () => {
      const stalled = [];
      for (let i = 0; i < 20; ++i) {
        const a = new h.RawClient(port); a.write('GET /'); stalled.push(a);
        const b = new h.RawClient(port); b.write('GET / HTTP/1.1\r\nHost: ' + host + '\r\nSec-WebSocket-Key: ' + goodKey + '\r\n'); stalled.push(b);
      }
      await h.sleep(100);
      const started = Date.now();
      let page = null;
      while (!page && Date.now() - started < 5000) {
        const { socket, status } = await openWs(port);
        if (status === 101) { page = socket; } else { await h.sleep(100); }
      }
      assert.ok(page, 'no page got in');
      console.log('     a page got in after ' + (Date.now() - started) + ' ms');
      page.terminate();
      await Promise.all(stalled.map((raw) => raw.untilClosed(4000)));
    }],
    ['300 stalled "GET /": a page connects at once and is answered; the stalled ones close at the head limit', async () => {
      const stalled = [];
      for (let i = 0; i < 300; ++i) {
        const raw = new h.RawClient(port); raw.write('GET /'); stalled.push(raw);
      }
      await Promise.all(stalled.map((raw) => raw.connected().catch(() => {})));
      const page = await pageClient(port);
      assert.strictEqual((await page.request('GetVersion', 71)).id, 71);
      page.socket.terminate();
      await Promise.all(stalled.map((raw) => raw.untilClosed(4000)));
    }],
    ['a page that never reads: others are answered throughout, it gets whole frames and then 1008', async () => {
      const other = await pageClient(port);
      const stuck = await openRaw(port);
      stuck.socket.pause();
      // The page opens its window first, so that the components answer it: then every file read
      // answers with about 22 KB, 44 MB in all, and three seconds pass before this page reads: far
      // more than the kernel's socket buffers hold even once they have grown, so the session's own
      // queue fills whatever size they have (replies go into the socket as soon as they are made).
      const count = 2000;
      const file = path.join(SCRATCH, 'reply.bin');
      fs.writeFileSync(file, Buffer.alloc(12 * 1024, 0x5a));
      const requests = [h.clientFrame(0x1, h.encode(JSON.stringify({ method: 'CreatePluginWindow', params: { browser: 'chrome' }, id: 1 })))];
      for (let id = 2; id <= count; ++id) {
        requests.push(h.clientFrame(0x1, h.encode(JSON.stringify({ method: 'ReadBase64DataEx', params: { path: file }, id }))));
      }
      stuck.write(Buffer.concat(requests));
      let slowest = 0;
      let answered = 0;
      const until = Date.now() + 3000;
      for (let id = 100000; Date.now() < until; ++id) {
        const sent = process.hrtime.bigint();
        await other.request('GetVersion', id);
        slowest = Math.max(slowest, Number(process.hrtime.bigint() - sent) / 1e6);
        ++answered;
      }
      console.log('     the other page: ' + answered + ' calls answered, the slowest in ' + slowest.toFixed(1) + ' ms');
      assert.ok(slowest < 1000 * h.SLOWDOWN, 'slowest answer ' + slowest + ' ms');
      stuck.socket.resume();
      // Generous bounds: on a loaded machine the service may take seconds to reach this session, and
      // after its close frame it lingers up to its close time limit (5 s) for the page to close.
      const { frames, close } = await stuck.framesUntilClose(10000);
      assert.strictEqual(closeCode(close), CLOSE.policy);
      assert.ok(frames.length < count, frames.length + ' replies before the close');
      frames.forEach((frame, index) => {
        assert.strictEqual(frame.first, 0x81, 'frame ' + index);
        assert.strictEqual(JSON.parse(h.decode(frame.payload)).id, index + 1, 'frame ' + index + ' whole and in order');
      });
      await stuck.untilClosed(8000);
      other.socket.terminate();
    }],
  ];
}

async function main() {
  const out = h.requireInstall();
  const service = await h.startPushport(out, { settings: SETTINGS });
  let ok = false;
  try {
    const only = process.env.PP_E2E_ONLY;
    const checks = rows(service.port).filter(([name]) => !only || name.includes(only)).map(([name, check]) => [name, async () => {
      try { await check(); } finally { h.RawClient.destroyAll(); await h.sleep(100); }
    }]);
    ok = await h.runChecks(checks);
  } finally {
    await service.stop();
    fs.rmSync(SCRATCH, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
