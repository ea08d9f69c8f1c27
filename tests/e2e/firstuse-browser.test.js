// The example page as a newcomer uses it, in headless Chromium with the shipped devices file: a
// wrong password shown on the login row's status line, the same button again with the right one,
// a search, a playback and a download of the page's device without another login while the live
// video keeps playing, nine windows chosen beside the video and seen on the screen picture, and
// the camera's own repeated events with their pictures after "StartRecvFacePic".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, CHANNEL_COLOURS } = require('./lib/live');
const { requireChromium, runPageChecks, selectWindow } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

// The share of sample points of window `node` of a `side` x `side` grid over `area` (screen
// pixels) whose colour is near `colour`.
function shareOfColour(screen, area, side, node, colour) {
  const cellWidth = area.width / side;
  const cellHeight = area.height / side;
  const left = area.left + (node % side) * cellWidth;
  const top = area.top + Math.floor(node / side) * cellHeight;
  let near = 0;
  let all = 0;
  for (let fy = 0.35; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) {
      ++all;
      if (h.nearColour(screen.pixel(Math.round(left + fx * cellWidth), Math.round(top + fy * cellHeight)), colour, 30)) { ++near; }
    }
  }
  return near / all;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  // The shipped devices file, as `make run` has it.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'firstuse-browser-'));
  const run = {
    service: { settings: { pageFileFolders: [folder] } },
    cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-600);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Pressed through the page itself: a scroll to the control would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const choose = (id, value) => page.evaluate(([name, v]) => {
      const element = document.getElementById(name);
      element.value = v;
      element.dispatchEvent(new Event('change', { bubbles: true }));
    }, [id, value]);
    const marks = (method) => page.$$eval('[data-method="' + method + '"]', (found) => found.length);
    const statusOf = (id) => page.evaluate((name) => {
      const row = document.getElementById(name).closest('p');
      const line = row.nextElementSibling;
      return { kind: line.dataset.kind || '', text: line.textContent };
    }, id);
    const area = async () => {
      const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
      return { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
    };
    const playing = async (node) => page.getAttribute('.window-cell[data-node="' + node + '"]', 'data-state');
    return [
      ['before it connects, nothing but the connection can be used', async () => {
        await page.goto(url);
        // The tabs only show their panels: they call nothing.
        const usable = await page.$$eval('button, select, input', (all) => all.filter((e) => !e.matches(':disabled') && !e.matches('#tabs .tab'))
          .map((e) => e.id || e.tagName));
        if (JSON.stringify(usable.sort()) !== JSON.stringify(['connect', 'port'])) { throw new Error('usable before connecting: ' + usable); }
        await page.click('#connect');
        await page.waitForFunction(() => !document.getElementById('calls').disabled, null, { timeout: 5000 });
      }],
      ['a wrong password shows the device\'s error text under the login row', async () => {
        await page.fill('#ip', DEVICE.ip);
        await page.fill('#svrPort', String(DEVICE.svrPort));
        await page.fill('#userName', DEVICE.userName);
        await page.fill('#password', 'not-the-password');
        await page.fill('#storageFolder', folder);
        await press('connectDevice');
        await page.waitForFunction(() => document.querySelectorAll('#logins tr.login-row').length === 1, null, { timeout: 20000 }).catch(explain);
        const status = await statusOf('connectDevice');
        if (status.kind !== 'failed' || !status.text.includes('account or password error')) {
          throw new Error('the status line shows ' + JSON.stringify(status));
        }
      }],
      ['the right password and the same button log the device in', async () => {
        await page.fill('#password', DEVICE.password);
        await press('connectDevice');
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(explain);
        const status = await statusOf('connectDevice');
        if (status.kind !== 'reply' || !status.text.startsWith('LoginDevice -> ')) { throw new Error('the status line shows ' + JSON.stringify(status)); }
        if ((await marks('CreateMultiNodeDisplay')) !== 1 || (await marks('CreatePluginWindow')) !== 1) {
          throw new Error('the set-up steps ran again: ' + (await log()));
        }
        if ((await page.$$('.window-cell')).length !== 4) { throw new Error('the grid has no four windows'); }
        const device = await page.getAttribute('#pageDevice', 'data-device');
        if (!(Number(device) > 0)) { throw new Error('no page device: ' + device); }
      }],
      ['live video plays in the first three windows', async () => {
        for (let channel = 0; channel < 3; ++channel) {
          await selectWindow(page, channel);
          await page.evaluate((c) => document.querySelector('.device .channel[data-channel="' + c + '"]').click(), channel);
          await page.waitForSelector('.window-cell[data-node="' + channel + '"][data-state="1"]', { timeout: 10000 }).catch(explain);
        }
      }],
      ['the search finds the day\'s records of the page\'s device without another login', async () => {
        // CH1's records: the channel field follows the selected window's channel (CH3).
        await page.evaluate(() => { document.getElementById('channel').value = '1'; });
        await press('search');
        await page.waitForFunction(() => Number(document.getElementById('records').dataset.count) > 0, null, { timeout: 10000 }).catch(explain);
        const status = await statusOf('search');
        if (status.kind !== 'reply' || !/^[0-9]+ records of 2026-12-14/.test(status.text)) { throw new Error('the status line shows ' + JSON.stringify(status)); }
        if ((await marks('LoginDevice')) !== 2) { throw new Error('another login was made: ' + (await marks('LoginDevice'))); }
      }],
      ['a playback in the fourth window and a download into the folder set at log-in leave the live video playing', async () => {
        await page.evaluate(() => {
          const list = document.getElementById('records');
          list.selectedIndex = [...list.options].findIndex((o) => JSON.parse(o.value).StartTime.endsWith('20:00:00'));
          document.getElementById('node').value = '4';
        });
        await press('play');
        await page.waitForSelector('.reply-mark[data-method="PlaybackRemoteRecord"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await press('stop');
        await page.waitForSelector('.reply-mark[data-method="StopPlayBack"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await page.fill('#downloadFolder', '');
        await press('downloadFile');
        await page.waitForSelector('.download-row[data-state="done"]', { state: 'attached', timeout: 30000 }).catch(explain);
        const into = await page.inputValue('#downloadFolder');
        if (into !== path.join(folder, 'PlaybackRecord')) { throw new Error('the empty folder field became ' + JSON.stringify(into)); }
        if (!fs.readdirSync(into).some((name) => name.startsWith('record-'))) { throw new Error('no record in ' + into); }
        if ((await marks('LoginDevice')) !== 2) { throw new Error('another login was made'); }
        const video = await area();
        const shares = (s) => [0, 1, 2].map((node) => shareOfColour(s, video, 2, node, CHANNEL_COLOURS[node]));
        const screen = await h.waitForScreen(service.port, (s) => shares(s).every((share) => share > 0.4), 10000);
        if (screen.error) { throw new Error(screen.error + ': shares of the live windows ' + shares(screen).map((v) => v.toFixed(2))); }
        for (const node of [0, 1, 2]) {
          if ((await playing(node)) !== '1') { throw new Error('the live video of window ' + (node + 1) + ' ended: state ' + (await playing(node))); }
        }
      }],
      ['nine windows chosen beside the video are seen on the screen picture', async () => {
        const before = await area();
        await choose('layout', '9');
        await page.waitForSelector('.reply-mark[data-method="SwicthMultiWndNum"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 9, null, { timeout: 5000 }).catch(explain);
        // The video area keeps its place and size for nine windows.
        const video = await area();
        if (JSON.stringify(video) !== JSON.stringify(before)) { throw new Error('the video area went from ' + JSON.stringify(before) + ' to ' + JSON.stringify(video)); }
        const shares = (s) => [0, 1, 2].map((node) => shareOfColour(s, video, 3, node, CHANNEL_COLOURS[node]));
        // Small windows leave less room beside their texts; the third one's colour at the top right
        // is seen only in three columns (two columns show the second channel there).
        const screen = await h.waitForScreen(service.port, (s) => shares(s).every((share) => share > 0.25), 10000);
        if (screen.error) { throw new Error(screen.error + ': shares in a 3 x 3 grid ' + shares(screen).map((v) => v.toFixed(2))); }
      }],
      ['the shipped camera\'s events come with their pictures after StartRecvFacePic', async () => {
        await press('startEvents');
        await page.waitForSelector('.reply-mark[data-method="StartRecvFacePic"][data-result="true"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await page.waitForFunction(() => [...document.querySelectorAll('.event-entry[data-kind="face"] img')]
          .some((i) => i.complete && i.naturalWidth > 0), null, { timeout: 20000 }).catch(explain);
        await page.waitForFunction(() => [...document.querySelectorAll('.event-entry[data-kind="info"] img')]
          .some((i) => i.complete && i.naturalWidth > 0), null, { timeout: 20000 }).catch(explain);
        await press('stopEvents');
        if (process.env.PP_E2E_SCREENSHOT) { await page.screenshot({ path: process.env.PP_E2E_SCREENSHOT, fullPage: true }); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
