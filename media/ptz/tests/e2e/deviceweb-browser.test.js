// The example page's row for the device's web interface in headless Chromium: logged in to a
// simulated device whose web interface (a Node.js server asking for Digest credentials) holds a
// configuration backup, the page sets the clock, saves the backup into a page folder and uploads
// it back, and shows each outcome; a title it cannot carry is refused.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { requireChromium, runPageChecks } = require('../../../../tests/e2e/lib/page');
const { startDeviceWeb } = require('./device-web');

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { h.skip('the media component or the device client is not built'); }
  const chromium = requireChromium();

  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'deviceweb-page-'));
  const backup = Buffer.from('configuration backup ' + 'x'.repeat(2000));
  const web = await startDeviceWeb({ user: 'admin', password: 'admin123', backup });
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [{ address: '127.0.0.1', port: web.port, channels: 1, user: 'admin', password: 'admin123' }] }));
  const target = path.join(storage, 'configs', 'device.backup');
  fs.mkdirSync(path.dirname(target));
  const run = {
    service: { env: { WIRELINK_DEVICES: devicesFile }, settings: { pageFileFolders: [path.dirname(target)] } },
    query: '&auto=1&deviceWeb=' + encodeURIComponent('127.0.0.1:' + web.port) + '&configFile=' + encodeURIComponent(target),
    cleanUp: async () => {
      await web.close();
      fs.rmSync(storage, { recursive: true, force: true });
    },
  };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    return [
      ['the page sets the clock, saves the device configuration and uploads it back', async () => {
        await page.goto(url);
        await page.waitForSelector('body[data-done]', { timeout: 60000 });
        const state = await page.textContent('#deviceWebState');
        if ((await page.getAttribute('body', 'data-device-web')) !== '1') { throw new Error('the page shows "' + state + '": ' + (await page.textContent('#log'))); }
        if (state !== 'imported') { throw new Error('the page shows "' + state + '"'); }
        if (!fs.readFileSync(target).equals(backup)) { throw new Error('the saved file is not the backup'); }
        if (web.state.imports.length !== 1 || web.state.imports[0].body.indexOf(backup) < 0) { throw new Error('the device did not get the file back'); }
        const clock = await page.getAttribute('.reply-mark[data-method="SetSystemTime"]', 'data-result');
        if (clock !== 'true') { throw new Error('SetSystemTime shown as ' + clock); }
      }],
      ['a title with more than four separators is refused and the page says so', async () => {
        await page.fill('#osdTitle', 'a|b|c|d|e|f');
        await page.click('#setOsdTitle');
        await page.waitForFunction(() => document.getElementById('deviceWebState').textContent === 'title refused', null, { timeout: 5000 });
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
