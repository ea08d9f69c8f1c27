// The example page laid out for one screen, as a new user meets it at 1280 x 1000 with the shipped
// devices: the video area takes at least half the width and every tab's controls lie inside the first
// screen height; the video area's top-left stays where it is through four logins, a 16-window grid
// and a long failure line; the one-channel fisheye lists one channel; the window a channel was opened
// in stays selected, every tab acting on it names it, and "Dewarp on" changes that window only; a
// repeated login leaves the grid naming what each window shows; and with three devices logged in and
// the camera made the page's device, the event row subscribes the camera and its events arrive.
'use strict';
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow, ownFolderRun } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const FISHEYE = '192.168.1.111';
const RADAR = '192.168.1.112';
const TRAFFIC = '192.168.1.113';

// Sample colours of a window of a 2 x 2 grid over `area` (screen pixels), inside it.
function samplesOf(screen, area, node) {
  const width = area.width / 2;
  const height = area.height / 2;
  const left = area.left + (node % 2) * width;
  const top = area.top + Math.floor(node / 2) * height;
  const samples = [];
  for (let fy = 0.2; fy < 0.95; fy += 0.1) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) { samples.push(screen.pixel(Math.round(left + fx * width), Math.round(top + fy * height))); }
  }
  return samples;
}
// The share of samples whose colour differs by more than 60 in a channel.
const changed = (a, b) => a.filter((p, i) => Math.max(...p.map((v, c) => Math.abs(v - b[i][c]))) > 60).length / a.length;
// The share of samples that are not near black.
const lit = (a) => a.filter((p) => Math.max(...p) > 40).length / a.length;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  // The folder of the event pictures, one the settings let a page use.
  const { folder, run } = ownFolderRun('layout-browser-');
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-600);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const place = () => page.evaluate(() => {
      const r = document.getElementById('video').getBoundingClientRect();
      return { left: r.left + window.scrollX, top: r.top + window.scrollY, width: r.width, height: r.height,
               pageWidth: document.documentElement.scrollWidth };
    });
    const area = async () => {
      const r = await place();
      return { left: Math.round(r.left), top: Math.round(r.top) + PAGE_TOP, width: Math.round(r.width), height: Math.round(r.height) };
    };
    const grid = () => page.$$eval('.window-cell span', (cells) => cells.map((c) => c.textContent));
    const devices = () => page.$$eval('.device', (rows) => rows.length);
    // Logs the device at `ip` in through "Set up and log in" and gives its row's device id.
    const logIn = async (ip) => {
      const before = await devices();
      await page.fill('#ip', ip);
      await press('connectDevice');
      await page.waitForFunction((n) => document.querySelectorAll('.device').length > n, before, { timeout: 20000 }).catch(explain);
      return page.$$eval('.device', (rows) => Number(rows[rows.length - 1].dataset.device));
    };
    const channelsOf = (id) => page.$$eval('.device[data-device="' + id + '"] .channel', (buttons) => buttons.map((b) => b.textContent));
    const playIn = async (node, device, channel) => {
      await selectWindow(page, node);
      await page.evaluate(([d, c]) => document.querySelector('.device[data-device="' + d + '"] .channel[data-channel="' + c + '"]').click(),
                          [device, channel]);
      await page.waitForSelector('.window-cell[data-node="' + node + '"][data-state="1"]', { timeout: 10000 }).catch(explain);
    };
    let first = null;
    let camera = 0;
    let fisheye = 0;
    let traffic = 0;
    return [
      ['at 1280 x 1000 the video area takes half the width and every tab\'s controls lie in the first screen', async () => {
        await connectDevice(page, url, DEVICE, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        camera = Number(await page.getAttribute('.device', 'data-device'));
        first = await place();
        if (first.width < 640) { throw new Error('the video area is ' + first.width + ' pixels wide'); }
        const tabs = await page.$$eval('#tabs .tab', (all) => all.map((t) => t.dataset.tab));
        if (tabs.length < 10) { throw new Error('the tabs are ' + tabs); }
        for (const tab of tabs) {
          await page.click('#tab-' + tab);
          const outside = await page.evaluate(() => [...document.querySelectorAll('.tab-panel:not([hidden]) :is(button, input, select, textarea)')]
            .filter((c) => { const r = c.getBoundingClientRect(); return r.width > 0 && (r.bottom > innerHeight || r.right > innerWidth); })
            .map((c) => c.id || c.textContent));
          if (outside.length) { throw new Error('tab ' + tab + ' has controls beyond the first screen: ' + outside.join(', ')); }
        }
        await page.click('#tab-live');
      }],
      ['four logins, a 16-window grid and a long failure line leave the video area where it is', async () => {
        fisheye = await logIn(FISHEYE);
        await logIn(RADAR);
        traffic = await logIn(TRAFFIC);
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '16'; s.dispatchEvent(new Event('change')); });
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 16, null, { timeout: 5000 }).catch(explain);
        await page.click('#tab-files');
        await page.fill('#method', 'NoSuchMethodWithAVeryLongNameThatGoesOnAndOn'.repeat(4));
        await press('call');
        await page.waitForSelector('.failure-mark[data-method^="NoSuchMethod"]', { state: 'attached', timeout: 10000 }).catch(explain);
        const after = await place();
        if (JSON.stringify(after) !== JSON.stringify(first)) { throw new Error('the video area went from ' + JSON.stringify(first) + ' to ' + JSON.stringify(after)); }
        if (after.pageWidth > 1280) { throw new Error('the page widened to ' + after.pageWidth); }
        await page.evaluate(() => { const s = document.getElementById('layout'); s.value = '4'; s.dispatchEvent(new Event('change')); });
        await page.waitForFunction(() => document.querySelectorAll('.window-cell').length === 4, null, { timeout: 5000 }).catch(explain);
      }],
      ['the one-channel fisheye lists one channel, the four-channel camera four', async () => {
        const listed = [await channelsOf(fisheye), await channelsOf(camera)];
        if (JSON.stringify(listed) !== JSON.stringify([['CH1'], ['CH1', 'CH2', 'CH3', 'CH4']])) { throw new Error('the rows list ' + JSON.stringify(listed)); }
      }],
      ['the window a channel opened in stays selected, the tabs name it, and "Dewarp on" changes that window only', async () => {
        await playIn(0, camera, 0);
        await playIn(1, camera, 1);
        await playIn(2, fisheye, 0);
        const selected = await page.$eval('.window-cell.selected', (c) => c.dataset.node);
        if (selected !== '2') { throw new Error('window ' + (Number(selected) + 1) + ' is selected after opening window 3'); }
        await page.click('#tab-fisheye');
        const named = await page.textContent('#panel-fisheye .on-window');
        if (!named.includes('Window 3: ' + FISHEYE + ' CH1 playing')) { throw new Error('the fisheye tab names ' + JSON.stringify(named)); }
        const video = await area();
        // The three windows' pictures first, before anything is compared: a window just opened may
        // still be black on a busy machine, and takes its source's aspect once its size is heard.
        // They count as settled when no window changed in a third of its samples for a second.
        let previous = null;
        let since = Date.now();
        const before = await h.waitForScreen(service.port, (s) => {
          const now = [0, 1, 2].map((node) => samplesOf(s, video, node));
          if (!previous || now.some((samples, node) => changed(samples, previous[node]) > 0.3)) { since = Date.now(); }
          previous = now;
          return now.every((samples) => lit(samples) > 0.3) && Date.now() - since > 1000;
        }, 15000);
        if (before.error) { throw new Error(before.error + ': windows 1 to 3 are lit in ' + [0, 1, 2].map((node) => lit(samplesOf(before, video, node)))); }
        const samples = [0, 1, 2].map((node) => samplesOf(before, video, node));
        await press('fe-on');
        await page.waitForSelector('.reply-mark[data-method="ControlFe"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        // One panorama instead of the circle.
        await page.selectOption('#fe-mode', 'BkOnePano');
        await press('fe-show');
        await page.waitForSelector('.reply-mark[data-method="SetFeShowMode"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        // Window 3 changes, and windows 1 and 2 show what they showed: the camera's windows show
        // moving test pictures, so a few samples may change, not a third. (While the display
        // switches the dewarping on, another window may be black for a composed screen or two.)
        let shares = [];
        const after = await h.waitForScreen(service.port, (s) => {
          shares = [0, 1, 2].map((node) => changed(samplesOf(s, video, node), samples[node]));
          return shares[2] > 0.3 && shares[0] <= 0.3 && shares[1] <= 0.3;
        }, 10000);
        if (after.error) { throw new Error(after.error + ': windows 1 to 3 changed in ' + shares.map((v) => v.toFixed(2)) + ' of their samples'); }
        await press('fe-off');
      }],
      ['a picture wall in window 4 is named in the grid', async () => {
        await page.fill('#wallNode', '4');
        await press('wallOn');
        await page.waitForSelector('.reply-mark[data-method="EnableRenderViewLayout"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        const said = await grid();
        if (said[3] !== 'Window 4: picture wall') { throw new Error('the grid says ' + JSON.stringify(said)); }
      }],
      ['a repeated login of the camera leaves the grid naming what each window shows', async () => {
        await page.click('#tab-live');
        await page.fill('#ip', DEVICE.ip);
        await press('login');
        await page.waitForFunction(() => document.querySelectorAll('#logins tr.login-row').length >= 5, null, { timeout: 20000 }).catch(explain);
        // The repeated login ends the camera's own sessions: its windows close; the fisheye plays on.
        await page.waitForFunction(() => document.querySelector('.window-cell[data-node="0"]').dataset.state === '0', null, { timeout: 10000 }).catch(explain);
        await h.sleep(1000);
        const said = await grid();
        if (said[2] !== 'Window 3: ' + FISHEYE + ' CH1 playing' || said[3] !== 'Window 4: picture wall') { throw new Error('the grid says ' + JSON.stringify(said)); }
        const video = await area();
        const screen = await h.waitForScreen(service.port, (s) => lit(samplesOf(s, video, 2)) > 0.3, 5000);
        if (screen.error) { throw new Error(screen.error + ': window 3 shows no video'); }
      }],
      ['with three devices logged in and the camera picked, the event row subscribes the camera and its events arrive', async () => {
        // The traffic camera's login is the latest one; the camera is picked in the device list.
        await page.fill('#ip', TRAFFIC);
        await page.evaluate(() => { document.getElementById('pageDevice').dataset.device = ''; });
        await press('connectDevice');
        await page.waitForFunction((id) => document.getElementById('pageDevice').dataset.device === String(id), traffic, { timeout: 20000 }).catch(explain);
        await page.evaluate((id) => document.querySelector('.device[data-device="' + id + '"] .device-name').click(), camera);
        await page.waitForFunction((id) => document.getElementById('pageDevice').dataset.device === String(id), camera, { timeout: 5000 }).catch(explain);
        await page.click('#tab-events');
        await press('startEvents');
        await page.waitForFunction(() => /^StartRecvFacePic -> true: CH1 of device [0-9]+ \(192\.168\.1\.108\)/.test(
          document.getElementById('startEvents').closest('p').nextElementSibling.textContent), null, { timeout: 20000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the row says ' + (await page.evaluate(() =>
            document.getElementById('startEvents').closest('p').nextElementSibling.textContent)));
        });
        await page.waitForFunction(() => document.querySelectorAll('.event-entry[data-kind="face"]').length > 0, null, { timeout: 20000 }).catch(explain);
        await press('stopEvents');
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
