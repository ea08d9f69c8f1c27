// What the example page lays over a window that is not the first, in headless Chromium with the
// shipped devices file: the heat-map panel's map with its defaults lies inside the selected
// window's picture on the screen picture, and a rule drawn there gets its label drawn whole
// inside the window, with no text key drawn anywhere (read from the window library's call log,
// since a screen picture cannot read text); and when that window's video is closed through the
// page, the page turns the heat map off there, so its red leaves the window, and says so.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView } = require('./lib/page');
const { stablePictureRect } = require('./lib/rules');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen
const NODE = 3;  // the lower right window of the page's 2 x 2 grid: away from the display's corner on both axes
const LABEL = 'DetectRegion';

// The heat ramp's hottest colour; no channel's frame shows it.
const isHeatRed = ([r, g, b]) => r > 150 && g < 80 && b < 80;

// The bounding box and count of the pixels of `box` that pass `test`.
function pixelsOf(screen, box, test) {
  let count = 0;
  const found = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
  for (let y = box.top; y < box.top + box.height; ++y) {
    for (let x = box.left; x < box.left + box.width; ++x) {
      if (!test(screen.pixel(x, y))) { continue; }
      ++count;
      found.left = Math.min(found.left, x);
      found.top = Math.min(found.top, y);
      found.right = Math.max(found.right, x + 1);
      found.bottom = Math.max(found.bottom, y + 1);
    }
  }
  return { count, ...found };
}

// The texts the window library drew: "Text.Drawn" lines of its call log, each with the text's box
// and the clip of the surface it was drawn on.
function drawnTexts(logText) {
  const number = '(-?[0-9.e+-]+)';
  const line = new RegExp('^Text\\.Drawn\\("(.*)", ' + number + ' ' + number + ', ' + number + ' ' + number +
                          ', clip ' + number + ' ' + number + ' ' + number + ' ' + number + '\\)$');
  return logText.split('\n').map((l) => line.exec(l)).filter((m) => m !== null).map((m) => {
    const v = m.slice(2).map(Number);
    return { text: m[1], box: { left: v[0], top: v[1], right: v[2], bottom: v[3] }, clip: { left: v[4], top: v[5], right: v[6], bottom: v[7] } };
  });
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so',
                                'Sdkshelf/devices.json']);
  const chromium = requireChromium(['jpeg-js']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'window-pictures-browser-'));
  const callLog = path.join(folder, 'panekit-calls.log');
  const run = { service: { settings: { pageFileFolders: [folder] }, env: { PANEKIT_CALL_LOG: callLog } }, cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => (await page.textContent('#log')).slice(-600);
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Pressed through the page itself: a scroll to the control would move the video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"]', { state: 'attached', timeout: 10000 }).catch(explain);
    const logText = () => (fs.existsSync(callLog) ? fs.readFileSync(callLog, 'utf8') : '');
    let view = null;  // the video area in the page's viewport
    let area = null;  // the video area on the screen
    let picture = null;  // window NODE's picture on the screen
    const cellOf = (node) => ({ left: area.left + (node % 2) * Math.floor(area.width / 2), top: area.top + Math.floor(node / 2) * Math.floor(area.height / 2),
                                width: Math.floor(area.width / 2), height: Math.floor(area.height / 2) });
    // The screen once the shipped statistics' heat red covers most of the picture's upper left
    // quarter, where they are hot.
    const heatRedShown = async () => {
      const quarter = { left: picture.left, top: picture.top, width: Math.floor(picture.width / 2), height: Math.floor(picture.height / 2) };
      let red = null;
      const screen = await h.waitForScreen(service.port, (s) => {
        red = pixelsOf(s, quarter, isHeatRed);
        return red.count > quarter.width * quarter.height * 0.5;
      }, 10000);
      if (screen.error) {
        throw new Error(screen.error + ': heat red in the picture\'s upper left quarter ' + JSON.stringify(red) + ', over the whole area ' +
                        JSON.stringify(pixelsOf(screen, area, isHeatRed)) + ', the picture at ' + JSON.stringify(picture));
      }
      return screen;
    };
    const heatMapState = () => page.$eval('#heatMapState', (line) => line.textContent);
    return [
      ['the page logs in to the shipped camera with four windows and plays CH1 in window ' + (NODE + 1), async () => {
        await connectDevice(page, url, DEVICE, { fields: { storageFolder: folder } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        if ((await page.$$('.window-cell')).length !== 4) { throw new Error('the grid has no four windows'); }
        const select = async () => {
          await page.evaluate((n) => document.querySelector('.window-cell[data-node="' + n + '"]').click(), NODE);
          await page.waitForFunction((n) => liveView.selected === n, NODE, { timeout: 5000 }).catch(explain);
        };
        await select();
        await page.evaluate(() => document.querySelector('.device .channel[data-channel="0"]').click());
        await page.waitForSelector('.window-cell[data-node="' + NODE + '"][data-state="1"]', { timeout: 10000 }).catch(explain);
        // The page moves the selection on to a free window after an opening: back to this one.
        await select();
        view = await videoAreaInView(page, explain);
        area = { left: view.left, top: view.top + PAGE_TOP, width: view.width, height: view.height };
        picture = await stablePictureRect(service.port, cellOf(NODE), 100);
      }],
      ['the heat-map panel with its defaults shows the ramp\'s red inside the selected window\'s picture, and nowhere else', async () => {
        const before = pixelsOf(await h.screenPicture(service.port), area, isHeatRed);
        if (before.count !== 0) { throw new Error('the video area shows the heat red before the map: ' + JSON.stringify(before)); }
        await press('heat-create');
        await replied('CreateHeatMap');
        const made = await page.$eval('.reply-mark[data-method="CreateHeatMap"]', (mark) => mark.dataset.result);
        if (!/^"[0-9]+~[0-9]+\.bmp"$/.test(made)) { throw new Error('CreateHeatMap answered ' + made + '; ' + (await log())); }
        // The shipped statistics are hot in the grid's upper left quarter: the map's red lies in
        // the picture's upper left quarter.
        const screen = await heatRedShown();
        const all = pixelsOf(screen, area, isHeatRed);
        const slack = 3;  // a JPEG picture's edge
        const inside = all.left >= picture.left - slack && all.top >= picture.top - slack &&
                       all.right <= picture.left + Math.ceil(picture.width / 2) + slack && all.bottom <= picture.top + Math.ceil(picture.height / 2) + slack;
        if (!inside) { throw new Error('heat red at ' + JSON.stringify(all) + ' outside the upper left quarter of the picture at ' + JSON.stringify(picture)); }
        await press('heatOff');
        const gone = await h.waitForScreen(service.port, (s) => pixelsOf(s, area, isHeatRed).count === 0, 10000);
        if (gone.error) { throw new Error(gone.error + ': the map stays after EnableHeatMap off'); }
      }],
      ['a rectangle drawn near the window\'s right edge gets its label drawn whole inside the window, and no text key is drawn', async () => {
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        await set('ruleType', 'Rectangle');
        await set('ruleName', LABEL);
        await set('ruleData', '');
        await press('ruleCreate');
        await replied('CreateMainVideoAnalyseShape');
        const drawnFrom = logText().length;
        // From the right part of the picture towards its right edge: the label, hung from the
        // first corner, has little room to its right.
        const at = (fx, fy) => [picture.left + Math.round(picture.width * fx), picture.top - PAGE_TOP + Math.round(picture.height * fy)];
        await page.mouse.move(...at(0.7, 0.3));
        await page.mouse.down();
        await page.mouse.move(...at(0.95, 0.7), { steps: 8 });
        await page.mouse.up();
        await page.waitForSelector('.rule-event[data-cur-state="3"]', { state: 'attached', timeout: 10000 }).catch(explain);
        // Labels drawn in several paints after the drawing ended.
        let labels = [];
        const deadline = Date.now() + 5000;
        while (Date.now() < deadline) {
          labels = drawnTexts(logText().slice(drawnFrom)).filter((t) => t.text.startsWith(LABEL.slice(0, 6)));
          if (labels.length >= 3) { break; }
          await h.sleep(100);
        }
        if (labels.length === 0) { throw new Error('no label was drawn; the texts drawn: ' + JSON.stringify(drawnTexts(logText()).slice(-5))); }
        for (const { text, box, clip } of labels) {
          const where = JSON.stringify({ text, box, clip }) + ', the picture on the screen ' + JSON.stringify(picture);
          if (text !== LABEL) { throw new Error('the label is drawn as ' + where); }
          // The surface is the window's own: its size is the window's picture.
          if (Math.abs(clip.right - clip.left - picture.width) > 4 || Math.abs(clip.bottom - clip.top - picture.height) > 4) {
            throw new Error('the label is drawn on another surface than the window\'s: ' + where);
          }
          if (box.left < clip.left || box.top < clip.top || box.right > clip.right || box.bottom > clip.bottom) {
            throw new Error('the label is cut by its window: ' + where);
          }
        }
        // The drawing tips went through the same text drawing, translated.
        const texts = drawnTexts(logText());
        if (!texts.some((t) => t.text === 'Drawing done')) { throw new Error('no translated tip was drawn: ' + JSON.stringify(texts.slice(-5))); }
        const keys = logText().split('\n').filter((l) => /(\(|, )"com\./.test(l));
        if (keys.length > 0) { throw new Error('text keys went to the window library: ' + keys.slice(0, 3).join(' | ')); }
      }],
      ['closing the window\'s video through the page turns the heat map off there: its red is gone from the window, and the page says so', async () => {
        await page.evaluate(() => document.getElementById('tab-analytics').click());
        await press('heat-create');
        await page.waitForFunction(() => document.getElementById('heat-create').closest('p').nextElementSibling.textContent.startsWith('CreateHeatMap -> "'),
                                   null, { timeout: 10000 }).catch(explain);
        await heatRedShown();
        const on = await heatMapState();
        if (on !== 'heat map on over window ' + (NODE + 1)) { throw new Error('beside the heat-map buttons: ' + JSON.stringify(on)); }
        await page.evaluate(() => document.getElementById('tab-live').click());
        await page.evaluate((n) => document.querySelector('.window-cell[data-node="' + n + '"] .close-window').click(), NODE);
        await page.waitForSelector('.window-cell[data-node="' + NODE + '"][data-state="0"]', { state: 'attached', timeout: 10000 }).catch(explain);
        let red = null;
        const gone = await h.waitForScreen(service.port, (s) => {
          red = pixelsOf(s, picture, isHeatRed);
          return red.count === 0;
        }, 10000);
        if (gone.error) { throw new Error(gone.error + ': heat red stays in the closed window ' + JSON.stringify(red) + '; beside the buttons: ' + JSON.stringify(await heatMapState())); }
        await page.waitForFunction((n) => document.getElementById('heatMapState').textContent === 'heat map off: window ' + n + ' no longer shows its video',
                                   NODE + 1, { timeout: 10000 })
          .catch(async () => { throw new Error('beside the heat-map buttons: ' + JSON.stringify(await heatMapState())); });
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
