// Reports through the example page in headless Chromium: after the page's usual set-up (display and
// login), each report type's sample is made into a picture in a folder the service serves pictures
// from, and the page shows it.
'use strict';
const path = require('path');
const fs = require('fs');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('../../../../tests/e2e/lib/page');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium([]);
  // A folder the service serves pictures from by their absolute path, and one a page may write into.
  const folder = fs.mkdtempSync(path.join(process.env.TEST_TMPDIR || '/tmp', 'reports-'));
  const run = {
    service: { settings: { pictureFolders: [folder], pageFileFolders: [folder] } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    const log = async () => page.textContent('#log');
    const failWithLog = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); };
    return [
      ['the page sets up its display and logs in', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(failWithLog);
      }],
      ['each report type\'s sample becomes a picture the page shows', async () => {
        for (const type of ['CommonReport', 'ManNumDetection', 'NumberStat', 'objectDetect']) {
          const target = path.join(folder, type + '.bmp');
          const before = (await page.$$('.reply-mark[data-method="MakeReport"]')).length;
          await page.selectOption('#reportType', type);
          await page.fill('#reportPath', target);
          await page.evaluate(() => document.getElementById('makeReport').click());
          await page.waitForFunction((count) => document.querySelectorAll('.reply-mark[data-method="MakeReport"]').length > count,
                                     before, { timeout: 5000 }).catch(failWithLog);
          const state = await page.textContent('#reportState');
          if (state !== 'written') { throw new Error(type + ': ' + state + '; the page shows: ' + (await log()).slice(-300)); }
          const bytes = fs.readFileSync(target);
          if (bytes.toString('latin1', 0, 2) !== 'BM' || bytes.readUInt16LE(28) !== 16) { throw new Error(type + ': not a 16-bit BMP'); }
          await page.waitForFunction(() => { const p = document.getElementById('reportPicture'); return p.complete && p.naturalWidth === 1060 && p.naturalHeight === 700; },
                                     null, { timeout: 5000 }).catch(failWithLog);
          // The row's status line keeps the report's answer, not the picture server's.
          const status = await page.evaluate(() => document.getElementById('makeReport').closest('p').nextElementSibling.textContent);
          if (status !== 'MakeReport -> true') { throw new Error(type + ': the status line shows ' + JSON.stringify(status)); }
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
