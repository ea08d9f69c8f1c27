// Event pictures through the example page in headless Chromium: the page logs the simulated device
// in, starts the reception from its events row, shows the face detection and the face recognition
// with their pictures loaded from the picture server, the junction vehicle cut out of the scene,
// lists the camera's snapshots and registers a face from its form.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { facePictures, faceDevicesFile, JUNCTION, OVERSPEED } = require('./lib/events');
const { requireChromium, runPageChecks, connectDevice } = require('./lib/page');

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const jpeg = require('jpeg-js');
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'events-browser-'));
  const { files } = facePictures(jpeg, folder);
  const run = {
    service: { env: { WIRELINK_DEVICES: faceDevicesFile(out, folder, files) }, settings: { pageFileFolders: [folder] } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url }) => {
    const log = async () => page.textContent('#log');
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // The pictures of the entries of a kind that the browser loaded, as their natural sizes.
    const loaded = (kind) => page.$$eval('.event-entry[data-kind="' + kind + '"] img',
      (images) => images.filter((i) => i.complete && i.naturalWidth > 0).map((i) => i.naturalWidth + 'x' + i.naturalHeight));
    return [
      ['the page logs the device in', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
      }],
      ['the events row starts the reception and shows the faces with their pictures', async () => {
        await page.fill('#liveFolder', path.join(folder, 'live'));
        await page.click('#startEvents');
        await page.waitForSelector('.event-entry[data-kind="match"] img', { timeout: 10000 }).catch(explain);
        await page.waitForFunction(() => [...document.querySelectorAll('.event-entry img')].every((i) => i.complete), null, { timeout: 5000 });
        const faces = await loaded('face');
        const matches = await loaded('match');
        if (!faces.includes('96x120')) { throw new Error('face detection pictures: ' + faces); }
        if (JSON.stringify(matches) !== JSON.stringify(['80x100', '64x80'])) { throw new Error('recognition pictures: ' + matches); }
        const text = await page.textContent('.event-entry[data-kind="match"]');
        if (!text.includes('Ann Lee')) { throw new Error('the candidate is not named: ' + text); }
      }],
      ['the junction vehicle shows with its cut out of the scene', async () => {
        await page.waitForSelector('.event-entry[data-kind="info"] img', { timeout: 10000 }).catch(explain);
        await page.waitForFunction(() => [...document.querySelectorAll('.event-entry img')].every((i) => i.complete), null, { timeout: 5000 });
        const sizes = await loaded('info');
        if (!sizes.includes(JUNCTION.cutWidth + 'x' + JUNCTION.cutHeight) || !sizes.includes('640x360')) {
          throw new Error('junction pictures: ' + sizes);
        }
      }],
      ['the speeding vehicle shows with its scene and both cuts', async () => {
        const selector = '.event-entry[data-event="TrafficOverSpeed"] img';
        await page.waitForSelector(selector, { timeout: 10000 }).catch(explain);
        await page.waitForFunction((s) => [...document.querySelectorAll(s)].every((i) => i.complete), selector, { timeout: 5000 });
        const sizes = await page.$$eval(selector, (images) => images.map((i) => i.naturalWidth + 'x' + i.naturalHeight).sort());
        const expected = [OVERSPEED.scene, OVERSPEED.vehicle, OVERSPEED.plate].map((s) => s.join('x')).sort();
        if (JSON.stringify(sizes) !== JSON.stringify(expected)) { throw new Error('pictures ' + sizes + ', wanted ' + expected); }
      }],
      ['the face row registers a person with the picture file', async () => {
        await page.fill('#faceName', 'Ann Lee');
        await page.fill('#faceBirthday', '1985-07-21');
        await page.fill('#facePicture', files.face);
        await page.click('#registerFace');
        await page.waitForSelector('.event-entry[data-kind="register"]', { timeout: 10000 }).catch(explain);
        const text = await page.textContent('.event-entry[data-kind="register"]');
        if (!text.includes('Status 1')) { throw new Error('registration: ' + text); }
        if (process.env.PP_E2E_SCREENSHOT) { await page.screenshot({ path: process.env.PP_E2E_SCREENSHOT, fullPage: true }); }
      }],
      ['the snapshot button lists the camera\'s pictures', async () => {
        await page.fill('#snapCount', '2');
        await page.click('#snapshot');
        await page.waitForFunction(() => document.querySelectorAll('.event-entry[data-kind="snapshot"]').length === 2, null, { timeout: 10000 }).catch(explain);
        await page.click('#stopEvents');
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
