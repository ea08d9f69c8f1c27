// The local paths the example page suggests, in headless Chromium: with the launcher's default page
// folder (under the home folder) every suggested path and every panel default naming one is accepted
// by the rule on paths; with the launcher's data folder elsewhere (XDG_DATA_HOME), a refused
// suggestion says which folder the page assumed and how to name another.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { requireChromium, runPageChecks, pageControls } = require('./lib/page');

const PAGE_FOLDER = '.local/share/pushport/page-files';

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium([]);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'paths-browser-'));
  const home = path.join(work, 'home');
  const otherHome = path.join(work, 'other-home');
  fs.mkdirSync(home);
  fs.mkdirSync(otherHome);
  // No page folders in the settings: the launcher's default one, below the data folder.
  const run = { service: { env: { HOME: home, XDG_DATA_HOME: '' } }, cleanUp: () => fs.rmSync(work, { recursive: true, force: true }) };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    const { explain, press } = pageControls(page);
    // The page connected and its plugin window made: it then knows the home folder.
    const open = async (at) => {
      await page.goto(at);
      await page.click('#connect');
      await page.waitForFunction(() => !document.getElementById('hostCalls').disabled, null, { timeout: 5000 }).catch(explain);
      await press('window');
      await page.waitForSelector('.reply-mark[data-method="GetUserDirectory"]', { state: 'attached', timeout: 10000 }).catch(explain);
    };
    // Every path the page suggests (placeholders) or defaults to (the panels' fields).
    const suggested = () => page.evaluate(() => [...document.querySelectorAll('input')]
      .map((input) => ({ id: input.id, path: input.value || input.placeholder }))
      .filter(({ path: value }) => value.startsWith('/') && !value.startsWith('/mnt/')));
    return [
      ['at the default page folder every suggested path and default is accepted', async () => {
        await open(url);
        const paths = await suggested();
        const folder = path.join(home, PAGE_FOLDER);
        if (paths.length < 15 || !paths.every(({ path: value }) => value.startsWith(folder + '/') || value === folder)) {
          throw new Error('the page suggests ' + JSON.stringify(paths));
        }
        for (const { id, path: value } of ['heat-path', 'calib-thermal-path'].map((name) => paths.find((p) => p.id === name))) {
          if (!value) { throw new Error('no default path in ' + id); }
        }
        // The rule on paths takes each as a storage folder, as every road that names a local path checks it.
        const refused = [];
        for (const { id, path: value } of paths) {
          const reply = await page.evaluate((p) => call('SetStoragePath', { pathKey: 'LiveSnapshot', path: p }, { quiet: true }), value);
          if (!reply || reply.result !== true) { refused.push(id + ': ' + value); }
        }
        if (refused.length) { throw new Error('refused: ' + refused.join(', ')); }
      }],
      ['with the data folder elsewhere, a refused suggestion says which folder the page assumed and how to name another', async () => {
        const other = await h.startPushport(out, { env: { HOME: otherHome, XDG_DATA_HOME: path.join(work, 'data') } });
        try {
          await open(url.replace(/port=[0-9]+/, 'port=' + other.port));
          const assumed = path.join(otherHome, PAGE_FOLDER);
          const folder = await page.$eval('#downloadFolder', (input) => input.placeholder);
          if (!folder.startsWith(assumed + '/')) { throw new Error('the page suggests ' + folder); }
          // The login row's storage folder, as a user copies the suggestion.
          await page.fill('#storageFolder', folder);
          await press('connectDevice');
          await page.waitForFunction(() => document.getElementById('connectDevice').closest('p').nextElementSibling.dataset.kind === 'failed', null, { timeout: 10000 })
            .catch(explain);
          const line = await page.evaluate(() => document.getElementById('connectDevice').closest('p').nextElementSibling.textContent);
          for (const part of ['SetStoragePath failed', 'the page assumed ' + assumed, 'XDG_DATA_HOME', '"pageFileFolders"', 'file dialog']) {
            if (!line.includes(part)) { throw new Error('the line does not say ' + JSON.stringify(part) + ': ' + line); }
          }
        } finally {
          await other.stop();
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
