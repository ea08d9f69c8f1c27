// The radar panel of the example page in headless Chromium: the simulated radar's map shown in
// window 0 from the panel (its size listed), its live targets switched on (markers where the script
// puts them) and off (the detach of proc 123 in the device's log), and an alarm area drawn with the
// browser's mouse over the map, listed as "RadarRegion" with the panel's index.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');
const { MAP_PATH, STAYING, radarDevice, mapOnScreen, onScreen, markerAt } = require('./lib/radar');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'radar-browser-'));
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [radarDevice(shipped, DEVICE)] }));
  const logFile = path.join(folder, 'calls.log');
  const run = {
    service: { env: { WIRELINK_DEVICES: devicesFile, WIRELINK_CALL_LOG: logFile } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };

  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const explain = async (error) => {
      const marks = await page.$$eval('.reply-mark', (list) => list.slice(-6).map((m) => m.dataset.method + '=' + m.dataset.result).join(' '));
      throw new Error(error.message.split('\n')[0] + '; the last replies: ' + marks);
    };
    // Buttons pressed through the page itself: a scroll to them would move the video area.
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    const listed = async (name, timeout = 5000) => {
      const item = await page.waitForSelector('#radar-events li[data-event="' + name + '"]', { state: 'attached', timeout }).catch(explain);
      return JSON.parse(await item.getAttribute('data-params'));
    };
    // The video area where the page has it now, in screen pixels.
    const videoArea = async () => {
      await page.$eval('#video', (e) => e.scrollIntoView({ block: 'center' }));
      const r = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
      return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.round(r.width), height: Math.round(r.height) };
    };
    const mapShown = async () => {
      const area = await videoArea();
      const screen = await h.waitForScreen(service.port, (s) => { const box = mapOnScreen(s, area); return box && box.width > area.width * 0.9; });
      const box = mapOnScreen(screen, area);
      assert.ok(!screen.error, screen.error + ': the map lies at ' + JSON.stringify(box) + ' of ' + JSON.stringify(area));
      return { area, box };
    };
    return [
      ['the panel shows the radar\'s map in window 0 and lists its size', async () => {
        await connectDevice(page, url, DEVICE, { ready: 'radarCalls', fields: { windowCount: '1' } });
        const row = await page.waitForSelector('.device[data-device]', { timeout: 20000 }).catch(explain);
        await set('radar-device', await row.getAttribute('data-device'));
        await set('radar-node', '1');
        await set('radar-path', MAP_PATH);
        await press('radar-map');
        await replied('ActiveRadarMapCalibration', true);
        assert.deepStrictEqual(await listed('MapImportSize'), { Width: 800, Height: 600 });
        await mapShown();
      }],
      ['"ActiveRadarLive" on draws the staying target\'s marker over the map; off detaches proc 123', async () => {
        await press('radar-live');
        await replied('ActiveRadarLive', true);
        const area = await videoArea();
        const marker = (s) => { const box = mapOnScreen(s, area); return box !== null && markerAt(s, onScreen(box, STAYING.at)); };
        const shown = await h.waitForScreen(service.port, marker, 10000);
        assert.ok(!shown.error, shown.error + ': no marker at ' + JSON.stringify(mapOnScreen(shown, area)));
        await press('radar-live');
        await page.waitForFunction(() => document.getElementById('radar-live').textContent.endsWith('off'), null, { timeout: 5000 }).catch(explain);
        const log = () => (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '');
        for (const until = Date.now() + 5000; !/method=radarAdaptor\.detachAlarmPointInfo Channel=0 SID=\d+ proc=123/.test(log()) && Date.now() < until;) {
          await h.sleep(100);
        }
        assert.ok(/method=radarAdaptor\.detachAlarmPointInfo Channel=0 SID=\d+ proc=123/.test(log()), 'no detach of proc 123 in the device\'s log');
        const gone = await h.waitForScreen(service.port, (s) => !marker(s), 5000);
        assert.ok(!gone.error, gone.error + ': the target is still drawn');
      }],
      ['an area drawn with the browser\'s mouse over the map is listed as "RadarRegion" with its index', async () => {
        await press('radar-map-quit');
        await replied('QuitRadarMapCalibration', true);
        await press('radar-areas');
        await replied('ActiveRadarGarrisonAreasConfig', true);
        await set('radar-area', '6');
        await press('radar-area-create');
        await replied('CreateOneGarrisonArea', true);
        const { box } = await mapShown();
        const shares = [[0.3, 0.3], [0.7, 0.3], [0.5, 0.7]];
        const corners = shares.map(([fx, fy]) => [Math.round(box.left + box.width * fx), Math.round(box.top + box.height * fy) - PAGE_TOP]);
        for (const corner of corners) { await page.mouse.click(...corner); }
        await page.mouse.click(...corners[2], { button: 'right' });
        const region = await listed('RadarRegion');
        assert.strictEqual(region.RegionNumber, 6);
        assert.strictEqual(region.Polygon.length, 3, JSON.stringify(region));
        region.Polygon.forEach(([x, y], i) => {
          const [fx, fy] = shares[i];
          assert.ok(Math.abs(x - 1920 * fx) <= 12 && Math.abs(y - 1080 * fy) <= 12, 'corner ' + i + ' is ' + JSON.stringify(region.Polygon));
        });
        await press('radar-areas-quit');
        await replied('QuitRadarGarrisonAreasConfig', true);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
