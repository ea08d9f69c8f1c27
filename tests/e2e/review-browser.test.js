// The false-alarm review through the example page in headless Chromium: after the login, the review
// row of the events panel downloads the simulated camera's alarm record and plays it in the selected
// window (the screen shows the rule over it), "Select objects" and a press on the target select it,
// "Capture selected" lists a material folder of the target's pictures and "Clear review" deletes the
// downloaded file.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const r = require('./lib/review');
const { findWindow, lineShare } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');

const PAGE_TOP = 80;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so', 'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'review-browser-'));
  const devicePort = await h.freePort();
  const run = {
    service: { settings: { pageFileFolders: [folder] }, env: { WIRELINK_DEVICES: r.reviewDevicesFile(out, folder, devicePort) } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-400)); };
    // Pressed through the page itself: a scroll to the button would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    // Typed through the page as well, for the same reason (a fill scrolls to its field).
    const type = (id, text) => page.evaluate(([name, value]) => { document.getElementById(name).value = value; }, [id, text]);
    let area = null;
    let win = null;
    let material = '';
    return [
      ['the page logs the camera in', async () => {
        await connectDevice(page, url, { ip: '127.0.0.1', svrPort: devicePort, userName: 'admin', password: 'admin123' });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        for (const key of ['PlaybackRecord', 'LiveSnapshot']) {
          await page.evaluate(([k, p]) => call('SetStoragePath', { pathKey: k, path: p }), [key, path.join(folder, key)]);
        }
      }],
      ['the review row downloads the alarm record and plays it with the rule over it', async () => {
        await type('reviewPath', r.RECORD.file);
        await type('reviewStart', r.RECORD.start);
        await type('reviewEnd', r.RECORD.end);
        await press('reviewRecord');
        await page.waitForFunction(() => Number(document.getElementById('reviewInfo').dataset.player) > 0, null, { timeout: 20000 }).catch(explain);
        const box = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
        // The selected window: the top-left one of the grid.
        area = { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width / 2), height: Math.round(box.height / 2) };
        let share = 0;
        const screen = await h.waitForScreen(service.port, (s) => (share = lineShare(s, (win = findWindow(s, area)), r.LINE)) > 0.7, 15000);
        if (screen.error) { throw new Error(screen.error + ': line share ' + share.toFixed(2) + ' in ' + JSON.stringify(win)); }
      }],
      ['"Select objects" and a press on the target select it', async () => {
        await press('reviewSelect');
        let selected = false;
        for (let attempt = 0; attempt < 10 && !selected; ++attempt) {
          await h.waitForScreen(service.port, (s) => lineShare(s, (win = findWindow(s, area)), r.LINE) > 0.7, 10000);
          const { x, y } = r.targetPoint(win);
          for (const action of ['down', 'up']) { await h.screenInput(service.port, { type: action, x, y, button: 'left' }); }
          selected = await page.waitForFunction((id) => JSON.parse(document.getElementById('reviewInfo').dataset.selected || '[]').includes(id),
            r.TARGET, { timeout: 1000 }).then(() => true, () => false);
        }
        if (!selected) { throw new Error('the target was not selected: ' + (await page.textContent('#reviewInfo'))); }
      }],
      ['"Capture selected" lists a folder of the target\'s pictures', async () => {
        await type('reviewTo', '2026-03-14 10:00:05');
        await press('reviewCapture');
        await page.waitForSelector('.event-entry[data-kind="material"]', { timeout: 20000 }).catch(explain);
        material = await page.getAttribute('.event-entry[data-kind="material"]', 'data-folder');
        const names = fs.readdirSync(material);
        if (names.length < 3) { throw new Error('pictures in ' + material + ': ' + names); }
        for (const name of names) {
          const size = r.jpegSize(fs.readFileSync(path.join(material, name)));
          // A window of the 2 x 2 grid is small: each half size is cut to its whole pixels first.
          if (!r.isBoxSize(size, 8)) { throw new Error(name + ' is ' + JSON.stringify(size)); }
        }
      }],
      ['"Clear review" deletes the downloaded file', async () => {
        const local = path.join(folder, 'PlaybackRecord', '20260314_100000.dav');
        if (!fs.existsSync(local)) { throw new Error('no downloaded file at ' + local); }
        await press('reviewClear');
        await page.waitForFunction(() => document.getElementById('reviewInfo').dataset.player === '0', null, { timeout: 5000 }).catch(explain);
        if (fs.existsSync(local)) { throw new Error(local + ' is still there'); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
