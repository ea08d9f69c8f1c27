// The example page in headless Chromium through a device's drop and return: three windows play the
// device; it drops (a line in the device library's control file) and every window closes; the user
// closes the third window meanwhile; the device comes back and the first two windows play again by
// themselves, while the one the user closed stays closed.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, pageHeardEvent, selectWindow } = require('./lib/page');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'reconnect-browser-e2e-'));
  const control = path.join(folder, 'control.txt');
  fs.writeFileSync(control, '');
  const tellDevice = (line) => fs.appendFileSync(control, line + '\n');
  const cleanUp = () => fs.rmSync(folder, { recursive: true, force: true });

  await runPageChecks(out, chromium, { service: { env: { WIRELINK_CONTROL: control } }, cleanUp }, async ({ page, url }) => {
    const log = async () => (await page.textContent('#log')).slice(-400);
    const cellState = (node, state) => '.window-cell[data-node="' + node + '"][data-state="' + state + '"]';
    const waitForCell = (node, state, timeout = 10000) => page.waitForSelector(cellState(node, state), { state: 'attached', timeout })
      .catch(async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); });
    return [
      ['three windows play the device', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="2"]', { timeout: 20000 });
        for (let channel = 0; channel < 3; ++channel) {
          await selectWindow(page, channel);
          await page.click('.device .channel[data-channel="' + channel + '"]');
          await waitForCell(channel, 1);
        }
      }],
      ['the device drops: its windows close, and the user closes the third', async () => {
        tellDevice('drop ' + DEVICE.ip);
        await pageHeardEvent(page, 'DeviceConnectionChanged', (error) => { throw error; }, ['"connected":false']);
        for (let node = 0; node < 3; ++node) { await waitForCell(node, 0, 5000); }
        await page.click('.window-cell[data-node="2"] .close-window');
      }],
      ['the device is back: the windows that lost their video play again, the closed one stays closed', async () => {
        tellDevice('restore ' + DEVICE.ip);
        await pageHeardEvent(page, 'DeviceConnectionChanged', (error) => { throw error; }, ['"connected":true']);
        await waitForCell(0, 1);
        await waitForCell(1, 1);
        await h.sleep(1000);
        if (!(await page.$(cellState(2, 0)))) { throw new Error('the window the user closed came back; the page shows: ' + (await log())); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
