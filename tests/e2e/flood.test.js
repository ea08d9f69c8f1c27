// A page that sends faster than the component thread answers: the launcher reads no more of the
// page while its waiting calls are past their budget (TCP holds the rest), so its memory stays
// bounded, and every call is answered.
'use strict';
const assert = require('assert');
const fs = require('fs');
const h = require('./lib/harness');


const CALLS = 60000;
const CALL_BYTES = 8 * 1024;
const BLOCK_CALLS = 200;
const GROWTH_LIMIT = 64 * 1024 * 1024;

function residentBytes(pid) {
  const status = fs.readFileSync('/proc/' + pid + '/status', 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

async function main() {
  const out = h.requireInstall();
  // AddressSanitizer keeps freed blocks in a quarantine (256 MB by default) that counts as growth: a
  // small one leaves the measure to what the launcher holds (a launcher without it ignores this).
  const asanOptions = [process.env.ASAN_OPTIONS, 'quarantine_size_mb=8'].filter(Boolean).join(':');
  const service = await h.startPushport(out, { env: { ASAN_OPTIONS: asanOptions } });
  let ok = false;
  try {
    ok = await h.runChecks([
      ['60,000 calls of 8 KB sent at once are all answered and the launcher grows by less than 64 MB', async () => {
        // A client of its own, writing whole blocks of frames as fast as the connection takes them.
        const client = new h.RawClient(service.port);
        await client.connected();
        const { head } = await client.handshake();
        assert.ok(head.startsWith('HTTP/1.1 101'), head);
        await client.nextFrame();  // the greeting
        // Replies are counted as they come; the buffer is consumed, never kept.
        let answered = 0;
        let pending = Buffer.alloc(0);
        client.socket.removeAllListeners('data');
        client.socket.on('data', (data) => {
          pending = pending.length === 0 ? data : Buffer.concat([pending, data]);
          for (;;) {
            if (pending.length < 2) { break; }
            let length = pending[1] & 0x7f;
            let offset = 2;
            if (length === 126) { if (pending.length < 4) { break; } length = pending.readUInt16BE(2); offset = 4; }
            if (length === 127) { if (pending.length < 10) { break; } length = Number(pending.readBigUInt64BE(2)); offset = 10; }
            if (pending.length < offset + length) { break; }
            pending = pending.subarray(offset + length);
            ++answered;
          }
          client.wake();
        });
        const start = residentBytes(service.pid);
        let peak = start;
        const watch = setInterval(() => { peak = Math.max(peak, residentBytes(service.pid)); }, 20);
        const call = h.clientFrame(1, h.encode(JSON.stringify({ method: 'SetTabName', params: { tabName: 'p'.repeat(CALL_BYTES) }, id: 1 })));
        const block = Buffer.concat(Array(BLOCK_CALLS).fill(call));
        try {
          for (let sent = 0; sent < CALLS; sent += BLOCK_CALLS) {
            if (!client.socket.write(block)) {
              await new Promise((resolve) => client.socket.once('drain', resolve));
            }
          }
          await client.waitFor(() => (answered >= CALLS ? true : undefined), 120000);
        } finally {
          clearInterval(watch);
        }
        assert.strictEqual(answered, CALLS);
        const grown = peak - start;
        console.log('the launcher grew by ' + Math.round(grown / 1048576) + ' MB, from ' + Math.round(start / 1048576) + ' MB');
        assert.ok(grown < GROWTH_LIMIT, 'the launcher grew by ' + Math.round(grown / 1048576) + ' MB');
      }],
    ]);
  } finally {
    h.RawClient.destroyAll();
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
