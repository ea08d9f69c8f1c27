// The crowd row of the example page's heat-map panel in headless Chromium: the simulated crowd
// camera's channel played in window 0, "EnableCrowdDistriMap" pressed for window 0 brings the corner
// map (blue where the grid is empty) into window 0's bottom-right quarter of the screen picture,
// and "off" takes it away again.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView } = require('../../../../tests/e2e/lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const CAMERA = { ip: '192.168.1.110', svrPort: 37777, userName: 'admin', password: 'admin123' };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);
  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const failWithLog = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); };
    const answered = (method, count) => page.waitForFunction(([m, n]) => document.querySelectorAll('.reply-mark[data-method="' + m + '"][data-result="true"]').length >= n,
                                                             [method, count], { timeout: 5000 }).catch(failWithLog);
    const press = (selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
    let area = null;
    let video = null;
    // Where window 0 (the top-left cell of the page's 2 x 2 grid) shows the picture: the channel's
    // background from a row and a column through it (the picture keeps its aspect).
    const findVideo = (s) => {
      const cell = { left: area.left, top: area.top, width: area.width / 2, height: area.height / 2 };
      const lit = (x, y) => h.nearColour(s.pixel(x, y), CHANNEL_COLOURS[0], 40);
      const y = Math.round(cell.top + cell.height * 0.6);
      let left = Math.round(cell.left);
      while (left < cell.left + cell.width - 1 && !lit(left, y)) { ++left; }
      let right = Math.round(cell.left + cell.width - 1);
      while (right > left && !lit(right, y)) { --right; }
      const x = Math.round(left + (right - left) * 0.4);
      let top = Math.round(cell.top);
      while (top < cell.top + cell.height - 1 && !lit(x, top)) { ++top; }
      let bottom = Math.round(cell.top + cell.height - 1);
      while (bottom > top && !lit(x, bottom)) { --bottom; }
      return { left, top, width: right - left + 1, height: bottom - top + 1 };
    };
    // The map's empty cells (the grid's last rows) lay blue over the picture's bottom-right quarter.
    const mapShare = (s) => {
      // Measured on every picture: the window's layout may still change (its tool bar's buttons).
      video = findVideo(s);
      let blue = 0;
      let all = 0;
      for (let fy = 0.93; fy < 0.99; fy += 0.02) {
        for (let fx = 0.78; fx < 0.98; fx += 0.03) {
          const p = s.pixel(Math.round(video.left + fx * video.width), Math.round(video.top + fy * video.height));
          ++all;
          if (p[2] - p[1] > 85) { ++blue; }
        }
      }
      return blue / all;
    };
    const videoShown = (s) => h.nearColour(s.pixel(Math.round(area.left + area.width * 0.25), Math.round(area.top + area.height * 0.3)), CHANNEL_COLOURS[0], 30);
    return [
      ['the crowd camera plays in window 0', async () => {
        await connectDevice(page, url, CAMERA);
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(failWithLog);
        await page.click('.device .channel[data-channel="0"]');
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(failWithLog);
        const box = await videoAreaInView(page, failWithLog);
        area = { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
        const seen = await h.waitForScreen(service.port, videoShown, 15000);
        if (seen.error) { throw new Error(seen.error + ': window 0 shows ' + seen.pixel(Math.round(area.left + area.width * 0.25), Math.round(area.top + area.height * 0.3))); }
        video = findVideo(seen);
        assert.ok(video.width > 50 && video.height > 50, 'the picture in window 0: ' + JSON.stringify(video));
      }],
      ['"EnableCrowdDistriMap" for window 0 lays the map over its bottom-right quarter', async () => {
        // The row's window field says 0 already: filling it would scroll the video area away.
        // Window 1 as the grid counts it: node 0.
        assert.strictEqual(await page.$eval('#heat-crowd-window', (e) => e.value), '1');
        await press('#heat-crowd-on');
        await answered('EnableCrowdDistriMap', 1);
        const shown = await h.waitForScreen(service.port, (s) => mapShare(s) > 0.5, 10000);
        if (shown.error) {
          if (process.env.PP_E2E_SHOTS) { require('fs').writeFileSync(process.env.PP_E2E_SHOTS + '/browser.jpg', (await h.httpRequest(service.port, { path: '/screen.jpg' })).body); }
          throw new Error(shown.error + ': blue share ' + mapShare(shown).toFixed(2) + ' over the picture ' + JSON.stringify(video));
        }
      }],
      ['"off" takes the map away', async () => {
        await press('#heat-crowd-off');
        await answered('EnableCrowdDistriMap', 2);
        const gone = await h.waitForScreen(service.port, (s) => mapShare(s) < 0.1, 10000);
        if (gone.error) { throw new Error(gone.error + ': blue share ' + mapShare(gone).toFixed(2)); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
