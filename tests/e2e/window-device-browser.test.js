// The example page's panels act on the device of the selected window, in headless Chromium with the
// shipped devices: with four devices logged in, another one last, the heat map of the camera in
// the selected window is drawn there (the page logs the camera in again, as the method uses the
// latest login, and plays the window again first, and says so); a rule drawn over a window goes
// when the window's video changes; and "Log out" of a device removes its row and what is drawn
// over its windows, and the next panel call acts on a device still logged in.
'use strict';
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow, pageControls, ownFolderRun } = require('./lib/page');
const { cellBox, videoArea, pictureIn, waitForLabels } = require('./lib/window-labels');

const CAMERA = DEVICE.ip;
const FISHEYE = '192.168.1.111';
const RADAR = '192.168.1.112';
const TRAFFIC = '192.168.1.113';
// The heat ramp's hottest colour; no channel's frame shows it.
const isHeatRed = ([r, g, b]) => r > 150 && g < 80 && b < 80;
// A rule's outline.
const isYellow = (p) => h.nearColour(p, [255, 255, 0], 40);
// A lane label's see-through blue box and leader: far bluer than the channels' pictures.
const isLaneLabel = ([r, g, b]) => b > 140 && b > g + 90 && b > r + 60;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const { folder, run } = ownFolderRun('window-device-browser-');
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const { log, explain, press, fill, grid, logIn, rowOf, playIn } = pageControls(page);
    const lineOf = (id) => page.evaluate((name) => {
      const line = document.getElementById(name).closest('p').nextElementSibling;
      return { kind: line.dataset.kind || '', text: line.textContent };
    }, id);
    // The pixels of window `node` (of a 2 x 2 grid) that pass `test`, once `enough(count)` holds.
    const pixelsIn = async (node, test, enough, what) => {
      const cell = cellBox(await videoArea(page), 2, node);
      let count = 0;
      const screen = await h.waitForScreen(service.port, (s) => enough(count = h.countPixels(s, cell, test)), 10000);
      if (screen.error) { throw new Error(screen.error + ': ' + what + ' in window ' + (node + 1) + ': ' + count + ' pixels'); }
      return screen;
    };
    return [
      ['four devices log in, the traffic camera last; the camera plays in window 3, which is selected', async () => {
        await connectDevice(page, url, { ...DEVICE, ip: RADAR }, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel', { timeout: 20000 }).catch(explain);
        await logIn(FISHEYE);
        await logIn(CAMERA);
        await logIn(TRAFFIC);
        await playIn(0, TRAFFIC, 0);
        await playIn(2, CAMERA, 0);
        const latest = await page.evaluate(() => latestLogin);
        if (latest !== (await rowOf(TRAFFIC))) { throw new Error('the latest login is device ' + latest); }
      }],
      ['an error reply is told by what the page knows of the method', async () => {
        const told = async (method, params) => {
          await fill('method', method);
          await fill('params', JSON.stringify(params));
          await press('call');
          await page.waitForFunction((m) => document.getElementById('call').closest('p').nextElementSibling.textContent.startsWith(m + ' failed'), method,
                                     { timeout: 5000 }).catch(explain);
          return page.evaluate(() => document.getElementById('call').closest('p').nextElementSibling.textContent);
        };
        const cases = [['SaveHeatMap', { filePath: path.join(folder, 'map.bmp') }, 'SaveHeatMap is not offered yet: it is offered once a heat map is drawn'],
                       ['SwicthMultiWndNum', { number: 4 }, 'wrong parameter names or types for SwicthMultiWndNum'],
                       ['NoSuchMethodAtAll', {}, 'no such method "NoSuchMethodAtAll"']];
        for (const [method, params, wanted] of cases) {
          const line = await told(method, params);
          if (!line.includes('ExceptionCode 1: ' + wanted)) { throw new Error(method + ' is told as ' + JSON.stringify(line)); }
        }
      }],
      ['the heat map of the camera draws over window 3, which plays again, and the line says the camera was logged in again', async () => {
        await press('heat-create');
        await page.waitForFunction(() => / \[on /.test(document.getElementById('heat-create').closest('p').nextElementSibling.textContent), null, { timeout: 20000 })
          .catch(async () => { throw new Error('the heat-map line says ' + JSON.stringify(await lineOf('heat-create')) + '; ' + (await log())); });
        const line = await lineOf('heat-create');
        if (line.kind !== 'reply' || !line.text.startsWith('CreateHeatMap -> "') || !line.text.includes('[on ' + CAMERA + ' CH3 in window 3 (the window shows CH1)') ||
            !line.text.includes(CAMERA + ') logged in again')) {
          throw new Error('the heat-map line says ' + JSON.stringify(line));
        }
        const cell = cellBox(await videoArea(page), 2, 2);
        const screen = await pixelsIn(2, isHeatRed, (count) => count > cell.width * cell.height * 0.05, 'heat red');
        const picture = pictureIn(screen, cell);
        // The whole window, its borders too.
        const whole = { left: cell.left - 3, top: cell.top - 3, width: cell.width + 6, height: cell.height + 6 };
        const outside = h.countPixels(screen, await videoArea(page), isHeatRed) - h.countPixels(screen, whole, isHeatRed);
        if (outside > 0) { throw new Error(outside + ' heat-red pixels outside window 3 (picture at ' + JSON.stringify(picture) + ')'); }
        const said = (await grid())[2];
        if (said !== 'Window 3: ' + CAMERA + ' CH1 playing') { throw new Error('the grid says ' + JSON.stringify(said)); }
        await press('heatOff');
        await pixelsIn(2, isHeatRed, (count) => count === 0, 'heat red after EnableHeatMap off');
        await waitForLabels(service.port, await videoArea(page), 2, { 2: { channel: 0, large: false } });
      }],
      ['a rule drawn over window 2, the window closed and reopened with another camera: no outline there, no shape in the Rules tab', async () => {
        await playIn(1, CAMERA, 1);
        await page.click('#tab-rules');
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        await fill('ruleType', 'Rectangle');
        await fill('ruleName', 'DetectRegion');
        await fill('ruleData', '{"Rectangle": [[1500, 1500], [6500, 6500]]}');
        await press('ruleCreate');
        await page.waitForFunction(() => document.querySelectorAll('#ruleShapes option').length === 1, null, { timeout: 5000 }).catch(explain);
        await pixelsIn(1, isYellow, (count) => count > 100, 'the rule\'s outline');
        await page.evaluate(() => document.querySelector('.window-cell[data-node="1"] .close-window').click());
        await page.waitForSelector('.window-cell[data-node="1"][data-state="0"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await playIn(1, TRAFFIC, 1);
        await waitForLabels(service.port, await videoArea(page), 2, { 1: { channel: 1, large: true } });
        await pixelsIn(1, isYellow, (count) => count < 10, 'the rule\'s outline after the video changed');
        const tab = await page.evaluate(() => ({ shapes: document.querySelectorAll('#ruleShapes option').length,
                                                 container: document.getElementById('ruleContainerId').dataset.containerId,
                                                 text: document.getElementById('ruleContainerId').textContent }));
        if (tab.shapes !== 0 || tab.container !== '') { throw new Error('the Rules tab shows ' + JSON.stringify(tab)); }
      }],
      ['"Log out" of the traffic camera: its row goes, no lane label stays over its windows, and the next call acts on a device still logged in', async () => {
        await page.click('#tab-rules');
        await page.check('#ivsEnable');
        await page.waitForSelector('.reply-mark[data-method="SetIVSEnable"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(explain);
        await pixelsIn(0, isLaneLabel, (count) => count > 300, 'lane labels');
        await selectWindow(page, 0);
        const traffic = await rowOf(TRAFFIC);
        await page.evaluate((id) => document.querySelector('.device[data-device="' + id + '"] .logout').click(), traffic);
        await page.waitForFunction((id) => !document.querySelector('.device[data-device="' + id + '"]'), traffic, { timeout: 10000 }).catch(explain);
        if ((await page.$$('.device .channel')).length !== 6) { throw new Error('the channel buttons left: ' + (await page.$$('.device .channel')).length); }
        const said = await grid();
        if (!said[0].startsWith('Window 1: closed: ' + TRAFFIC + ' logged out') || !said[1].startsWith('Window 2: closed: ' + TRAFFIC + ' logged out')) {
          throw new Error('the grid says ' + JSON.stringify(said));
        }
        const area = await videoArea(page);
        let count = 0;
        const screen = await h.waitForScreen(service.port, (s) => (count = h.countPixels(s, area, isLaneLabel)) === 0, 10000);
        if (screen.error) { throw new Error(screen.error + ': lane label pixels ' + count); }
        // The page's device is one still logged in, and the next panel call acts on it.
        const pageDevice = Number(await page.getAttribute('#pageDevice', 'data-device'));
        const left = await page.$$eval('.device', (rows) => rows.map((r) => Number(r.dataset.device)));
        if (!left.includes(pageDevice)) { throw new Error('the page\'s device is ' + pageDevice + ', the rows ' + JSON.stringify(left)); }
        await press('search');
        await page.waitForFunction(() => / records of /.test(document.getElementById('search').closest('p').nextElementSibling.textContent), null, { timeout: 10000 })
          .catch(async () => { throw new Error('the search line says ' + JSON.stringify(await lineOf('search'))); });
        const line = await lineOf('search');
        if (!line.text.endsWith(' on device ' + pageDevice)) { throw new Error('the search line says ' + JSON.stringify(line)); }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
