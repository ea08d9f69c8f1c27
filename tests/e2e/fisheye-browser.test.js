// The example page's fisheye panel in headless Chromium: a simulated fisheye camera live in the one
// window of the display, dewarping switched on from the panel (the reported install mode shown),
// one panorama across the window on the simulated screen, the circle and four e-PTZ windows each on
// its own sector, the circle back when it is off, and a camera-side layout whose drag the panel
// shows as it comes back from the component.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');
const fisheye = require('./lib/fisheye');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const SECTORS = [[230, 20, 20], [240, 140, 0], [230, 230, 0], [20, 200, 20], [0, 220, 220], [30, 60, 240],
                 [140, 40, 220], [240, 0, 160]];

function sectorOf([r, g, b]) {
  if (Math.max(r, g, b) - Math.min(r, g, b) < 40) { return -1; }
  let best = -1;
  let bestDistance = 0;
  SECTORS.forEach((colour, k) => {
    for (const c of [colour, colour.map((v) => Math.floor(v * 0.5))]) {
      const d = (r - c[0]) ** 2 + (g - c[1]) ** 2 + (b - c[2]) ** 2;
      if (best < 0 || d < bestDistance) { best = k; bestDistance = d; }
    }
  });
  return best;
}

// The scene's box inside the video area, and the sectors along its middle row.
function scene(screen, area) {
  let left = Infinity; let top = Infinity; let right = -1; let bottom = -1;
  for (let y = area.top; y < area.top + area.height; y += 2) {
    for (let x = area.left; x < area.left + area.width; x += 2) {
      if (sectorOf(screen.pixel(x, y)) >= 0) {
        left = Math.min(left, x); right = Math.max(right, x); top = Math.min(top, y); bottom = Math.max(bottom, y);
      }
    }
  }
  if (right < 0) { return null; }
  const runs = [];
  const y = Math.round((top + bottom) / 2);
  for (let x = left; x <= right; ++x) {
    const k = sectorOf(screen.pixel(x, y));
    if (k >= 0 && runs[runs.length - 1] !== k) { runs.push(k); }
  }
  return { width: right - left + 1, height: bottom - top + 1, runs: runs.join(',') };
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'fisheye-browser-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  const stream = { width: 480, height: 480, frameRate: 15, quality: 90 };
  camera.streams = { main: stream, extra1: stream };
  camera.fisheye = { channel: 0, installKind: 2 };
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const run = {
    service: { env: { WIRELINK_DEVICES: devicesFile } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-400);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Pressed through the page itself: a scroll to the button would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const waitForMark = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]',
                                                         { state: 'attached', timeout: 5000 }).catch(explain);
    const videoArea = async () => {
      const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
      return { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
    };
    const circleShown = (s, area) => { const seen = scene(s, area); return seen !== null && Math.abs(seen.width - seen.height) < seen.height * 0.2; };
    return [
      ['the fisheye camera plays in the display\'s one window', async () => {
        await connectDevice(page, url, DEVICE, { fields: { windowCount: '1' } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        await page.click('.device .channel[data-channel="0"]');
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(explain);
        const area = await videoArea();
        const screen = await h.waitForScreen(service.port, (s) => circleShown(s, area), 10000);
        if (screen.error) { throw new Error(screen.error + ': ' + JSON.stringify(scene(screen, area))); }
      }],
      ['"Dewarp on" switches dewarping on and the panel shows the reported install mode', async () => {
        await press('fe-on');
        await waitForMark('ControlFe');
        await page.waitForSelector('#fe-install-state[data-mode="2"]', { state: 'attached', timeout: 5000 }).catch(explain);
      }],
      ['"Show mode" with one panorama: the window shows the sectors across it in order', async () => {
        await page.selectOption('#fe-mode', 'BkOnePano');
        await press('fe-show');
        await waitForMark('SetFeShowMode');
        const area = await videoArea();
        const screen = await h.waitForScreen(service.port, (s) => {
          const seen = scene(s, area);
          return seen !== null && seen.width > seen.height * 2 && seen.runs === '0,1,2,3,4,5,6,7';
        }, 10000);
        if (screen.error) { throw new Error(screen.error + ': ' + JSON.stringify(scene(screen, area))); }
      }],
      ['"Show mode" with the circle and four windows: each window on its own sector', async () => {
        await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="SetFeShowMode"]').forEach((e) => e.remove()));
        await page.selectOption('#fe-mode', 'BkOriPlusFourEptz');
        await press('fe-show');
        await waitForMark('SetFeShowMode');
        const area = await videoArea();
        let seen = null;
        const screen = await h.waitForScreen(service.port, (s) => {
          const box = fisheye.sceneBox(s, area);
          if (!box || box.width < box.height * 3) { return false; }
          const cell = (x0, y0, x1, y1) => ({ left: box.left + box.width * x0, top: box.top + box.height * y0,
                                              width: box.width * (x1 - x0), height: box.height * (y1 - y0) });
          const original = cell(0, 0, 0.3, 1);
          seen = [cell(0.3, 0, 0.65, 0.5), cell(0.65, 0, 1, 0.5), cell(0.3, 0.5, 0.65, 1), cell(0.65, 0.5, 1, 1)]
            .map((c) => fisheye.sectorAtMiddle(s, c)).join(',');
          return fisheye.circleIn(s, original) && seen === '0,2,4,6';
        }, 10000);
        if (screen.error) { throw new Error(screen.error + ': ' + seen); }
      }],
      ['"Dewarp off" brings the circle back', async () => {
        await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="ControlFe"]').forEach((e) => e.remove()));
        await press('fe-off');
        await waitForMark('ControlFe');
        const area = await videoArea();
        const screen = await h.waitForScreen(service.port, (s) => circleShown(s, area), 10000);
        if (screen.error) { throw new Error(screen.error + ': ' + JSON.stringify(scene(screen, area))); }
      }],
      ['a camera-side layout: a drag in its lower left cell comes back as "DragEptz" for index 3 and its stop', async () => {
        await page.selectOption('#fe-camera-mode', 'FtOriPlusThreeEptz');
        await page.selectOption('#fe-camera-index', '3');
        await press('fe-camera-set');
        await waitForMark('SetFisheyeParams');
        // The camera's new layout redraws the window, its labels and grid first: wait for the circle
        // itself, as a box around the labels alone would put the drag in the upper left cell.
        const area = await videoArea();
        let box = null;
        const shown = await h.waitForScreen(service.port, (s) => {
          box = fisheye.sceneBox(s, area);
          return box !== null && fisheye.circleIn(s, box);
        }, 10000);
        if (shown.error) { throw new Error(shown.error + ': no circle in the video area: ' + JSON.stringify(box)); }
        const x = Math.round(box.left + box.width / 4);
        const y = Math.round(box.top + box.height * 3 / 4);
        const input = (type, px, py) => h.screenInput(service.port, { type, button: 'left', x: px, y: py });
        // Moves reach the mode at most every 40 ms, timed where the window takes them: a busy machine
        // may hand it several at once, so the drag goes on (to and fro) until the page heard it move.
        const moved = () => page.$('#fe-gesture[data-type="DragEptz"][data-index="3"][data-stop="false"]');
        await input('down', x, y);
        for (let step = 1; step <= 3 || (step <= 40 && !(await moved())); ++step) {
          await h.sleep(60);
          const along = (step - 1) % 3 + 1;
          await input('move', x + along * 10, y + along * 5);
        }
        await input('up', x + 30, y + 15);
        await page.waitForSelector('#fe-gesture[data-type="DragEptz"][data-index="3"][data-stop="true"]',
                                   { state: 'attached', timeout: 5000 }).catch(explain);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
