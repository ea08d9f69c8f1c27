// Splicing through the example page in headless Chromium: the two-sensor camera logged in from the
// page, the splice started from the calibration panel, the four maps' links of "eventname" shown
// there naming the files written, and the maps uploaded to the camera from the same row; then the
// panorama row joins the sensors' pictures through the panorama program.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE } = require('../../../../tests/e2e/lib/live');
const { requireChromium, runPageChecks, connectDevice } = require('../../../../tests/e2e/lib/page');

const MAPS = ['MapLeft', 'MapRight', 'MapInfoLeft', 'MapInfoRight'];

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Eyeweld.so', 'Stitchery', 'Seamweave.so', 'Sdkshelf/Wirelink.so',
                                'Panekit.so']);
  const chromium = requireChromium();
  const storage = fs.mkdtempSync(path.join(os.tmpdir(), 'calibration-splice-browser-'));
  const home = path.join(storage, 'home');
  const work = path.join(home, 'dat');
  fs.mkdirSync(work, { recursive: true });
  const shipped = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf', 'devices.json'), 'utf8'));
  const device = shipped.devices.find((d) => d.address === DEVICE.ip);
  device.splice = { channel: 0, width: 600, height: 240, overlap: 200 };
  const devicesFile = path.join(storage, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify({ devices: [device] }));
  const options = {
    service: { env: { WIRELINK_DEVICES: devicesFile, HOME: home } },
    cleanUp: () => fs.rmSync(storage, { recursive: true, force: true }),
  };

  await runPageChecks(out, chromium, options, async ({ page, url }) => {
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log'))); };
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    return [
      ['the page logs the two-sensor camera in', async () => {
        await connectDevice(page, url, DEVICE, { ready: 'calibrationCalls' });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
      }],
      ['the panel starts the splice and lists the four maps it wrote as links', async () => {
        await press('calib-splice-start');
        await replied('StartVideoConcat', true);
        await page.waitForFunction(() => document.querySelectorAll('#calib-splice-maps a.splice-map').length === 4,
                                   null, { timeout: 20000 }).catch(explain);
        const links = await page.$$eval('#calib-splice-maps a.splice-map', (items) => items.map((a) => [a.dataset.map, a.href]));
        assert.deepStrictEqual(links.map(([name]) => name), MAPS);
        for (const [name, href] of links) {
          const match = href.match(/^http:\/\/127\.0\.0\.1:(\d+)\/(.*)$/);
          assert.ok(match && Number(match[1]) > 0, 'the picture server\'s port in ' + href);
          const file = decodeURIComponent(match[2]);
          assert.strictEqual(file, path.join(work, name + '-2688x1520'));
          assert.ok(fs.statSync(file).size > 0, file);
        }
        assert.match(await page.textContent('#calib-splice-maps'), /valid 0, \d+, 1000, \d+, stitch mode 1/);
      }],
      ['the same row uploads the maps to the camera', async () => {
        await press('calib-splice-upload');
        await replied('UpLoadSpliceFile', true);
      }],
      ['without the work folder the splice row says so after its wait, instead of splicing for ever', async () => {
        fs.rmSync(work, { recursive: true, force: true });
        await page.evaluate(() => { calibrationPanel.spliceWaitMs = 3000; });
        const started = page.$$('.reply-mark[data-method="StartVideoConcat"]');
        const before = (await started).length;
        await press('calib-splice-start');
        await page.waitForFunction((count) => document.querySelectorAll('.reply-mark[data-method="StartVideoConcat"]').length > count,
                                   before, { timeout: 5000 }).catch(explain);
        assert.strictEqual(await page.textContent('#calib-splice-maps'), 'splicing...');
        await page.waitForFunction(() => /no work folder/.test(document.getElementById('calib-splice-maps').textContent),
                                   null, { timeout: 10000 }).catch(explain);
        fs.mkdirSync(work, { recursive: true });
      }],
      ['the panorama row joins the two sensors\' pictures and lists "JpegVideoJoinInfo"', async () => {
        await press('calib-join-lens-set');
        await replied('SetLensInfo', true);
        await press('calib-join-start');
        await replied('StartVideoJoin', true);
        const item = await page.waitForSelector('#calib-events li[data-event="JpegVideoJoinInfo"]', { timeout: 20000 }).catch(explain);
        const joined = JSON.parse(await item.getAttribute('data-params'));
        assert.strictEqual(joined.result, true, JSON.stringify(joined));
        assert.strictEqual(joined.pic, path.join(work, 'pano.bmp'));
        assert.ok(fs.statSync(joined.pic).size > 0);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
