// Every panel of the example page acts on the selected window, in headless Chromium with the four
// shipped devices in four windows (the fisheye camera, the traffic camera's CH2, the camera and the
// radar): the events, heat-map, playback, PTZ, radar and calibration rows each act on the window
// selected (their window and channel fields follow it), their answer names that window, its device
// and channel, and the screen picture shows what they did in that window's cell only. A call refused
// on a window that shows nothing says so; a relayout keeps the selected window; the login table
// says a device logged out.
'use strict';
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow, pageControls, ownFolderRun } = require('./lib/page');
const { cellBox, videoArea, waitForLabels } = require('./lib/window-labels');
const { PAPER } = require('./lib/radar');

const CAMERA = DEVICE.ip;
const FISHEYE = '192.168.1.111';
const RADAR = '192.168.1.112';
const TRAFFIC = '192.168.1.113';
// The heat ramp's hottest colour, and the PTZ locate band's red.
const isRed = ([r, g, b]) => r > 150 && g < 80 && b < 80;
const isPaper = (p) => h.nearColour(p, PAPER, 30);
// What each window shows once set up: the traffic camera's CH2 (a large picture), the camera's CH2
// and the radar's CH1 (small ones); the fisheye circle is only lit.
const SET_UP = { 1: { channel: 1, large: true }, 2: { channel: 1, large: false }, 3: { channel: 0, large: false } };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Domeview.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const { folder, run } = ownFolderRun('selected-window-browser-');
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const { log, explain, press, fill, grid, logIn, rowOf, playIn } = pageControls(page);
    const lineOf = (id) => page.evaluate((name) => {
      const control = document.getElementById(name);
      const row = control.closest('p') || control.closest('fieldset');
      const line = row.tagName === 'P' ? row.nextElementSibling : row.lastElementChild;
      return { kind: line.dataset.kind || '', text: line.textContent };
    }, id);
    // The row's answer once it passes `test`.
    const lineWhen = async (id, test, what) => {
      let line = { kind: '', text: '' };
      for (const end = Date.now() + 20000 * h.SLOWDOWN; Date.now() < end; await h.sleep(100)) {
        line = await lineOf(id);
        if (test(line)) { return line; }
      }
      throw new Error(what + ': the row says ' + JSON.stringify(line) + '; ' + (await log()));
    };
    const field = (id) => page.$eval('#' + id, (e) => e.value);
    const area = () => videoArea(page);
    // Pixels passing `test` in window `node` of `video`, and in the other windows.
    const counts = (screen, video, node, test) => {
      const inside = h.countPixels(screen, cellBox(video, 2, node), test);
      const others = [0, 1, 2, 3].filter((n) => n !== node).map((n) => h.countPixels(screen, cellBox(video, 2, n), test));
      return { inside, others };
    };
    // Waits until window `node` has more than `many` pixels passing `test`, while every other
    // window has no more than it had `before` (and a little of the pictures' own noise).
    const onlyIn = async (node, test, many, before, what) => {
      const video = await area();
      let seen = null;
      const shown = (s) => {
        seen = counts(s, video, node, test);
        return seen.inside > many && seen.others.every((count, i) => count <= before.others[i] + 20);
      };
      const screen = await h.waitForScreen(service.port, shown, 10000);
      if (screen.error) { throw new Error(screen.error + ': ' + what + ' in window ' + (node + 1) + ' only: ' + JSON.stringify(seen) + ' against ' + JSON.stringify(before)); }
    };
    const baseline = async (node, test) => counts(await h.screenPicture(service.port), await area(), node, test);
    const cellIs = async (node, text) => {
      await page.waitForFunction(([n, t]) => (document.querySelectorAll('.window-cell span')[n] || {}).textContent === t, [node, text],
                                 { timeout: 10000 }).catch(async () => { throw new Error('the grid says ' + JSON.stringify(await grid())); });
    };
    let camera = 0;
    return [
      ['four devices log in, the camera last; a PTZ move on a window that shows nothing says so', async () => {
        await connectDevice(page, url, { ...DEVICE, ip: RADAR }, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel', { timeout: 20000 }).catch(explain);
        await logIn(FISHEYE);
        await logIn(TRAFFIC);
        camera = await logIn(CAMERA);
        await playIn(0, FISHEYE, 0);
        await playIn(1, TRAFFIC, 1);
        await playIn(2, CAMERA, 1);
        await selectWindow(page, 3);
        await page.evaluate(() => {
          const up = document.querySelector('#ptz button[data-method="MoveUpwards"]');
          up.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
          up.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
        });
        const line = await lineWhen('ptz-speed', (l) => l.kind === 'failed', 'MoveUpwards on an empty window');
        if (!line.text.startsWith('MoveUpwards failed') || !line.text.includes('window 4, the selected one, shows nothing')) {
          throw new Error('the PTZ line says ' + JSON.stringify(line));
        }
        await playIn(3, RADAR, 0);
        await waitForLabels(service.port, await area(), 2, SET_UP);
      }],
      ['4 -> 1 -> 4 windows keep window 3 selected, and the tabs say so', async () => {
        await selectWindow(page, 2);
        for (const count of [1, 4]) {
          await page.evaluate((n) => { const s = document.getElementById('layout'); s.value = String(n); s.dispatchEvent(new Event('change')); }, count);
          await page.waitForFunction((n) => document.querySelectorAll('.window-cell').length === n, count, { timeout: 5000 }).catch(explain);
        }
        const selected = await page.evaluate(() => [liveView.selected, document.querySelector('.window-cell.selected').dataset.node,
                                                     [...document.querySelectorAll('.on-window')].map((e) => e.textContent)]);
        const wanted = 'On the selected window, Window 3: ' + CAMERA + ' CH2 playing';
        if (selected[0] !== 2 || selected[1] !== '2' || selected[2].length < 8 || !selected[2].every((t) => t === wanted)) {
          throw new Error('after the relayout: ' + JSON.stringify(selected));
        }
        await waitForLabels(service.port, await area(), 2, SET_UP);
      }],
      ['the events row subscribes the channel window 3 shows, says so, and lists its events as CH2', async () => {
        await page.click('#tab-events');
        if ((await field('eventChannel')) !== '2') { throw new Error('the event channel field says ' + (await field('eventChannel'))); }
        await press('startEvents');
        const line = await lineWhen('startEvents', (l) => l.text.startsWith('StartRecvFacePic'), 'StartRecvFacePic');
        if (line.kind !== 'reply' || !line.text.startsWith('StartRecvFacePic -> true: CH2 of device ' + camera + ' (' + CAMERA + '), shown in window 3')) {
          throw new Error('the events line says ' + JSON.stringify(line));
        }
        await page.waitForFunction(() => [...document.querySelectorAll('.event-entry')].some((e) => / CH2\b/.test(e.textContent)), null,
                                   { timeout: 20000 }).catch(explain);
        const zeroBased = await page.$$eval('.event-entry', (all) => all.map((e) => e.textContent).filter((t) => /channel [0-9]/.test(t)));
        if (zeroBased.length) { throw new Error('events counted from 0: ' + JSON.stringify(zeroBased)); }
        await press('stopEvents');
        await waitForLabels(service.port, await area(), 2, SET_UP);
      }],
      ['the heat map of the camera\'s CH3 in window 3 names it and draws in window 3 only', async () => {
        await playIn(2, CAMERA, 2);
        // Window 1's fisheye wheel holds a red sector of its own: the baseline waits for its picture,
        // which a loaded machine shows late.
        const video = await area();
        const wheel = await h.waitForScreen(service.port, (s) => h.countPixels(s, cellBox(video, 2, 0), isRed) > 1000, 10000);
        if (wheel.error) { throw new Error(wheel.error + ': the fisheye wheel in window 1'); }
        const before = await baseline(2, isRed);
        await page.click('#tab-analytics');
        await press('heat-create');
        const line = await lineWhen('heat-create', (l) => / \[on /.test(l.text), 'CreateHeatMap');
        if (line.kind !== 'reply' || !line.text.includes('[on ' + CAMERA + ' CH3 in window 3 (the latest login)]')) { throw new Error('the heat-map line says ' + JSON.stringify(line)); }
        const cell = cellBox(await area(), 2, 2);
        await onlyIn(2, isRed, cell.width * cell.height * 0.05, before, 'the heat map');
        await press('heatOff');
        await waitForLabels(service.port, await area(), 2, { ...SET_UP, 2: { channel: 2, large: false } });
      }],
      ['a record played from the playback row goes into window 3, and the row says what it replaced', async () => {
        await page.click('#tab-playback');
        const fields = [await field('node'), await field('channel')];
        if (fields.join() !== '3,3') { throw new Error('the playback row names window and channel ' + fields); }
        await fill('channel', '1');
        await press('search');
        await page.waitForFunction(() => Number(document.getElementById('records').dataset.count) > 0, null, { timeout: 10000 }).catch(explain);
        const record = await page.evaluate(() => {
          const list = document.getElementById('records');
          list.selectedIndex = [...list.options].findIndex((o) => JSON.parse(o.value).StartTime.endsWith('20:00:00'));
          return JSON.parse(list.value);
        });
        await press('play');
        const line = await lineWhen('play', (l) => l.text.startsWith('PlaybackRemoteRecord'), 'PlaybackRemoteRecord');
        const wanted = ': ' + CAMERA + ' CH1 ' + record.StartTime + ' in window 3; it replaced ' + CAMERA + ' CH3 playing';
        if (line.kind !== 'reply' || !line.text.startsWith('PlaybackRemoteRecord -> ') || !line.text.endsWith(wanted)) {
          throw new Error('the playback line says ' + JSON.stringify(line));
        }
        await cellIs(2, 'Window 3: playing back ' + record.StartTime + ' to ' + record.EndTime.slice(11));
        await waitForLabels(service.port, await area(), 2, { ...SET_UP, 2: { channel: 0, large: false } });
        await press('stop');
        await cellIs(2, 'Window 3: closed');
        await waitForLabels(service.port, await area(), 2, { ...SET_UP, 2: { lit: false } });
      }],
      ['PTZ locate on window 2 names the traffic camera\'s CH2, and its band shows in window 2 only', async () => {
        await selectWindow(page, 1);
        await page.click('#tab-ptz');
        const before = await baseline(1, isRed);
        await press('ptz-locate');
        const line = await lineWhen('ptz-speed', (l) => l.text.startsWith('ActivePTZLocate'), 'ActivePTZLocate');
        if (line.kind !== 'reply' || line.text !== 'ActivePTZLocate -> true [Window 2: ' + TRAFFIC + ' CH2 playing]') {
          throw new Error('the PTZ line says ' + JSON.stringify(line));
        }
        const cell = cellBox(await area(), 2, 1);
        const at = (fx, fy) => ({ x: Math.round(cell.left + fx * cell.width), y: Math.round(cell.top + fy * cell.height) });
        const input = (type, point) => h.screenInput(service.port, { type, button: 'left', ...point });
        await input('down', at(0.2, 0.3));
        await input('move', at(0.4, 0.5));
        await input('move', at(0.8, 0.8));
        await onlyIn(1, isRed, 50, before, 'the PTZ locate band');
        await input('up', at(0.8, 0.8));
        await page.waitForFunction(() => /^PTZLocate /.test(document.getElementById('ptz-located').textContent), null, { timeout: 5000 }).catch(explain);
        await press('ptz-locate');
        await lineWhen('ptz-speed', (l) => l.text.startsWith('ActivePTZLocate -> true [Window 2'), 'ActivePTZLocate off');
      }],
      ['the radar map goes into window 4, the selected one, of the radar in it, and shows there only', async () => {
        await selectWindow(page, 3);
        await page.click('#tab-radar');
        if ((await field('radar-node')) !== '4') { throw new Error('the radar window field says ' + (await field('radar-node'))); }
        const before = await baseline(3, isPaper);
        await press('radar-map');
        const radar = await rowOf(RADAR);
        const line = await lineWhen('radar-map', (l) => l.kind !== '', 'ActiveRadarMapCalibration');
        if (line.kind !== 'reply' || line.text !== 'ActiveRadarMapCalibration -> true: the map of ' + RADAR + ' (device ' + radar + ') in window 4, which showed ' + RADAR + ' CH1') {
          throw new Error('the radar line says ' + JSON.stringify(line));
        }
        const cell = cellBox(await area(), 2, 3);
        await onlyIn(3, isPaper, cell.width * cell.height * 0.3, before, 'the radar map');
        await press('radar-map-quit');
        // The map ended the window's video: it is opened again.
        await cellIs(3, 'Window 4: closed: the radar map was hidden');
        await playIn(3, RADAR, 0);
      }],
      ['calibration asks before it replaces window 1\'s playback, then fills windows 1 and 2 and names them', async () => {
        // A record played in window 1: typed into the row, which selects it.
        await fill('node', '1');
        await press('play');
        await page.waitForSelector('.window-cell[data-node="0"][data-state="playback"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await playIn(2, CAMERA, 2);
        await page.click('#tab-calibration');
        let asked = '';
        page.once('dialog', (dialog) => { asked = dialog.message(); dialog.dismiss(); });
        await press('calib-open');
        const kept = await lineWhen('calib-open', (l) => l.kind !== '', 'OpenCalibrationVideo declined');
        if (!asked.startsWith('Window 1 is playing back ') || kept.kind !== 'failed' || !kept.text.startsWith('OpenCalibrationVideo not called: window 1 is playing back')) {
          throw new Error('asked ' + JSON.stringify(asked) + ', the calibration line says ' + JSON.stringify(kept));
        }
        if (!(await grid())[0].startsWith('Window 1: playing back ')) { throw new Error('the grid says ' + JSON.stringify(await grid())); }
        page.once('dialog', (dialog) => dialog.accept());
        await press('calib-open');
        const line = await lineWhen('calib-open', (l) => l.text.startsWith('OpenCalibrationVideo ->'), 'OpenCalibrationVideo');
        if (line.kind !== 'reply' || !line.text.includes('[window 1: ' + CAMERA + ' CH1, window 2: ' + CAMERA + ' CH2, the device of window 3 (the latest login)]')) {
          throw new Error('the calibration line says ' + JSON.stringify(line));
        }
        await cellIs(0, 'Window 1: ' + CAMERA + ' CH1 playing');
        await cellIs(1, 'Window 2: ' + CAMERA + ' CH2 playing');
        await waitForLabels(service.port, await area(), 2, { 0: { channel: 0, large: false }, 1: { channel: 1, large: false }, 2: { channel: 2, large: false },
                                                            3: { channel: 0, large: false } });
        const said = await grid();
        if (said[2] !== 'Window 3: ' + CAMERA + ' CH3 playing' || said[3] !== 'Window 4: ' + RADAR + ' CH1 playing') { throw new Error('the grid says ' + JSON.stringify(said)); }
      }],
      ['the login table says the radar logged out', async () => {
        const radar = await rowOf(RADAR);
        await page.evaluate((id) => document.querySelector('.device[data-device="' + id + '"] .logout').click(), radar);
        await page.waitForFunction((id) => !document.querySelector('.device[data-device="' + id + '"]'), radar, { timeout: 10000 }).catch(explain);
        const rows = await page.$$eval('#logins tr.login-row', (all) => all.map((r) => [...r.cells].map((c) => c.textContent)));
        const row = rows.find((cells) => cells[0].startsWith(RADAR + ':'));
        if (!row || row[4] !== 'device ' + radar + ' logged out') { throw new Error('the login table shows ' + JSON.stringify(rows)); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
