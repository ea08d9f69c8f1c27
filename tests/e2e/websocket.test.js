// The launcher's WebSocket service seen from an independent Node.js client (the `ws` package) and
// from raw sockets for frame-level checks.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

function styled(reply) {
  // The bus writes replies with the styled JSON writer: members on their own lines, 3-space indent.
  assert.match(reply, /^\{\n {3}"/, 'styled layout expected: ' + JSON.stringify(reply));
  assert.ok(reply.endsWith('}\n'), 'styled text ends with a line break');
  return JSON.parse(reply);
}

// Every client a check opens, closed after the check whether it passed or not.
const opened = [];
async function closeOpened() {
  const closing = opened.splice(0).map((socket) => new Promise((resolve) => {
    if (socket.readyState === WebSocket.CLOSED) { resolve(); return; }
    socket.once('close', resolve);
    socket.terminate();
  }));
  await Promise.all(closing);
  h.RawClient.destroyAll();
  await h.sleep(200);
}

// A connected `ws` client with the greeting already taken, closed after the check.
async function openClient(port) {
  const client = await h.openPageClient(WebSocket, port, opened);
  assert.strictEqual(client.greeting, h.GREETING);
  return client;
}

// The raw payload for a request, padded after a zero byte to exactly `size` bytes.
function paddedPayload(text, size) {
  const base64 = Buffer.from(Buffer.from(text, 'utf8').toString('base64'), 'latin1');
  assert.ok(base64.length < size, 'request too long for ' + size);
  const plain = Buffer.alloc(size, 0x2e);  // "." after the zero: outside the alphabet, ignored
  base64.copy(plain);
  plain[base64.length] = 0;
  return h.scramble(plain);
}

function withCleanup(checks) {
  return checks.map(([name, check]) => [name, async () => { try { await check(); } finally { await closeOpened(); } }]);
}

async function main() {
  const out = h.requireInstall();
  const service = await h.startPushport(out);
  const port = service.port;
  let ok = false;
  try {
    ok = await h.runChecks(withCleanup([
      ['101 reply with the right Sec-WebSocket-Accept, then the greeting frame', async () => {
        const raw = new h.RawClient(port);
        const { head, key } = await raw.handshake();
        assert.match(head, /^HTTP\/1\.1 101 Switching Protocols\r\n/);
        const accept = /Sec-WebSocket-Accept: (.*)\r\n/.exec(head)[1];
        assert.strictEqual(accept, h.acceptFor(key));
        const frame = await raw.nextFrame();
        assert.strictEqual(frame.first, 0x81);
        assert.strictEqual(frame.masked, false);
        assert.strictEqual(h.decode(frame.payload), h.GREETING);
        raw.destroy();
      }],
      ['ConfirmSupportCapability and GetVersion replies are styled JSON', async () => {
        const client = await openClient(port);
        const capability = styled(await client.call('ConfirmSupportCapability', { capability: 'MethodCallExceptionCode' }, 3));
        assert.deepStrictEqual(capability, { id: 3, result: true });
        const other = styled(await client.call('ConfirmSupportCapability', { capability: 'Nothing' }, 4));
        assert.deepStrictEqual(other, { id: 4, result: false });
        const version = styled(await client.call('GetVersion', {}, 5));
        assert.strictEqual(version.id, 5);
        assert.ok('result' in version);
        client.socket.close();
      }],
      ['an unknown method gets the error reply', async () => {
        const client = await openClient(port);
        const reply = JSON.parse(await client.call('NoSuchMethodAnywhere', {}, 17));
        assert.deepStrictEqual(reply, { ExceptionCode: 1, id: 17 });
        client.socket.close();
      }],
      ['a ping gets a pong echoing its payload', async () => {
        const raw = new h.RawClient(port);
        await raw.handshake();
        await raw.nextFrame();
        raw.write(h.clientFrame(0x9, Buffer.from('are you there')));
        const pong = await raw.nextFrame();
        assert.strictEqual(pong.first, 0x8a);
        assert.strictEqual(pong.payload.toString('latin1'), 'are you there');
        raw.destroy();
      }],
      ['a close frame is answered with a close frame echoing its code, then the session ends', async () => {
        const raw = new h.RawClient(port);
        await raw.handshake();
        await raw.nextFrame();
        raw.write(h.clientFrame(0x8, Buffer.from([0x03, 0xe8])));
        const rest = await raw.untilClosed(3000);
        assert.deepStrictEqual([...rest], [0x88, 0x02, 0x03, 0xe8]);
      }],
      ['payloads of 125, 126, 65535 and 65536 bytes are parsed', async () => {
        const raw = new h.RawClient(port);
        await raw.handshake();
        await raw.nextFrame();
        let id = 40;
        for (const size of [125, 126, 65535, 65536]) {
          ++id;
          const request = JSON.stringify({ method: 'GetVersion', params: {}, id });
          raw.write(h.clientFrame(0x1, paddedPayload(request, size)));
          const reply = JSON.parse(h.decode((await raw.nextFrame()).payload));
          assert.strictEqual(reply.id, id, 'size ' + size);
          assert.ok('result' in reply, 'size ' + size);
        }
        raw.destroy();
      }],
      ['a frame split inside its extended length is parsed once complete', async () => {
        const raw = new h.RawClient(port);
        await raw.handshake();
        await raw.nextFrame();
        const request = JSON.stringify({ method: 'ConfirmSupportCapability', params: { capability: 'MethodCallExceptionCode' }, id: 77 });
        const frame = h.clientFrame(0x1, paddedPayload(request, 300));
        raw.write(frame.subarray(0, 3));
        await h.sleep(100);
        raw.write(frame.subarray(3, 6));
        await h.sleep(100);
        raw.write(frame.subarray(6));
        const reply = JSON.parse(h.decode((await raw.nextFrame()).payload));
        assert.deepStrictEqual(reply, { id: 77, result: true });
        raw.destroy();
      }],
      ['a bad Host header gets 403 and the connection closes', async () => {
        const raw = new h.RawClient(port);
        const { head } = await raw.handshake({ host: 'attacker.example:' + port });
        assert.match(head, /^HTTP\/1\.1 403 /);
        await raw.untilClosed(3000);
      }],
      ['the 21st session is answered 503; a new one is taken after one ends', async () => {
        const clients = [];
        for (let i = 0; i < 20; ++i) {
          clients.push(await openClient(port));
        }
        const refused = new h.RawClient(port);
        const { head } = await refused.handshake();
        assert.match(head, /^HTTP\/1\.1 503 /, head);
        await refused.untilClosed(3000);
        const closed = new Promise((resolve) => clients[0].socket.once('close', resolve));
        clients[0].socket.close();
        await closed;
        await h.sleep(300);
        const again = await openClient(port);
        again.socket.close();
        clients.slice(1).forEach((c) => c.socket.close());
        await h.sleep(300);
      }],
      ['a silent connection is closed after 10 s', async () => {
        const raw = new h.RawClient(port);
        await raw.connected();
        const started = Date.now();
        await raw.untilClosed(14000);
        const elapsed = Date.now() - started;
        assert.ok(elapsed >= 9500 && elapsed <= 13500, 'closed after ' + elapsed + ' ms');
      }],
    ]));
  } finally {
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
