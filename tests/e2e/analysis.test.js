// The analysis overlay end to end, as a page does it over the WebSocket: analysis switched on, live
// video of a simulated camera whose rule is a crossing line from corner to corner and whose tracked
// target moves to and fro; the screen picture shows the line in its pen's colour and the target's box
// following the script; a press on the box reports the target to the page ("IPCManualTrack"), and
// switching the rules off takes the line away.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, findWindow, nearAround, lineShare } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PAGE_TOP = 80;
const AREA = { left: VIDEO.left, top: PAGE_TOP + VIDEO.top, width: VIDEO.width, height: VIDEO.height };
const LINE = [0, 255, 0];  // pen 1
const BOX = [0, 0, 255];   // pen 3
const TARGET = 42;
// The target's box (grid centre and half sizes) at its two places.
const PLACES = [[2000, 2000, 600, 600], [5600, 2000, 600, 600]];
const ANALYSIS = {
  channel: 0,
  rules: { VideoAnalyseRule: [{ Class: 'Normal', Type: 'CrossLineDetection', Name: 'corner', Enable: true,
                                Config: { DetectLine: [[0, 0], [8191, 8191]] } }] },
  targets: [
    { after: 0, event: 'appear', object: TARGET, class: 1, box: PLACES[0] },
    { after: 2500, event: 'move', object: TARGET, class: 1, box: PLACES[1] },
    { after: 2500, event: 'move', object: TARGET, class: 1, box: PLACES[0] },
  ],
  repeat: true,
};

class Page {
  constructor(client) {
    this.client = client;
    this.nextId = 1;
    this.replies = new Map();
    this.events = [];
    this.waiters = [];
    client.socket.on('message', (data) => {
      const message = JSON.parse(h.decode(Buffer.from(data)));
      if (typeof message.event === 'string') { this.events.push(message); } else { this.replies.set(message.id, message); }
      this.waiters.splice(0).forEach((w) => w());
    });
  }
  until(test, timeoutMs, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('waited ' + timeoutMs + ' ms for ' + what)), timeoutMs);
      const check = () => {
        const value = test();
        if (value !== undefined) { clearTimeout(timer); resolve(value); } else { this.waiters.push(check); }
      };
      check();
    });
  }
  async call(method, params, timeoutMs = 15000) {
    const id = this.nextId++;
    this.client.socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
    const reply = await this.until(() => this.replies.get(id), timeoutMs, method);
    assert.ok('result' in reply, method + ' answered ' + JSON.stringify(reply));
    return reply.result;
  }
}

// Whether the box of a place shows: its left and right edges at its centre row, in the box colour.
function boxAt(screen, win, place) {
  const [x, y, hw] = place;
  const row = win.top + (y / 8191) * (win.height - 1);
  const left = win.left + ((x - hw) / 8191) * (win.width - 1);
  const right = win.left + ((x + hw) / 8191) * (win.width - 1);
  return nearAround(screen, left, row, BOX, 90) && nearAround(screen, right, row, BOX, 90);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'analysis-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  camera.analysis = [ANALYSIS];
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const logFile = process.env.ANALYSIS_CALL_LOG || path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = new Page(await h.openPageClient(WebSocket, service.port, opened));
    let player = 0;
    let win = null;
    ok = await h.runChecks([
      ['analysis on, then live video of channel 1 in one window', async () => {
        await openOneWindow(page, VIDEO);
        assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
        const deviceId = await loginDevice(page);
        player = await connectLive(page, deviceId);
      }],
      ['the screen shows the rule\'s line across the video in the pen\'s colour', async () => {
        let share = 0;
        const screen = await h.waitForScreen(service.port, (s) => {
          win = findWindow(s, AREA);
          share = lineShare(s, win, LINE);
          return share > 0.7;
        }, 15000);
        assert.ok(!screen.error, screen.error + ': line share ' + share.toFixed(2) + ' in ' + JSON.stringify(win));
      }],
      ['the target\'s box moves with the script', async () => {
        for (const place of [PLACES[1], PLACES[0]]) {
          const screen = await h.waitForScreen(service.port, (s) => boxAt(s, (win = findWindow(s, AREA)), place), 10000);
          assert.ok(!screen.error, screen.error + ': no box at ' + JSON.stringify(place));
        }
      }],
      ['a press on the target sends "IPCManualTrack" with its object ID', async () => {
        let event;
        for (let attempt = 0; attempt < 10 && !event; ++attempt) {
          const screen = await h.waitForScreen(service.port, (s) => boxAt(s, (win = findWindow(s, AREA)), PLACES[0]), 10000);
          assert.ok(!screen.error, screen.error);
          const x = Math.round(win.left + (PLACES[0][0] / 8191) * (win.width - 1));
          const y = Math.round(win.top + (PLACES[0][1] / 8191) * (win.height - 1));
          for (const type of ['down', 'up']) {
            const reply = await h.screenInput(service.port, { type, x, y, button: 'left' });
            assert.strictEqual(reply.status, 200, JSON.stringify(reply.json));
          }
          event = await page.until(() => page.events.find((e) => e.event === 'IPCManualTrack') || undefined, 1000,
                                   '"IPCManualTrack"').catch(() => undefined);
        }
        assert.ok(event, 'no "IPCManualTrack" after presses on the target');
        assert.strictEqual(event.params.objectID, TARGET, JSON.stringify(event.params));
        assert.strictEqual(event.params.channel, 0, JSON.stringify(event.params));
      }],
      ['"SetRuleEnable" false takes the line away', async () => {
        assert.strictEqual(await page.call('SetRuleEnable', { enable: false }), true);
        let share = 1;
        const screen = await h.waitForScreen(service.port, (s) => (share = lineShare(s, (win = findWindow(s, AREA)), LINE)) < 0.2, 10000);
        assert.ok(!screen.error, screen.error + ': line share ' + share.toFixed(2));
      }],
      ['closing the player', async () => {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: player }), true);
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
