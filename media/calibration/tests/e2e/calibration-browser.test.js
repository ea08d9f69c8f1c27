// Manual calibration through the example page in headless Chromium: the device logged in from the
// page, calibration switched on and two channels opened from the calibration panel, a pending point
// added there and placed with the browser's mouse on view 0, its event listed in the panel and its
// cross on the screen picture; then a substitute stream-text resolution given as an array.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, DEVICE } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView, pageHeardEvent } = require('../../../../tests/e2e/lib/page');
const { toGrid, assertGridNear } = require('../../../../tests/e2e/lib/rules');
const { channelRect, crossShare } = require('./calibration-screen');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);

  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log'))); };
    // Buttons pressed through the page itself: a scroll to them would move the video area.
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    let area = null;
    let views = [];
    return [
      ['the page logs the device in and the panel opens two channels in two views', async () => {
        await connectDevice(page, url, DEVICE, { ready: 'calibrationCalls', fields: { windowCount: '4' } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        const box = await videoAreaInView(page, explain);
        area = { left: box.left, top: box.top + PAGE_TOP, width: box.width, height: box.height };
        await press('calib-enable');
        await replied('EnableManualCalibration', true);
        // The panel names channels as the grid does: CH2 and CH3 are the device's channels 1 and 2.
        await set('calib-ipc', '2');
        await set('calib-ptz', '3');
        await press('calib-open');
        await replied('OpenCalibrationVideo', true);
        // Each view takes its source's aspect once the page hears the source's size.
        await pageHeardEvent(page, 'ResolutionChange', explain, ['"channel":1', '"channel":2']);
        let stable = '';
        let since = Date.now();
        const screen = await h.waitForScreen(service.port, (s) => {
          const found = [channelRect(s, area, CHANNEL_COLOURS[1]), channelRect(s, area, CHANNEL_COLOURS[2])];
          const text = JSON.stringify(found);
          if (text !== stable) { stable = text; since = Date.now(); }
          return found.every((r) => r && r.width > 100) && Date.now() - since > 1000;
        }, 15000);
        assert.ok(!screen.error, screen.error + ': ' + stable);
        views = [channelRect(screen, area, CHANNEL_COLOURS[1]), channelRect(screen, area, CHANNEL_COLOURS[2])];
      }],
      ['a point added in the panel is placed with the mouse, listed with its grid position and drawn', async () => {
        await set('calib-channel', '2');
        await set('calib-id', '3');
        await set('calib-x', '0');
        await set('calib-y', '0');
        await press('calib-add');
        await replied('AddOneCalibrationPt', true);
        const at = [views[0].left + Math.round(views[0].width * 0.4), views[0].top + Math.round(views[0].height * 0.5)];
        await page.mouse.click(at[0], at[1] - PAGE_TOP);
        const item = await page.waitForSelector('#calib-events li[data-event="ManualCalibrationData"]', { timeout: 5000 }).catch(explain);
        const event = JSON.parse(await item.getAttribute('data-params'));
        assert.strictEqual(event.id, 3);
        assert.strictEqual(event.channel, 1);
        assertGridNear([[event.x, event.y]], [toGrid(views[0], at[0], at[1])], views[0], 'the placed point');
        const screen = await h.waitForScreen(service.port, (s) => crossShare(s, at[0], at[1]) > 0.7);
        assert.ok(!screen.error, screen.error + ': the yellow cross at ' + at);
      }],
      ['the panel gives the stream-text resolutions as an array', async () => {
        await set('calib-fraud-channel', '2');
        await press('calib-fraud-on');
        await replied('EnableResolutionFraud', true);
      }],
      ['"Calibration: off" lays the grid out again, and its row then shows the toggle\'s own answer', async () => {
        // Both answers are new ones: the marks of the earlier toggle and layout stay on the page.
        const marks = (method) => page.$$eval('.reply-mark[data-method="' + method + '"]', (found) => found.length);
        const before = [await marks('EnableManualCalibration'), await marks('SwicthMultiWndNum')];
        await press('calib-enable');
        await page.waitForFunction(([toggled, laidOut]) =>
          document.querySelectorAll('.reply-mark[data-method="EnableManualCalibration"][data-result="true"]').length > toggled &&
          document.querySelectorAll('.reply-mark[data-method="SwicthMultiWndNum"]').length > laidOut, before, { timeout: 5000 }).catch(explain);
        const status = await page.$eval('#calib-enable', (b) => b.closest('p').nextElementSibling.textContent);
        assert.match(status, /^EnableManualCalibration/);
        assert.strictEqual(await page.textContent('#calib-enable'), 'Calibration: off');
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
