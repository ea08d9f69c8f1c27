// The example page as a new user meets it, in headless Chromium with the shipped devices file: the
// calibration views opened and calibration left again keep the chosen four windows laid out, each
// showing the channel the grid names for it; a window the display does not show cannot be
// selected; window counts it does not have are refused with its range; a channel opened in a
// second window says, in the first one, where it went; and the heat-map panel's defaults are the
// shipped camera's statistics, an empty answer being shown as a failure with the panel's reasons.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, CHANNEL_COLOURS } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, ownFolderRun } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const GREY = [127, 127, 127];  // the display's own background, where no window is laid out

// The share of sample points of window `node` of a `side` x `side` grid over `area` (screen
// pixels) whose colour passes `test`.
function shareOf(screen, area, side, node, test) {
  const cellWidth = area.width / side;
  const cellHeight = area.height / side;
  const left = area.left + (node % side) * cellWidth;
  const top = area.top + Math.floor(node / side) * cellHeight;
  let near = 0;
  let all = 0;
  for (let fy = 0.35; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) {
      ++all;
      if (test(screen.pixel(Math.round(left + fx * cellWidth), Math.round(top + fy * cellHeight)))) { ++near; }
    }
  }
  return near / all;
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  // The folder a new user names on the login row for the files the system writes.
  const { folder, run } = ownFolderRun('newuser-browser-');
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-600);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Pressed through the page itself: a scroll to the control would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const marks = (method, result) => page.$$eval('.reply-mark[data-method="' + method + '"]' + (result ? '[data-result="' + result + '"]' : ''),
                                                  (found) => found.length);
    const afterMore = async (method, before, result) => page.waitForFunction(([m, n, r]) => document.querySelectorAll(
      '.reply-mark[data-method="' + m + '"]' + (r ? '[data-result="' + r + '"]' : '')).length > n, [method, before, result], { timeout: 10000 }).catch(explain);
    const area = async () => {
      const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
      return { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
    };
    // What the grid says of each window: its state, its text and the channel it names.
    const grid = () => page.$$eval('.window-cell', (cells) => cells.map((c) => ({ state: c.dataset.state, channel: c.dataset.channel,
                                                                                   text: c.querySelector('span').textContent })));
    const clickCell = (node) => page.evaluate((n) => document.querySelector('.window-cell[data-node="' + n + '"]').click(), node);
    const playChannel = async (channel, node) => {
      await clickCell(node);
      await page.waitForFunction((n) => document.querySelector('.window-cell[data-node="' + n + '"]').classList.contains('selected'), node,
                                 { timeout: 5000 }).catch(explain);
      await page.evaluate((c) => document.querySelector('.device .channel[data-channel="' + c + '"]').click(), channel);
      await page.waitForSelector('.window-cell[data-node="' + node + '"][data-state="1"][data-channel="' + channel + '"]', { timeout: 10000 }).catch(explain);
    };
    return [
      ['the page logs in to the shipped camera with four windows', async () => {
        await connectDevice(page, url, DEVICE, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(explain);
        if ((await page.$$('.window-cell')).length !== 4) { throw new Error('the grid has no four windows'); }
        // The windows' texts went over before the display was made: no text key is drawn as it stands.
        if ((await marks('SetTranslationTable', 'true')) !== 1) { throw new Error('the page handed over no texts: ' + (await log())); }
      }],
      ['three downloads and the status lines of the grid and the chooser leave the video area where it is', async () => {
        const place = () => page.evaluate(() => {
          const r = document.getElementById('video').getBoundingClientRect();
          return { left: r.left + window.scrollX, top: r.top + window.scrollY, width: r.width, chooser: document.getElementById('layoutCalls').getBoundingClientRect().width };
        });
        const before = await place();
        await press('search');
        await page.waitForFunction(() => Number(document.getElementById('records').dataset.count) > 0, null, { timeout: 10000 }).catch(explain);
        for (let n = 1; n <= 3; ++n) {
          await press('downloadFile');
          await page.waitForFunction((count) => document.querySelectorAll('.download-row').length === count, n, { timeout: 10000 }).catch(explain);
        }
        await clickCell(1);
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '4'; s.dispatchEvent(new Event('change', { bubbles: true })); });
        await afterMore('SwicthMultiWndNum', 0, 'true');
        // The log may show the answer a moment before its control's status line does.
        await page.waitForFunction(() => document.getElementById('windows').nextElementSibling.textContent.startsWith('SelectVideoWindow') &&
                                         document.querySelector('#layoutCalls .status-line').textContent.startsWith('SwicthMultiWndNum'),
                                   null, { timeout: 5000 }).catch(() => {});
        const lines = await page.evaluate(() => ({
          grid: document.getElementById('windows').nextElementSibling.textContent,
          chooser: document.querySelector('#layoutCalls .status-line').textContent,
        }));
        if (!lines.grid.startsWith('SelectVideoWindow') || !lines.chooser.startsWith('SwicthMultiWndNum')) {
          throw new Error('the status lines say ' + JSON.stringify(lines));
        }
        const after = await place();
        if (JSON.stringify(after) !== JSON.stringify(before)) { throw new Error('the video area moved from ' + JSON.stringify(before) + ' to ' + JSON.stringify(after)); }
        await clickCell(0);
      }],
      ['a playback shows in the grid as "playing back" with the record\'s time, and its stop closes the window', async () => {
        const record = await page.evaluate(() => {
          const list = document.getElementById('records');
          list.selectedIndex = [...list.options].findIndex((o) => JSON.parse(o.value).StartTime.endsWith('20:00:00'));
          document.getElementById('node').value = '4';
          return JSON.parse(list.value);
        });
        await press('play');
        const wanted = 'Window 4: playing back ' + record.StartTime + ' to ' + record.EndTime.slice(11);
        await page.waitForFunction((text) => document.querySelector('.window-cell[data-node="3"] span').textContent === text, wanted,
                                   { timeout: 10000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the grid says ' + JSON.stringify(await grid()));
        });
        await h.sleep(300);
        if ((await grid())[3].text !== wanted) { throw new Error('the grid says ' + (await grid())[3].text); }
        await clickCell(3);
        await press('stop');
        await page.waitForSelector('.window-cell[data-node="3"][data-state="0"]', { timeout: 5000 }).catch(explain);
        await clickCell(0);
      }],
      ['calibration on, its views opened and calibration off leave four windows, each showing the channel the grid names', async () => {
        await press('calib-enable');
        await page.waitForFunction(() => document.getElementById('calib-enable').textContent.endsWith(': on'), null, { timeout: 5000 }).catch(explain);
        await press('calib-open');
        // The panel's CH1 and CH2, as the grid names them: the device's channels 0 and 1.
        await page.waitForSelector('.window-cell[data-node="0"][data-channel="0"]', { timeout: 10000 }).catch(explain);
        await page.waitForSelector('.window-cell[data-node="1"][data-channel="1"]', { timeout: 10000 }).catch(explain);
        const switches = await marks('SwicthMultiWndNum', 'true');
        await press('calib-enable');
        await afterMore('SwicthMultiWndNum', switches, 'true');
        // The page scrolls and places its video window again, as it does on every scroll.
        await page.evaluate(() => window.dispatchEvent(new Event('scroll')));
        const video = await area();
        const cells = await grid();
        if (cells.length !== 4) { throw new Error('the grid has ' + cells.length + ' windows'); }
        const named = cells.map((c, node) => ({ node, channel: c.channel === undefined ? -1 : Number(c.channel) })).filter((c) => c.channel >= 0);
        if (named.length < 2) { throw new Error('the grid names no two channels: ' + JSON.stringify(cells)); }
        const shares = (s) => named.map(({ node, channel }) => shareOf(s, video, 2, node, (p) => h.nearColour(p, CHANNEL_COLOURS[channel], 30)));
        const screen = await h.waitForScreen(service.port, (s) => shares(s).every((share) => share > 0.4), 10000);
        if (screen.error) { throw new Error(screen.error + ': shares of the named channels ' + JSON.stringify(named) + ' ' + shares(screen).map((v) => v.toFixed(2))); }
        // The display's grey (the main view's background) lies in no window: all four are laid out.
        const greyShares = [0, 1, 2, 3].map((node) => shareOf(screen, video, 2, node, (p) => h.nearColour(p, GREY, 8)));
        if (!greyShares.every((share) => share < 0.5)) { throw new Error('windows with no layout: grey shares ' + greyShares.map((v) => v.toFixed(2))); }
      }],
      ['one window shown: a click on a window it does not show is refused and the shown one stays', async () => {
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '1'; s.dispatchEvent(new Event('change')); });
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 1, null, { timeout: 5000 }).catch(explain);
        const refused = await marks('SelectVideoWindow', 'false');
        // The grid has one window now; the page's call for another one, as an older grid would send.
        await page.evaluate(() => liveView.choose(2));
        await afterMore('SelectVideoWindow', refused, 'false');
        await page.evaluate(() => window.dispatchEvent(new Event('scroll')));
        const video = await area();
        const channel = Number((await grid())[0].channel);
        const screen = await h.waitForScreen(service.port, (s) => shareOf(s, video, 1, 0, (p) => h.nearColour(p, CHANNEL_COLOURS[channel], 30)) > 0.4, 10000);
        if (screen.error) { throw new Error(screen.error + ': window 1 does not show CH' + (channel + 1)); }
        if ((await page.evaluate(() => liveView.selected)) !== 0) { throw new Error('the page selected a window the display does not show'); }
      }],
      ['window counts the display does not have are refused with its range', async () => {
        for (const num of [1000000, -3, 25]) {
          await page.evaluate((n) => call('SwicthMultiWndNum', { num: n }), num);
          const said = await page.$$eval('#log .error', (lines) => lines[lines.length - 1].textContent);
          if (said !== 'SwicthMultiWndNum failed: false (the display shows 1 to 16 of its windows, not ' + num + ')') {
            throw new Error('the page says ' + JSON.stringify(said));
          }
        }
      }],
      ['CH1 opened in window 5 closes window 1, and the grid says it moved there', async () => {
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '9'; s.dispatchEvent(new Event('change')); });
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 9, null, { timeout: 5000 }).catch(explain);
        await clickCell(0);
        await playChannel(0, 0);
        await clickCell(4);
        await playChannel(0, 4);
        await page.waitForFunction(() => document.querySelector('.window-cell[data-node="0"] span').textContent ===
                                   'Window 1: closed: CH1 moved to window 5', null, { timeout: 5000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the grid says ' + JSON.stringify(await grid()));
        });
        const first = (await grid())[0];
        if (first.state !== '0' || first.channel !== undefined) { throw new Error('window 1 is ' + JSON.stringify(first)); }
      }],
      ['the snapshot and record buttons beside the video write files whose names the page shows', async () => {
        await clickCell(4);
        await page.waitForFunction(() => liveView.selected === 4, null, { timeout: 5000 }).catch(explain);
        // Under the video and, for the PTZ pad, in its tab beside it: within the first screen, so that
        // no scroll takes the video away to reach them.
        await page.click('#tab-ptz');
        const beside = await page.evaluate(() => {
          const video = document.getElementById('video').getBoundingClientRect();
          return ['videoSnapshot', 'videoRecord', 'videoSplit', 'videoRules', 'ptz'].map((id) => {
            const r = document.getElementById(id).getBoundingClientRect();
            const clear = r.top >= video.bottom || r.left >= video.right;
            return { id, ok: r.width > 0 && clear && r.bottom <= innerHeight && r.right <= innerWidth, top: r.top, bottom: r.bottom, videoBottom: video.bottom };
          });
        });
        if (!beside.every(({ ok }) => ok)) { throw new Error('the video controls beside the video: ' + JSON.stringify(beside)); }
        await press('videoSnapshot');
        await page.waitForFunction(() => document.getElementById('videoSnapshotFile').dataset.file, null, { timeout: 5000 }).catch(explain);
        const picture = await page.$eval('#videoSnapshotFile', (e) => e.dataset.file);
        // The line names the file with its folder.
        if (picture !== (await page.$eval('#videoSnapshotFile', (e) => e.textContent))) { throw new Error('the page shows another name than ' + picture); }
        if (!picture.startsWith(path.join(folder, 'LiveSnapshot') + '/') || !fs.existsSync(picture) || fs.statSync(picture).size === 0) {
          throw new Error('the page shows the snapshot ' + JSON.stringify(picture));
        }
        await press('videoRecord');
        await page.waitForFunction(() => document.getElementById('videoRecord').textContent === 'Record: on', null, { timeout: 5000 }).catch(explain);
        await h.sleep(1500);
        await press('videoRecord');
        await page.waitForFunction(() => document.getElementById('videoRecordFile').dataset.file, null, { timeout: 5000 }).catch(explain);
        const record = await page.$eval('#videoRecordFile', (e) => e.dataset.file);
        if (!record.startsWith(path.join(folder, 'LiveRecord') + '/') || !fs.existsSync(record) || fs.statSync(record).size === 0) {
          throw new Error('the page shows the record ' + JSON.stringify(record) + ': ' + (await page.$eval('#videoRecordFile', (e) => e.textContent)));
        }
      }],
      ['the heat-map panel with its defaults makes the shipped camera\'s heat map over the selected window', async () => {
        await clickCell(4);
        await page.waitForFunction(() => liveView.selected === 4, null, { timeout: 5000 }).catch(explain);
        const created = await marks('CreateHeatMap');
        await press('heat-create');
        await afterMore('CreateHeatMap', created);
        // The status line comes after the reply's mark (a failure asks for the component's error text first).
        await page.waitForFunction(() => document.getElementById('heat-create').closest('p').nextElementSibling.textContent.startsWith('CreateHeatMap'),
                                   null, { timeout: 5000 }).catch(explain);
        const status = await page.evaluate(() => { const line = document.getElementById('heat-create').closest('p').nextElementSibling; return { kind: line.dataset.kind, text: line.textContent }; });
        // The line names the device, the channel asked and the window, and the channel the window shows.
        if (status.kind !== 'reply' ||
            !status.text.startsWith('CreateHeatMap -> "20230501100000~20230501110000.bmp" [on 192.168.1.108 CH3 in window 5 (the window shows CH1)')) {
          throw new Error('the status line shows ' + JSON.stringify(status));
        }
      }],
      ['a span without statistics is a failure with the panel\'s reasons', async () => {
        await page.fill('#heat-begin', '2023-05-02 10:00:00');
        await page.fill('#heat-end', '2023-05-02 11:00:00');
        await page.evaluate(() => window.scrollTo(0, 0));
        const failed = await marks('CreateHeatMap');
        await press('heat-create');
        await afterMore('CreateHeatMap', failed);
        // The status line comes after the reply's mark (a failure asks for the component's error text first).
        await page.waitForFunction(() => document.getElementById('heat-create').closest('p').nextElementSibling.textContent.startsWith('CreateHeatMap'),
                                   null, { timeout: 5000 }).catch(explain);
        const status = await page.evaluate(() => { const line = document.getElementById('heat-create').closest('p').nextElementSibling; return { kind: line.dataset.kind, text: line.textContent }; });
        if (status.kind !== 'failed' || !status.text.startsWith('CreateHeatMap failed: "" (no heat map: the device has no statistics for CH3 from 2023-05-02 10:00:00')) {
          throw new Error('the status line shows ' + JSON.stringify(status));
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
