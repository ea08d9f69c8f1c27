// Analysis rules through the example page in headless Chromium: live video in the one window, the
// analysis-rule panel switches configuration on and finds the engine loaded, adds a crossing line
// that the browser's mouse draws on the video area (yellow on the screen picture), loads it again
// from a configuration (blue where it was drawn) and deletes it.
'use strict';
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView, pageHeardEvent } = require('./lib/page');
const { YELLOW, stablePictureRect } = require('./lib/rules');
const { BLUE, lineShare, engineGrid, crossingLine } = require('./lib/analysis-rules');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulesetup.so', 'Ruledraw.so', 'Scenekit.so', 'Sdkshelf/Wirelink.so',
                                'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);

  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Buttons pressed through the page itself: a scroll to them would move the video area.
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    let box = null;
    let rect = null;
    let from = null;
    let to = null;
    // A point of the video area, in the page's (viewport) coordinates and on the screen.
    const at = (x, y) => ({ page: [box.left + x, box.top + y], screen: [box.left + x, box.top + y + PAGE_TOP] });
    // The one-pixel line lies within a pixel of where it was drawn; over the blue picture the screen
    // picture's compression lifts a yellow line's blue to about 100.
    const along = (colour, tolerance) => (s) => lineShare(s, from.screen, to.screen, colour, tolerance);
    return [
      ['the page logs the device in and plays channel 1 in its one window', async () => {
        await connectDevice(page, url, DEVICE, { fields: { windowCount: '1' } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        await page.click('.device .channel[data-channel="0"]');
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(explain);
        box = await videoAreaInView(page, explain);
        // The window takes the source's aspect once the source's size is reported.
        await pageHeardEvent(page, 'ResolutionChange', explain);
        rect = await stablePictureRect(service.port, { left: box.left, top: box.top + PAGE_TOP, width: box.width, height: box.height }, 150);
        const left = rect.left - box.left;
        const top = rect.top - PAGE_TOP - box.top;
        from = at(left + Math.round(rect.width * 0.2), top + Math.round(rect.height * 0.3));
        to = at(left + Math.round(rect.width * 0.75), top + Math.round(rect.height * 0.7));
      }],
      ['the panel switches rule configuration on and finds the rule engine loaded', async () => {
        await press('ar-mode');
        await replied('SetModuleMode', true);
        await press('ar-loaded');
        await replied('GetLoadIvsState', true);
        await page.waitForSelector('#ar-state[data-loaded="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
      }],
      ['a crossing line added in the panel and drawn with the mouse shows in yellow', async () => {
        await set('ar-type', 'CrossLineDetection');
        await set('ar-name', 'L1');
        await set('ar-direct', '0');
        await press('ar-add');
        await replied('AddShape', true);
        await page.mouse.move(...from.page);
        await page.mouse.down();
        await page.mouse.move(...to.page, { steps: 8 });
        await page.mouse.up();
        await page.mouse.click(...to.page, { button: 'right' });
        const screen = await h.waitForScreen(service.port, (s) => along(YELLOW, 100)(s) > 0.7);
        if (screen.error) { throw new Error(screen.error + ': the yellow line (' + along(YELLOW, 100)(screen).toFixed(2) + ' of its segment)'); }
      }],
      ['the same rule loaded from the panel\'s configuration shows in blue, and deleting it takes it away', async () => {
        await set('ar-config', crossingLine('L1', engineGrid(rect, from.screen), engineGrid(rect, to.screen)));
        await set('ar-config-type', '2');
        await press('ar-load');
        await replied('SetRulesetup', true);
        const blue = await h.waitForScreen(service.port, (s) => along(BLUE)(s) > 0.7);
        if (blue.error) { throw new Error(blue.error + ': the blue line (' + along(BLUE)(blue).toFixed(2) + ')'); }
        if (process.env.PP_E2E_SCREENSHOT) { await page.screenshot({ path: process.env.PP_E2E_SCREENSHOT, fullPage: true }); }
        await press('ar-delete');
        await replied('DeleteShape', true);
        const gone = await h.waitForScreen(service.port, (s) => along(BLUE)(s) < 0.1);
        if (gone.error) { throw new Error(gone.error + ': the deleted rule is still shown'); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
