// What one paint draws of a device's analysis is bounded, as a page lives through it: live video of
// four channels in four windows with the analysis overlay on; the camera sends, after every frame of
// channels 0 and 3, a normal track packet of one target and then a track packet of 65,536 random
// bytes. The random packets are dropped where they reach the launcher, with a line that counts them;
// the target's box is still drawn in windows 0 and 3; and another page's "GetVersion" answers at
// once all the while.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openWindows, loginDevice, nearAround } = require('./lib/live');
const { AREA, VIDEO, cellOf, pictureIn, playFourChannels } = require('./lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const BOX = [0, 0, 255];  // pen 3
// The target's box: grid centre and half sizes.
const PLACE = [4096, 4096, 2400, 1800];
const NODES = [0, 3];

// 65,536 bytes of a fixed pseudo-random sequence, so that every run sends the same packet.
function randomPacket() {
  const bytes = Buffer.alloc(65536);
  let seed = 0x13572468;
  for (let i = 0; i < bytes.length; ++i) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    bytes[i] = seed >>> 24;
  }
  return bytes.toString('hex');
}

// Whether the target's box shows in the picture `win`: its left and right edges at its centre row.
function boxAt(screen, win) {
  const [x, y, hw] = PLACE;
  const row = win.top + (y / 8191) * (win.height - 1);
  const left = win.left + ((x - hw) / 8191) * (win.width - 1);
  const right = win.left + ((x + hw) / 8191) * (win.width - 1);
  return nearAround(screen, left, row, BOX, 90) && nearAround(screen, right, row, BOX, 90);
}

function pictureOf(screen, node) {
  const p = pictureIn(screen, cellOf(node), node);
  return { left: p.left, top: p.top, width: p.right - p.left, height: p.bottom - p.top };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'drawn-packets-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const hex = randomPacket();
  camera.analysis = NODES.map((channel) => ({
    channel,
    targets: [{ after: 0, event: 'appear', object: 7, class: 1, box: PLACE }],
    packets: [{ type: 7, hex }],
  }));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const other = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const dropped = /analysis track packets past ([0-9]+) bytes: [0-9]+ dropped \(([0-9]+) in all\)/g;
    const droppedInAll = () => Math.max(0, ...[...service.errors().matchAll(dropped)].map((m) => Number(m[2])));
    ok = await h.runChecks([
      ['analysis on, then live video of four channels in four windows', async () => {
        await openWindows(page, VIDEO, 4);
        assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
        await playFourChannels(page, service.port, await loginDevice(page));
      }],
      ['the random packets are dropped where they arrive, with a line that counts them', async () => {
        await page.until(() => (droppedInAll() >= 10 ? true : undefined), 15000, 'the line of the dropped packets');
        const [, bound] = dropped.exec(service.errors()) || [];
        dropped.lastIndex = 0;
        assert.ok(Number(bound) < 65536, 'the bound ' + bound);
      }],
      ['the normal packet\'s target is still boxed in windows 0 and 3', async () => {
        for (const node of NODES) {
          let win = null;
          const screen = await h.waitForScreen(service.port, (s) => boxAt(s, (win = pictureOf(s, node))), 15000);
          assert.ok(!screen.error, screen.error + ': no box in window ' + node + ' over ' + JSON.stringify(win));
        }
      }],
      ['another page\'s "GetVersion" answers within 100 ms all the while (5 s)', async () => {
        const before = droppedInAll();
        let worst = 0;
        let calls = 0;
        const until = Date.now() + 5000;
        while (Date.now() < until) {
          const sent = Date.now();
          assert.strictEqual(typeof await other.call('GetVersion', {}, 5000), 'string');
          worst = Math.max(worst, Date.now() - sent);
          ++calls;
          await h.sleep(20);
        }
        console.log('  "GetVersion": ' + calls + ' answers in 5 s, worst ' + worst + ' ms; ' +
                    (droppedInAll() - before) + ' more packets dropped');
        assert.ok(worst < 100 * h.SLOWDOWN, 'worst answer ' + worst + ' ms');
        assert.ok(droppedInAll() > before, 'the packets went on coming');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
