// The example page's card reader panel in headless Chromium: it opens the simulated reader, starts
// reading and lists the card a person lays on the reader (its number written into the card file).
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { requireChromium, runPageChecks } = require('./lib/page');

function replace(file, text) {
  fs.writeFileSync(file + '.new', text);
  fs.renameSync(file + '.new', file);
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Partsdeck.so', 'Badgereader.so']);
  const chromium = requireChromium();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'cardreader-browser-'));
  const cardFile = path.join(folder, 'card.txt');
  const devicesFile = path.join(folder, 'hid.json');
  replace(devicesFile, JSON.stringify({ devices: [{
    path: '/dev/hid/browser-reader', product: 'Card Sender', usagePage: 65280, usage: 1,
    inputReportLength: 9, outputReportLength: 9, featureReportLength: 9, kind: 'cardReader', cardFile,
  }] }));
  const run = {
    service: { env: { HID_DEVICES: devicesFile } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log'))); };
    return [
      ['the panel opens the reader', async () => {
        await page.goto(url);
        await page.click('#connect');
        await page.waitForFunction(() => !document.getElementById('cardReader').disabled, null, { timeout: 5000 });
        await page.click('#window');
        await page.waitForFunction(() => document.getElementById('log').textContent.includes('CreatePluginWindow'), null, { timeout: 5000 });
        await page.click('#card-open');
        await page.waitForFunction(() => document.getElementById('card-state').dataset.code === '2', null, { timeout: 15000 }).catch(explain);
      }],
      ['a card laid on the reader is listed once', async () => {
        await page.click('#card-read');
        replace(cardFile, '0A1B2C3D');
        await page.waitForFunction(() => document.querySelectorAll('#card-numbers li').length === 1, null, { timeout: 15000 }).catch(explain);
        const listed = await page.textContent('#card-numbers li');
        if (!listed.startsWith('0A1B2C3D')) { throw new Error('the panel lists ' + listed); }
        await page.click('#card-close');
        await page.waitForFunction(() => document.getElementById('card-state').textContent === 'closed', null, { timeout: 5000 });
        if (await page.$$eval('#card-numbers li', (items) => items.length) !== 1) { throw new Error('the card was listed again'); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
