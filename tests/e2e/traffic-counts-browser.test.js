// The traffic camera's lane counts through the example page in headless Chromium, with the shipped
// devices file: its two channels play in windows 1 and 2 of the 4-window grid before the analysis
// is switched on, and each window shows its own counts over its video, inside the window, also once
// the grid has 16 windows.
'use strict';
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const TRAFFIC = '192.168.1.113';

// A label's see-through blue box and leader: far bluer than the channels' blue and red pictures.
const labelColour = ([r, g, b]) => b > 140 && b > g + 90 && b > r + 60;

// Window `node`'s box on the screen in a grid of `columns` x `columns` over the video area.
function windowBox(area, columns, node) {
  const width = area.width / columns;
  const height = area.height / columns;
  return { left: Math.round(area.left + (node % columns) * width), top: Math.round(area.top + Math.floor(node / columns) * height),
           width: Math.floor(width), height: Math.floor(height) };
}

// Label pixels in windows 1 and 2 of a grid of `columns` x `columns`, and in the rest of the video area.
function labelPixels(screen, area, columns) {
  const inWindows = [0, 1].map((node) => h.countPixels(screen, windowBox(area, columns, node), labelColour));
  return [...inWindows, h.countPixels(screen, area, labelColour) - inWindows[0] - inWindows[1]];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log')).slice(-500)); };
    const videoArea = async () => {
      const r = await page.$eval('#video', (e) => { const b = e.getBoundingClientRect(); return { left: b.left, top: b.top, width: b.width, height: b.height }; });
      return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.round(r.width), height: Math.round(r.height) };
    };
    // Each of windows 1 and 2 shows more than `least` label pixels, and no label lies outside them.
    const countsShown = async (columns, least) => {
      const area = await videoArea();
      let counts = [];
      const screen = await h.waitForScreen(service.port, (s) => {
        counts = labelPixels(s, area, columns);
        return counts[0] > least && counts[1] > least && counts[2] < 10;
      }, 10000);
      if (screen.error) { throw new Error(screen.error + ': label pixels in windows 1 and 2 and outside them: ' + counts); }
    };
    return [
      ['the traffic camera\'s two channels play in windows 1 and 2 of four', async () => {
        await connectDevice(page, url, { ...DEVICE, ip: TRAFFIC }, { fields: { windowCount: '4' } });
        await page.waitForSelector('.device .channel[data-channel="1"]', { timeout: 20000 }).catch(explain);
        const device = await page.$eval('.device', (row) => row.dataset.device);
        for (const node of [0, 1]) {
          await selectWindow(page, node);
          await page.evaluate(([d, c]) => document.querySelector('.device[data-device="' + d + '"] .channel[data-channel="' + c + '"]').click(), [device, node]);
          await page.waitForSelector('.window-cell[data-node="' + node + '"][data-state="1"][data-channel="' + node + '"]', { timeout: 10000 }).catch(explain);
        }
      }],
      ['with the analysis switched on afterwards, both windows show their lane counts', async () => {
        await page.check('#ivsEnable');
        await page.waitForSelector('.reply-mark[data-method="SetIVSEnable"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        await countsShown(2, 300);
      }],
      ['in the 16-window grid both windows still show their counts, inside the windows', async () => {
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '16'; s.dispatchEvent(new Event('change')); });
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 16, null, { timeout: 5000 }).catch(explain);
        await countsShown(4, 100);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
