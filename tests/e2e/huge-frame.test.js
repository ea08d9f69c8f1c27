// A camera that sends a frame whose picture claims a huge size, as a page lives through it: live
// video of four channels plays in four windows; the camera sends in each stream one frame whose
// frame header says its stream's size while its JPEG's header claims 64,779 x 22,019 pixels (a line
// in the device library's control file). Each window keeps showing its channel, the pictures go on,
// the launcher answers at once, and its resident memory never came near the 4 GB such a picture takes.
'use strict';
const assert = require('assert');
const fs = require('fs');
const h = require('./lib/harness');
const { DEVICE, waitForChannelPictures } = require('./lib/live');
const { AREA, openFourLiveWindows } = require('./lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The launcher's peak resident memory in MB.
const peakResidentMb = (pid) => {
  const line = fs.readFileSync('/proc/' + pid + '/status', 'utf8').split('\n').find((l) => l.startsWith('VmHWM:'));
  return Number(line.replace(/[^0-9]/g, '')) / 1024;
};

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const device = h.deviceControl('huge-frame-e2e-');
  const service = await h.startPushport(out, { env: device.env });
  // Counted from where the launcher's own start left it (a sanitized one starts far higher).
  const started = peakResidentMb(service.pid);
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const logged = device.logged;
    let sentAt = 0;
    ok = await h.runChecks([
      ['four live windows show their channels', async () => {
        await openFourLiveWindows(page, service.port);
      }],
      ['the camera sends a frame claiming 64,779 x 22,019 in each of the four streams', async () => {
        sentAt = page.events.length;
        device.tell('hugeframe ' + DEVICE.ip);
        const line = await page.until(() => logged().split('\n').find((l) => l.startsWith('control hugeframe ')), 10000,
                                      'the control line acted on');
        assert.strictEqual(line, 'control hugeframe ip=' + DEVICE.ip + ' port=0 sent=4');
      }],
      ['the launcher answers at once, and every window keeps its channel\'s picture', async () => {
        assert.strictEqual(typeof await page.call('GetVersion', {}, 5000), 'string');
        const seen = await waitForChannelPictures(service.port, AREA, 10000);
        assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
        const lost = page.events.slice(sentAt).filter((e) => e.event === 'RealTimeVideoStateChanged' && e.params.state !== 1);
        assert.deepStrictEqual(lost, [], 'no window left its live state');
      }],
      ['the pictures go on after it: the screen changes, and a second claim in every stream changes nothing', async () => {
        const first = await h.screenPicture(service.port);
        const moved = (s) => {
          for (let y = AREA.top; y < AREA.top + AREA.height; y += 4) {
            for (let x = AREA.left; x < AREA.left + AREA.width; x += 4) {
              if (!h.nearColour(s.pixel(x, y), first.pixel(x, y), 30)) { return true; }
            }
          }
          return false;
        };
        const later = await h.waitForScreen(service.port, moved, 10000);
        assert.ok(!later.error, 'the windows show the same picture as before');
        const before = logged().length;
        device.tell('hugeframe ' + DEVICE.ip);
        const expected = 'control hugeframe ip=' + DEVICE.ip + ' port=0 sent=4';
        await page.until(() => (logged().slice(before).includes(expected) ? true : undefined), 10000,
                         'a second claiming frame in each stream');
        const seen = await waitForChannelPictures(service.port, AREA, 10000);
        assert.ok(!seen.error, seen.error + '; shares of the channel colours: ' + seen.shares);
      }],
      ['the launcher\'s resident memory stayed far below what the claimed picture takes', async () => {
        const peak = peakResidentMb(service.pid);
        assert.ok(peak - started < 2048, 'peak resident memory ' + peak.toFixed(0) + ' MB, ' + started.toFixed(0) + ' MB after its start');
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(device.folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
