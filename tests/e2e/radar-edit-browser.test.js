// The example page's radar editing tools in headless Chromium, with the simulated radar camera: the
// map shown for editing with its clipping box, a corner dragged with the browser's mouse, the cut
// kept and sent until the radar's own map is 1920 x 1080, the scale line drawn again with the mouse
// and the radar's computed size shown, and the calibration outline over live video.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, findWindow, nearAround } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const MAP_PATH = '/mnt/appdata/radarPicCur/radarmap.jpg';
const GREEN = [0, 255, 0];
const RED = [255, 0, 0];
const OUTLINE = [[1000, 1000], [7191, 1000], [7191, 7191], [1000, 7191]];

function writeMap(jpeg, file) {
  const width = 1920;
  const height = 1080;
  const data = Buffer.alloc(width * height * 4);
  for (let i = 0; i < width * height; ++i) { data.set([170, 170, 170, 255], i * 4); }
  fs.writeFileSync(file, jpeg.encode({ data, width, height }, 90).data);
}

function boundsOf(screen, area, colour, tolerance) {
  let left = Infinity; let top = Infinity; let right = -1; let bottom = -1;
  for (let y = area.top; y < area.top + area.height; ++y) {
    for (let x = area.left; x < area.left + area.width; ++x) {
      if (h.nearColour(screen.pixel(x, y), colour, tolerance)) {
        left = Math.min(left, x); top = Math.min(top, y); right = Math.max(right, x); bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { left, top, width: right - left + 1, height: bottom - top + 1 };
}

// The clipping box without its corner handles; null when none is shown.
function clippingBox(screen, area) {
  const found = boundsOf(screen, area, GREEN, 70);
  return found && { left: found.left + 3, top: found.top + 3, width: found.width - 6, height: found.height - 6 };
}
const sixteenByNine = (box) => box && box.width > 40 && Math.abs(box.width * 9 - box.height * 16) <= 16 * 3;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const jpeg = require('jpeg-js');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-edit-browser-'));
  const localMap = path.join(folder, 'map.jpg');
  writeMap(jpeg, localMap);
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  const camera = devices.devices.find((d) => d.address === DEVICE.ip);
  camera.radar = Object.assign({}, camera.radar, {
    MapPara: { MapSize: { Distance: 25.5, PixelLine: [[200, 100], [1000, 600]] } },
    calibrateResult: { paceMs: 200, Width: 1920, Height: 1080, Points: OUTLINE },
  });
  camera.files = Object.assign({}, camera.files, { [MAP_PATH]: 'no map yet' });
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const run = {
    service: { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [folder] } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-400);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Pressed through the page itself: a scroll to the button would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const marks = (method) => page.$$eval('.reply-mark[data-method="' + method + '"]', (all) => all.length);
    // Presses the button and waits for its method's reply, which must be true.
    const pressAndWait = async (id, method) => {
      const before = await marks(method);
      await press(id);
      await page.waitForFunction(([name, count]) => {
        const all = document.querySelectorAll('.reply-mark[data-method="' + name + '"]');
        return all.length > count && all[all.length - 1].dataset.result === 'true';
      }, [method, before], { timeout: 15000 }).catch(explain);
    };
    const eventItems = (name) => page.$$eval('#radar-events li[data-event="' + name + '"]', (all) => all.map((li) => JSON.parse(li.dataset.params)));
    let box = null;  // the video area in page pixels
    const screenArea = () => ({ left: box.left, top: box.top + PAGE_TOP, width: box.width, height: box.height });
    const toPage = ([x, y]) => [x, y - PAGE_TOP];
    return [
      ['the radar panel shows the map for editing with its clipping box', async () => {
        await connectDevice(page, url, DEVICE, { fields: { windowCount: '1' } });
        await page.waitForSelector('.device[data-device]', { timeout: 20000 }).catch(explain);
        const deviceId = await page.$eval('.device[data-device]', (e) => e.dataset.device);
        box = await videoAreaInView(page, explain);
        await set('radar-device', deviceId);
        await set('radar-path', MAP_PATH);
        await set('radar-local', localMap);
        await pressAndWait('radar-edit-map', 'ActiveRadarMapCalibration');
        await pressAndWait('radar-map-load', 'LoadRadarMap');
        const screen = await h.waitForScreen(service.port, (s) => sixteenByNine(clippingBox(s, screenArea())), 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(clippingBox(screen, screenArea())));
      }],
      ['a corner dragged with the browser\'s mouse resizes the box at 16 : 9', async () => {
        const before = clippingBox(await h.screenPicture(service.port), screenArea());
        const corner = [before.left + before.width - 1, before.top + before.height - 1];
        await page.mouse.move(...toPage(corner));
        await page.mouse.down();
        await page.mouse.move(...toPage([corner[0] + 120, corner[1] + 20]), { steps: 8 });
        await page.mouse.up();
        const screen = await h.waitForScreen(service.port, (s) => {
          const now = clippingBox(s, screenArea());
          return sixteenByNine(now) && now.width > before.width + 20;
        }, 10000);
        assert.ok(!screen.error, screen.error + ': ' + JSON.stringify(clippingBox(screen, screenArea())) + ' before ' + JSON.stringify(before));
      }],
      ['the cut kept and uploaded: the radar\'s map comes back 1920 x 1080', async () => {
        await pressAndWait('radar-clip', 'ClipRadarMap');
        await pressAndWait('radar-clip-confirm', 'ComfirmRadarMapClipping');
        await pressAndWait('radar-upload', 'UploadRadarMap');
        await pressAndWait('radar-map-quit', 'QuitRadarMapCalibration');
        const before = (await eventItems('MapImportSize')).length;
        await pressAndWait('radar-edit-map', 'ActiveRadarMapCalibration');
        await page.waitForFunction((count) => document.querySelectorAll('#radar-events li[data-event="MapImportSize"]').length > count,
                                   before, { timeout: 10000 }).catch(explain);
        assert.deepStrictEqual((await eventItems('MapImportSize'))[0], { Width: 1920, Height: 1080 });
      }],
      ['the scale line drawn again with the mouse and the radar\'s size in the panel', async () => {
        const stored = await h.waitForScreen(service.port, (s) => { const red = boundsOf(s, screenArea(), RED, 90); return red !== null && red.width > 200; }, 10000);
        const red = boundsOf(stored, screenArea(), RED, 90);
        assert.ok(!stored.error, stored.error);
        await pressAndWait('radar-line-redraw', 'RedrawMapPixelLine');
        await page.mouse.move(...toPage([red.left + 1, red.top + 1]));
        await page.mouse.down();
        await page.mouse.move(...toPage([red.left + red.width - 2, red.top + red.height - 2]), { steps: 8 });
        await page.mouse.up();
        await page.waitForSelector('#radar-events li[data-event="MapCalbrationFinish"]', { state: 'attached', timeout: 10000 }).catch(explain);
        const line = (await eventItems('MapCalbrationFinish'))[0].PixelLine;
        assert.ok(Math.abs(line[0][0] - 200) <= 6 && Math.abs(line[1][1] - 600) <= 6, JSON.stringify(line));
        await set('radar-distance', '2550');
        await press('radar-real-size-ask');
        await page.waitForSelector('#radar-real-size[data-answer]', { state: 'attached', timeout: 10000 }).catch(explain);
        const answer = JSON.parse(await page.$eval('#radar-real-size', (e) => e.dataset.answer));
        const length = Math.hypot(line[1][0] - line[0][0], line[1][1] - line[0][1]);
        assert.deepStrictEqual(answer.realMap, [Math.round(1920 * 25.5 / length), Math.round(1080 * 25.5 / length)]);
        await pressAndWait('radar-map-quit', 'QuitRadarMapCalibration');
      }],
      ['the radar-video outline over live video', async () => {
        await page.evaluate(() => document.querySelector('.device .channel[data-channel="0"]').click());
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(explain);
        await set('radar-node', '1');
        await pressAndWait('radar-outline', 'EnableCRadarHeatMap');
        const onOutline = (s) => {
          const picture = findWindow(s, screenArea());
          let hits = 0;
          for (let f = 0.2; f <= 0.8; f += 0.1) {
            const along = (1000 + f * 6191) / 8191;
            if (nearAround(s, picture.left + picture.width * along, picture.top + picture.height * 1000 / 8191, RED, 110)) { ++hits; }
          }
          return hits >= 5;
        };
        const screen = await h.waitForScreen(service.port, onOutline, 15000);
        assert.ok(!screen.error, screen.error + ': the outline is not over the live picture');
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
