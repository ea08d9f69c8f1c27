// The heat-map element through the example page in headless Chromium: four channels in four
// windows, window 2 chosen in the page's window list, "EnableHeatMap" pressed, and double clicks on
// the page's video area (forwarded to the simulated screen) that take window 2 to full screen and
// back.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, DEVICE, shareOfColour, waitForChannelPictures } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView, selectWindow } = require('../../../../tests/e2e/lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const SCREEN = { left: 0, top: 0, width: 1920, height: 1080 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);
  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const failWithLog = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); };
    const answered = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]', { state: 'attached', timeout: 5000 })
      .catch(failWithLog);
    // Pressed through the page itself: a scroll to the control would move the video area.
    const press = (selector) => page.evaluate((s) => document.querySelector(s).click(), selector);
    let area = null;
    const fullScreenOfTwo = (s) => shareOfColour(s, SCREEN, 2, CHANNEL_COLOURS[2]) > 0.4;
    return [
      ['four channels play in the page\'s four windows', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(failWithLog);
        for (let channel = 0; channel < 4; ++channel) {
          await selectWindow(page, channel);
          await page.click('.device .channel[data-channel="' + channel + '"]');
          await page.waitForSelector('.window-cell[data-node="' + channel + '"][data-state="1"]', { timeout: 10000 }).catch(failWithLog);
        }
        // The mouse works inside the browser's viewport: the video area is brought into it, and the
        // page moves the video windows along.
        const box = await videoAreaInView(page, failWithLog);
        area = { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
        const seen = await waitForChannelPictures(service.port, area, 20000);
        if (seen.error) { throw new Error(seen.error + '; shares of the channel colours: ' + seen.shares); }
      }],
      ['window 2 chosen and the heat map switched on', async () => {
        await press('.window-cell[data-node="2"]');
        await answered('SelectVideoWindow');
        await press('#heatOn');
        await answered('EnableHeatMap');
      }],
      ['a double click on window 2 in the page takes it to full screen, a second one brings the grid back', async () => {
        // Window 2 is the lower left quarter of the video area.
        const x = area.left + Math.round(area.width / 4);
        await page.mouse.dblclick(x, area.top - PAGE_TOP + Math.round(area.height * 0.8));
        const full = await h.waitForScreen(service.port, fullScreenOfTwo, 15000);
        if (full.error) { throw new Error(full.error + ': share of channel 2 ' + shareOfColour(full, SCREEN, 2, CHANNEL_COLOURS[2])); }
        // Full screen covers the page: the second double click is on the screen itself, in window
        // 2's lower left quarter and away from the page's video area: while the display is full
        // screen the page keeps placing the windowed host there, and a double click there does not
        // reach window 2.
        assert.deepStrictEqual((await h.screenInput(service.port, { type: 'dblclick', x: 720, y: 900 })).json,
                               { delivered: true });
        const seen = await waitForChannelPictures(service.port, area, 15000);
        if (seen.error) { throw new Error(seen.error + '; shares of the channel colours: ' + seen.shares); }
        await press('#heatOff');
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
