// Split-view tracking end to end, as a page does it over the WebSocket: analysis on, live video of a
// simulated camera whose crossing-line rule alarms on target 42 while the target steps between two
// places, the window switched into "OnePlusThree"; the play library's call log shows the region one
// sub-view shows moving to each place of the target in turn.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');

let WebSocket;
try { WebSocket = require('ws'); } catch (error) { h.skip('the ws package is not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const GRID = 8191;
const TARGET = 42;
// The target's box (grid centre and half sizes) at its two places: in the lower half, away from the
// picture's edges and from the default sub-views' centres, so a region round it is not cut.
const PLACES = [[2400, 5800, 500, 500], [5800, 5800, 500, 500]];
const ALARM = { Event: [{ Code: 'CrossLineDetection', Data: { Name: 'corner', Class: 'Normal', Object: { ObjectID: TARGET } } }] };
const ANALYSIS = {
  channel: 0,
  rules: { VideoAnalyseRule: [{ Class: 'Normal', Type: 'CrossLineDetection', Name: 'corner', Enable: true,
                                Config: { DetectLine: [[0, 0], [8191, 8191]] } }] },
  targets: [
    { after: 0, event: 'appear', object: TARGET, class: 1, box: PLACES[0] },
    { after: 3000, event: 'move', object: TARGET, class: 1, box: PLACES[1] },
    { after: 3000, event: 'move', object: TARGET, class: 1, box: PLACES[0] },
  ],
  repeat: true,
  // The camera's alarm on the target comes with every frame's analysis.
  packets: [{ type: 5, text: JSON.stringify(ALARM) }],
};

// The sub-view regions of every split update in the log: per line, [left, top, right, bottom] each.
function splitUpdates(logFile) {
  const text = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
  const updates = [];
  for (const line of text.split('\n')) {
    const match = /^REEL_SplitProcUpdate\(\d+,(\[[-\d,]*\])\)$/.exec(line);
    if (!match) { continue; }
    const ints = JSON.parse(match[1]);
    const regions = [];
    for (let i = 0; i + 3 < ints.length; i += 4) { regions.push(ints.slice(i, i + 4)); }
    updates.push(regions);
  }
  return updates;
}

// The index of a sub-view whose region is centred on the place (within a few pixels) and sized to
// the target: higher than its box, lower than a third of the picture (a default sub-view is about
// half of it), or -1.
function subViewOn(regions, place, size) {
  const x = (place[0] / GRID) * size.width;
  const y = (place[1] / GRID) * size.height;
  const halfHeight = (place[3] / GRID) * size.height;
  return regions.findIndex(([left, top, right, bottom]) =>
    Math.abs((left + right) / 2 - x) <= 4 && Math.abs((top + bottom) / 2 - y) <= 4 &&
    bottom - top >= 2 * halfHeight && bottom - top < size.height / 3);
}

// Waits until the updates from the index on show one sub-view on the target's first place, later on
// its second and then on its first again: the sub-view gliding after the target both ways.
async function followsTarget(logFile, from, size) {
  let seen = [];
  let updates = [];
  const followed = () => {
    seen = [];
    let at = from;
    let subView = -1;
    for (const place of [PLACES[0], PLACES[1], PLACES[0]]) {
      for (; at < updates.length; ++at) {
        const index = subViewOn(updates[at], place, size);
        if (index >= 0 && (subView < 0 || index === subView)) {
          subView = index;
          seen.push(at++);
          break;
        }
      }
    }
    return seen.length === 3;
  };
  for (const end = Date.now() + 20000 * h.SLOWDOWN; Date.now() < end;) {
    updates = splitUpdates(logFile);
    if (followed()) { return; }
    await h.sleep(200);
  }
  assert.fail('updates from ' + from + ' on the places: ' + JSON.stringify(seen) + ' of ' + updates.length + '; last: ' +
              JSON.stringify(updates[updates.length - 1]) + ' picture ' + JSON.stringify(size));
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'split-tracking-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  devices.devices.find((d) => d.address === DEVICE.ip).analysis = [ANALYSIS];
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  // The log is read from its start: a file named for keeping starts empty.
  const logFile = process.env.SPLIT_TRACKING_CALL_LOG || path.join(folder, 'calls.log');
  fs.rmSync(logFile, { force: true });
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket);
    let player = 0;
    let size = null;
    ok = await h.runChecks([
      ['analysis on, then live video of channel 1 in one window', async () => {
        await openOneWindow(page, VIDEO);
        assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
        player = await connectLive(page, await loginDevice(page));
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        const heard = await page.until(() => page.events.find((e) => e.event === 'ResolutionChange'), 10000, '"ResolutionChange"');
        size = { width: heard.params.width, height: heard.params.height };
        assert.ok(size.width > 0 && size.height > 0, JSON.stringify(heard.params));
      }],
      ['the window switched into "OnePlusThree"', async () => {
        assert.strictEqual(await page.call('SetShowMultiScreenMode', { mode: 'OnePlusThree' }), true);
      }],
      ['a sub-view follows the alarmed target to each of its places in turn', async () => {
        await followsTarget(logFile, 0, size);
      }],
      ['analysis switched off and on again in the split mode: the sub-view follows the target again', async () => {
        assert.strictEqual(await page.call('SetIVSEnable', { enable: false }), true);
        assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
        await followsTarget(logFile, splitUpdates(logFile).length, size);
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
