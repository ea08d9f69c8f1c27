// Fisheye dewarping end to end, as a page does it over the WebSocket: a simulated fisheye camera live
// in window 0, dewarping switched on, the stream's install mode heard, one panorama shown across
// the window (the scene's eight sectors in bearing order), a vertical drag on the screen turning
// the panorama's rings, and the circle back when dewarping is switched off.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, openOneWindow, loginDevice, connectLive, firstPictureShown } = require('./lib/live');
const { SECTORS, sectorOf, sceneBox, sectorsAlong } = require('./lib/fisheye');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const VIDEO = { left: 0, top: 0, width: 640, height: 480 };
const PICTURE = { width: 480, height: 480 };
const INSTALL_KIND = 1;

const pageOf = (client) => new h.PageSession(client.socket, { callMs: 15000 });

// A wide box whose middle row runs through the sectors 0 to 7 from the left: the panorama.
function showsPanorama(screen) {
  const box = sceneBox(screen);
  if (!box || box.width < box.height * 2) { return null; }
  const runs = sectorsAlong(screen, box, Math.round(box.top + box.height / 2));
  return runs.join(',') === '0,1,2,3,4,5,6,7' ? box : null;
}

// Bright, dark or black along the panorama's column through the middle of sector 2 (yellow: 460 or
// 230 in sum): where the rings' bands lie.
function ringProfile(screen, box) {
  const x = Math.round(box.left + box.width * 5 / 16);
  const profile = [];
  for (let y = box.top; y <= box.bottom; y += 2) {
    const [r, g, b] = screen.pixel(x, y);
    const sum = r + g + b;
    profile.push(sum > 345 ? 2 : sum > 110 ? 1 : 0);
  }
  return profile;
}

// The circle: as tall as wide, with the sectors round its centre in bearing order (0 just right of
// straight up, clockwise).
function showsCircle(screen) {
  const box = sceneBox(screen);
  if (!box || Math.abs(box.width - box.height) > box.height * 0.15) { return false; }
  const cx = box.left + box.width / 2;
  const cy = box.top + box.height / 2;
  const r = box.width * 0.3;
  return SECTORS.every((colour, k) => {
    const bearing = (k + 0.5) * Math.PI / 4;
    return sectorOf(screen.pixel(Math.round(cx + r * Math.sin(bearing)), Math.round(cy - r * Math.cos(bearing)))) === k;
  });
}

function logLines(logFile, prefix) {
  const text = fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '';
  return text.split('\n').filter((line) => line.startsWith(prefix));
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fisheye-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = Object.assign({ frameRate: 15, quality: 90 }, PICTURE);
  camera.streams = { main: stream, extra1: stream };
  camera.fisheye = { channel: 0, installKind: INSTALL_KIND };
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = pageOf(await h.openPageClient(WebSocket, service.port, opened));
    let panorama = null;
    ok = await h.runChecks([
      ['a simulated fisheye camera live in window 0 shows its circle', async () => {
        await openOneWindow(page, VIDEO);
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.until(firstPictureShown(page.events), 10000, 'the first picture');
        const screen = await h.waitForScreen(service.port, showsCircle, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(sceneBox(screen)));
      }],
      ['"ControlFe" switches dewarping on and the stream\'s install mode reaches the page', async () => {
        assert.strictEqual(await page.call('ControlFe', { enable: true }), true);
        const event = await page.until(() => page.events.find((e) => e.event === 'FeInstallMode'), 5000, '"FeInstallMode"');
        assert.deepStrictEqual(event.params, { installMode: INSTALL_KIND });
      }],
      ['"SetFeShowMode" "BkOnePano": the window shows the sectors across it in order', async () => {
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'BkOnePano' }), true);
        const screen = await h.waitForScreen(service.port, (s) => (panorama = showsPanorama(s)) !== null, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(sceneBox(screen)) + ' ' +
                  JSON.stringify(sceneBox(screen) && sectorsAlong(screen, sceneBox(screen), Math.round(sceneBox(screen).top + sceneBox(screen).height / 2))));
        assert.strictEqual(await page.call('SetFeShowMode', { mode: 'NoSuchMode' }), false);
      }],
      ['a vertical drag on the screen shifts the panorama\'s rings', async () => {
        const before = ringProfile(await h.screenPicture(service.port), panorama);
        const x = Math.round(panorama.left + panorama.width / 2);
        const y = Math.round(panorama.top + panorama.height / 2);
        const input = (type, py) => h.screenInput(service.port, { type, button: 'left', x, y: py });
        // The mode takes one move per 40 ms of its own clock: on a busy machine (or a sanitized
        // launcher) moves sent 60 ms apart can reach it together, so the drag goes on, a step at a
        // time, until the turn has reached the play library (ten steps at most), and then lets go.
        const turned = () => logLines(logFile, 'REEL_FisheyeEptzUpdate(').length > 0;
        assert.deepStrictEqual((await input('down', y)).json, { delivered: true });
        let last = y;
        for (let step = 1; step <= 10 && (step <= 2 || !turned()); ++step) {
          await h.sleep(60 * h.SLOWDOWN);
          last = y + step * 10;
          await input('move', last);
        }
        await input('up', last);
        const screen = await h.waitForScreen(service.port, (s) => {
          const box = showsPanorama(s);
          if (box === null) { return false; }
          const after = ringProfile(s, box);
          // The bands move by a ring's height: a good share of the column changes.
          return after.filter((band, i) => band !== before[i]).length > before.length / 10;
        }, 10000);
        assert.ok(!screen.error, screen.error + ': ' + logLines(logFile, 'REEL_FisheyeEptzUpdate(').join(' | '));
        assert.ok(logLines(logFile, 'REEL_FisheyeEptzUpdate(').length > 0, 'the turn reached the play library');
      }],
      ['"ControlFe" false brings the circle back', async () => {
        assert.strictEqual(await page.call('ControlFe', { enable: false }), true);
        const screen = await h.waitForScreen(service.port, showsCircle, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(sceneBox(screen)));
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
