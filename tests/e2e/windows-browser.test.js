// What the example page's grid says of each window, against what the screen picture shows there, in
// headless Chromium with the shipped devices: after 4 -> 1 -> 4 windows every window that plays is
// named; the calibration views (which play the latest login's channels) are named with that
// device; a playback ended by a new login of its device says so and "GetPlayTime" answering
// nothing is a failure; a radar map hidden again leaves its window; and a local recording played
// through "PlayLocalFile" is named. The tabs' "On the selected window" lines say what the grid says.
// The radar's live targets (which draw every window at 16 : 9) are told, with the way back.
'use strict';
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow, pageControls, ownFolderRun } = require('./lib/page');
const { cellBox, videoArea, pictureIn, waitForLabels } = require('./lib/window-labels');

const CAMERA = DEVICE.ip;  // 352 x 288 pictures: small labels
const TRAFFIC = '192.168.1.113';  // 704 x 576 pictures: large labels
const RADAR = '192.168.1.112';

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const { folder, run } = ownFolderRun('windows-browser-');
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const { explain, press, fill, grid, logIn, rowOf, playIn } = pageControls(page);
    const layout = async (count) => {
      await page.evaluate((n) => { const s = document.getElementById('layout'); s.value = String(n); s.dispatchEvent(new Event('change')); }, count);
      await page.waitForFunction((n) => document.querySelectorAll('.window-cell').length === n, count, { timeout: 5000 }).catch(explain);
    };
    // The grid says `texts` (by node; others unchecked), and the screen shows `labels` there.
    const holds = async (texts, labels) => {
      await page.waitForFunction((wanted) => {
        const said = [...document.querySelectorAll('.window-cell span')].map((c) => c.textContent);
        return Object.entries(wanted).every(([node, text]) => (said[node] || '').startsWith(text));
      }, texts, { timeout: 10000 }).catch(async (error) => {
        throw new Error(error.message.split('\n')[0] + '; wanted ' + JSON.stringify(texts) + ', the grid says ' + JSON.stringify(await grid()));
      });
      await waitForLabels(service.port, await videoArea(page), 2, labels);
    };
    // Every tab's line over the selected window says what the grid says of it.
    const tabsName = async (node) => {
      await selectWindow(page, node);
      const lines = await page.$$eval('.on-window', (all) => all.map((e) => e.textContent));
      const cell = (await grid())[node];
      if (lines.length < 4 || !lines.every((line) => line === 'On the selected window, ' + cell)) {
        throw new Error('the tabs say ' + JSON.stringify(lines) + ' of ' + JSON.stringify(cell));
      }
    };
    return [
      ['the camera and the traffic camera play in windows 1 to 3, each named as the screen shows it', async () => {
        await connectDevice(page, url, DEVICE, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(explain);
        await logIn(TRAFFIC);
        await playIn(0, CAMERA, 0);
        await playIn(1, CAMERA, 1);
        await playIn(2, TRAFFIC, 0);
        await holds({ 0: 'Window 1: ' + CAMERA + ' CH1 playing', 1: 'Window 2: ' + CAMERA + ' CH2 playing', 2: 'Window 3: ' + TRAFFIC + ' CH1 playing' },
                    { 0: { channel: 0, large: false }, 1: { channel: 1, large: false }, 2: { channel: 0, large: true } });
      }],
      ['4 -> 1 -> 4 windows: the windows that play are named again', async () => {
        await layout(1);
        await layout(4);
        await holds({ 0: 'Window 1: ' + CAMERA + ' CH1 playing', 1: 'Window 2: ' + CAMERA + ' CH2 playing', 2: 'Window 3: ' + TRAFFIC + ' CH1 playing',
                      3: 'Window 4: closed' },
                    { 0: { channel: 0, large: false }, 1: { channel: 1, large: false }, 2: { channel: 0, large: true }, 3: { lit: false } });
        await tabsName(2);
      }],
      ['the calibration views play the latest login\'s channels, and the grid names that device, not the last row added', async () => {
        // The camera logged in again through the Call row: the latest login, while the traffic
        // camera's row was added last. The new login ends the camera's live video.
        await fill('method', 'LoginDevice');
        await fill('params', JSON.stringify(DEVICE));
        await press('call');
        await holds({ 0: 'Window 1: closed', 1: 'Window 2: closed', 2: 'Window 3: ' + TRAFFIC + ' CH1 playing' }, { 0: { lit: false }, 1: { lit: false } });
        // A window without video selected: the views play the latest login's channels as it stands.
        await selectWindow(page, 3);
        await press('calib-enable');
        await page.waitForFunction(() => document.getElementById('calib-enable').textContent.endsWith(': on'), null, { timeout: 5000 }).catch(explain);
        await press('calib-open');
        await page.waitForSelector('.window-cell[data-node="1"][data-channel="1"]', { timeout: 10000 }).catch(explain);
        const switches = await page.$$eval('.reply-mark[data-method="SwicthMultiWndNum"]', (m) => m.length);
        await press('calib-enable');
        await page.waitForFunction((n) => document.querySelectorAll('.reply-mark[data-method="SwicthMultiWndNum"]').length > n, switches, { timeout: 5000 }).catch(explain);
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 4, null, { timeout: 5000 }).catch(explain);
        // Window 3 plays on what the page opened there.
        await holds({ 0: 'Window 1: ' + CAMERA + ' CH1 playing', 1: 'Window 2: ' + CAMERA + ' CH2 playing', 2: 'Window 3: ' + TRAFFIC + ' CH1 playing' },
                    { 0: { channel: 0, large: false }, 1: { channel: 1, large: false }, 2: { channel: 0, large: true } });
        await tabsName(1);
      }],
      ['a playback ended by a new login of its device is closed, and "GetPlayTime" then fails', async () => {
        const camera = await rowOf(CAMERA);
        await page.evaluate((id) => document.querySelector('.device[data-device="' + id + '"] .device-name').click(), camera);
        // CH1's records: the channel field follows the selected window's channel (CH2).
        await fill('channel', '1');
        await press('search');
        await page.waitForFunction(() => Number(document.getElementById('records').dataset.count) > 0, null, { timeout: 10000 }).catch(explain);
        await page.evaluate(() => {
          const list = document.getElementById('records');
          list.selectedIndex = [...list.options].findIndex((o) => JSON.parse(o.value).StartTime.endsWith('20:00:00'));
          document.getElementById('node').value = '4';
        });
        await press('play');
        await holds({ 3: 'Window 4: playing back ' }, { 3: { channel: 0, large: false } });
        // The plain login button logs the camera in again: that ends its sessions.
        await fill('ip', CAMERA);
        await press('login');
        await holds({ 3: 'Window 4: closed: its playback ended with the new login of ' + CAMERA }, { 3: { lit: false } });
        await selectWindow(page, 3);
        await press('playTime');
        await page.waitForFunction(() => document.getElementById('playTime').closest('p').nextElementSibling.dataset.kind === 'failed', null, { timeout: 5000 })
          .catch(async () => { throw new Error('GetPlayTime\'s line: ' + (await page.evaluate(() => document.getElementById('playTime').closest('p').nextElementSibling.textContent))); });
        // The camera's row is the new login's.
        const rows = await page.$$eval('.device', (all) => all.map((r) => r.textContent.split(' (')[0]));
        if (rows.filter((ip) => ip === CAMERA).length !== 1) { throw new Error('the device rows are ' + JSON.stringify(rows)); }
      }],
      ['a radar map shown in window 4 is named there, and hidden it leaves the window', async () => {
        const radar = await logIn(RADAR);
        await fill('radar-node', '4');
        await press('radar-map');
        await holds({ 3: 'Window 4: radar map of device ' + radar }, {});
        await press('radar-map-quit');
        await holds({ 3: 'Window 4: closed: the radar map was hidden' }, { 3: { lit: false } });
      }],
      ['the radar\'s live targets draw every window at 16 : 9: the radar tab says so, and its way back gives each picture its shape', async () => {
        // Window 3's picture (704 x 576) as wide as high, on the screen.
        const shapeOf = async (wanted) => {
          const cell = cellBox(await videoArea(page), 2, 2);
          let ratio = 0;
          const screen = await h.waitForScreen(service.port, (s) => {
            const picture = pictureIn(s, cell);
            ratio = picture.width / picture.height;
            return Math.abs(ratio - wanted) < 0.08;
          }, 10000);
          if (screen.error) { throw new Error(screen.error + ': window 3\'s picture is ' + ratio.toFixed(2) + ' times as wide as high, not ' + wanted.toFixed(2)); }
        };
        await shapeOf(704 / 576);
        await press('radar-live');
        await page.waitForFunction(() => document.getElementById('radar-ratio').dataset.wide === 'true' && !document.getElementById('radar-ratio-back').hidden,
                                   null, { timeout: 5000 }).catch(explain);
        await shapeOf(16 / 9);
        await press('radar-ratio-back');
        await page.waitForFunction(() => document.getElementById('radar-ratio').dataset.wide === 'false', null, { timeout: 5000 }).catch(explain);
        await shapeOf(704 / 576);
        await press('radar-live');
      }],
      ['a local recording played through "PlayLocalFile" is named in its window, and its stop closes it', async () => {
        // A recording of the traffic camera's CH1 in window 3.
        await selectWindow(page, 2);
        await press('videoRecord');
        await page.waitForFunction(() => document.getElementById('videoRecord').textContent === 'Record: on', null, { timeout: 5000 }).catch(explain);
        await h.sleep(2000);
        await press('videoRecord');
        await page.waitForFunction(() => document.getElementById('videoRecordFile').dataset.file, null, { timeout: 5000 }).catch(explain);
        const file = await page.$eval('#videoRecordFile', (e) => e.dataset.file);
        await selectWindow(page, 3);
        await fill('localFile', file);
        await press('playLocal');
        await holds({ 3: 'Window 4: playing the file ' + path.basename(file) }, { 3: { channel: 0, large: true } });
        await tabsName(3);
        await press('stopLocal');
        await holds({ 3: 'Window 4: closed: the file ' + path.basename(file) + ' stopped' }, { 3: { lit: false } });
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
