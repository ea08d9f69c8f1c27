// The traffic reports through the example page in headless Chromium: after the page's usual set-up
// (display and login), the lane and flow samples become pictures the page shows, and the vehicle
// sample a CSV table.
'use strict';
const path = require('path');
const fs = require('fs');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so', 'Sheetio.so']);
  const chromium = requireChromium([]);
  // A folder the service serves pictures from by their absolute path, and one a page may write into.
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || '/tmp', 'traffic-reports-'));
  const run = {
    service: { settings: { pictureFolders: [folder], pageFileFolders: [folder] } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    const log = async () => page.textContent('#log');
    const failWithLog = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); };
    const make = async (type, target) => {
      const before = (await page.$$('.reply-mark[data-method="MakeReport"]')).length;
      await page.selectOption('#reportType', type);
      await page.fill('#reportPath', target);
      await page.evaluate(() => document.getElementById('makeReport').click());
      await page.waitForFunction((count) => document.querySelectorAll('.reply-mark[data-method="MakeReport"]').length > count,
                                 before, { timeout: 5000 }).catch(failWithLog);
      const state = await page.textContent('#reportState');
      if (state !== 'written') { throw new Error(type + ': ' + state + '; the page shows: ' + (await log()).slice(-300)); }
    };
    return [
      ['the page sets up its display and logs in', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(failWithLog);
      }],
      ['the lane and flow samples become pictures the page shows', async () => {
        for (const type of ['TrafficFlowLane', 'TrafficFlow']) {
          const target = path.join(folder, type + '.bmp');
          await make(type, target);
          const bytes = fs.readFileSync(target);
          if (bytes.toString('latin1', 0, 2) !== 'BM' || bytes.readUInt16LE(28) !== 16) { throw new Error(type + ': not a 16-bit BMP'); }
          await page.waitForFunction(() => { const p = document.getElementById('reportPicture'); return p.complete && p.naturalWidth === 1060 && p.naturalHeight === 700; },
                                     null, { timeout: 5000 }).catch(failWithLog);
        }
      }],
      ['the vehicle sample becomes a CSV table', async () => {
        const target = path.join(folder, 'vehicles.csv');
        await make('TrafficCar', target);
        const text = fs.readFileSync(target, 'utf8');
        if (!/"Time","Plate","Lane"/.test(text) || !text.includes('A12345') || !text.includes('B67890')) {
          throw new Error('the table holds: ' + JSON.stringify(text));
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
