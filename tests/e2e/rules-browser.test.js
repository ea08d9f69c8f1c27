// Rule shapes through the example page in headless Chromium: live video in the selected window, a
// container and a rectangle from the rule panel, drawn with the browser's mouse on the video area,
// its event and configuration in the panel and its yellow outline on the screen picture; then a
// polygon by clicks and a right click, a delete and the container's release; a detection region
// and its sub-rectangle added to a composite and drawn; an up/down line that shades the picture
// above it; a lane set built from the panel with a stop line drawn across two lanes; then a keep
// region drawn the same way,
// shown in green for its keep time.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');
const { DEVICE } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, videoAreaInView, pageHeardEvent } = require('./lib/page');
const { stablePictureRect, toGrid, assertGridNear, outlineShare } = require('./lib/rules');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);

  await runPageChecks(out, chromium, {}, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
    // Buttons pressed through the page itself: a scroll to them would move the video area.
    const press = (id) => page.evaluate((button) => document.getElementById(button).click(), id);
    const set = (id, value) => page.evaluate(([field, text]) => { document.getElementById(field).value = text; }, [id, value]);
    const replied = (method, result) => page.waitForSelector('.reply-mark[data-method="' + method + '"]' +
      (result === undefined ? '' : '[data-result=\'' + JSON.stringify(result) + '\']'), { state: 'attached', timeout: 5000 }).catch(explain);
    let box = null;
    let rect = null;
    // A point of the video area, in the page's (viewport) coordinates and on the screen.
    const at = (x, y) => ({ page: [box.left + x, box.top + y], screen: [box.left + x, box.top + y + PAGE_TOP] });
    return [
      ['the page logs the device in and plays channel 1 in its one window', async () => {
        await connectDevice(page, url, DEVICE, { fields: { windowCount: '1' } });
        await page.waitForSelector('.device .channel[data-channel="0"]', { timeout: 20000 }).catch(explain);
        await page.click('.device .channel[data-channel="0"]');
        await page.waitForSelector('.window-cell[data-node="0"][data-state="1"]', { timeout: 10000 }).catch(explain);
        box = await videoAreaInView(page, explain);
        // The window takes the source's aspect once the source's size is reported.
        await pageHeardEvent(page, 'ResolutionChange', explain);
        rect = await stablePictureRect(service.port, { left: box.left, top: box.top + PAGE_TOP, width: box.width, height: box.height }, 150);
      }],
      ['the panel makes a container for the selected window and a rectangle to draw', async () => {
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        const types = await page.$$eval('#ruleType option', (options) => options.map((o) => o.textContent));
        for (const type of ['LineShape', 'Horizontal', 'Vertical', 'DetectLine', 'CaptureLine', 'TarnLineShape',
                            'ArrowLineShape', 'PointShape', 'Spot', 'ReSpot', 'Progress']) {
          assert.ok(types.includes(type), 'the panel offers ' + type + ': ' + JSON.stringify(types));
        }
        await set('ruleType', 'Rectangle');
        await set('ruleName', 'DetectRegion');
        await press('ruleCreate');
        await replied('CreateMainVideoAnalyseShape', '1');
      }],
      ['the mouse on the video area draws it: the panel lists its event and the screen shows its outline', async () => {
        const x0 = rect.left - box.left + Math.round(rect.width * 0.45);
        const y0 = rect.top - PAGE_TOP - box.top + Math.round(rect.height * 0.25);
        const x1 = x0 + Math.round(rect.width * 0.35);
        const y1 = y0 + Math.round(rect.height * 0.45);
        const from = at(x0, y0);
        const to = at(x1, y1);
        await page.mouse.move(...from.page);
        await page.mouse.down();
        await page.mouse.move(...to.page, { steps: 8 });
        await page.mouse.up();
        const entry = '.rule-event[data-shape-id="1"][data-cur-state="3"]';
        await page.waitForSelector(entry, { state: 'attached', timeout: 10000 }).catch(explain);
        const data = JSON.parse(await page.getAttribute(entry, 'data-data'));
        assertGridNear(data, [toGrid(rect, ...from.screen), toGrid(rect, ...to.screen)], rect, 'the drawn corners');
        if (await page.getAttribute(entry, 'data-pre-state') !== '2') { throw new Error('preState ' + (await page.getAttribute(entry, 'data-pre-state'))); }
        const screen = await h.waitForScreen(service.port, (s) => outlineShare(s, [from.screen[0], from.screen[1] + 1], [to.screen[0], from.screen[1] + 1]) > 0.8);
        if (screen.error) { throw new Error(screen.error + ': the yellow outline over the picture'); }
        await press('ruleConfig');
        await page.waitForFunction(() => (document.getElementById('ruleConfigText').dataset.config || '').includes('DetectRegion'), null, { timeout: 5000 }).catch(explain);
        const config = JSON.parse(await page.getAttribute('#ruleConfigText', 'data-config'));
        if (JSON.stringify(config.DetectRegion) !== JSON.stringify(data)) { throw new Error('configuration ' + JSON.stringify(config) + ' for the event\'s ' + JSON.stringify(data)); }
      }],
      ['a polygon of clicks and a right click', async () => {
        await set('ruleType', 'Polygon');
        await set('ruleName', 'Area');
        await press('ruleCreate');
        await replied('CreateMainVideoAnalyseShape', '2');
        const left = rect.left - box.left;
        const top = rect.top - PAGE_TOP - box.top;
        const corners = [[0.08, 0.15], [0.35, 0.15], [0.35, 0.8], [0.08, 0.8]]
          .map(([fx, fy]) => at(left + Math.round(rect.width * fx), top + Math.round(rect.height * fy)));
        for (const corner of corners) {
          await page.mouse.click(...corner.page);
        }
        await page.mouse.click(...corners[2].page, { button: 'right' });
        const entry = '.rule-event[data-shape-id="2"][data-cur-state="3"]';
        await page.waitForSelector(entry, { state: 'attached', timeout: 10000 }).catch(explain);
        const data = JSON.parse(await page.getAttribute(entry, 'data-data'));
        assertGridNear(data, corners.map((c) => toGrid(rect, ...c.screen)), rect, 'the polygon\'s corners');
        const screen = await h.waitForScreen(service.port, (s) => outlineShare(s, corners[0].screen, corners[1].screen) > 0.8);
        if (screen.error) { throw new Error(screen.error + ': the polygon\'s first edge'); }
        if (process.env.PP_E2E_SCREENSHOT) { await page.screenshot({ path: process.env.PP_E2E_SCREENSHOT, fullPage: true }); }
      }],
      ['delete and release', async () => {
        await press('ruleDelete');
        await replied('DeleteVideoAnalyseShape', true);
        if ((await page.$$('#ruleShapes option')).length !== 1) { throw new Error('the deleted shape is still listed'); }
        await press('ruleRelease');
        await replied('ReleaseVideoAnalyseContainer', true);
      }],
      ['a detection region and a sub-rectangle added to a composite and drawn with the mouse, each with its event', async () => {
        await press('ruleContainer');
        await replied('CreateVideoAnalyseContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        await set('ruleType', 'RectAddSubRectShape');
        await set('ruleName', 'Crowd');
        await set('ruleData', '');
        await press('ruleCreate');
        await replied('CreateMainVideoAnalyseShape', '3');
        const left = rect.left - box.left;
        const top = rect.top - PAGE_TOP - box.top;
        const point = (fx, fy) => at(left + Math.round(rect.width * fx), top + Math.round(rect.height * fy));
        const drawPart = async (name, id, from, to) => {
          await set('ruleName', name);
          await press('ruleAddSub');
          await replied('AddSubVideoAnalyseShape', id);
          await page.mouse.move(...from.page);
          await page.mouse.down();
          await page.mouse.move(...to.page, { steps: 8 });
          await page.mouse.up();
          const entry = '.rule-event[data-shape-id="' + id + '"][data-cur-state="3"]';
          await page.waitForSelector(entry, { state: 'attached', timeout: 10000 }).catch(explain);
          const data = JSON.parse(await page.getAttribute(entry, 'data-data'));
          assertGridNear(data, [toGrid(rect, ...from.screen), toGrid(rect, ...to.screen)], rect, 'the corners of ' + name);
        };
        // The composite selected in the list is the main shape of both parts.
        await drawPart('DetectRegion', '4', point(0.1, 0.1), point(0.7, 0.7));
        await page.evaluate(() => { document.getElementById('ruleShapes').value = '3'; });
        await drawPart('SubRect', '5', point(0.2, 0.2), point(0.4, 0.4));
        const listed = await page.$$eval('#ruleShapes option', (options) => options.map((o) => o.textContent));
        assert.deepStrictEqual(listed, ['3 RectAddSubRectShape Crowd', '4 DetectRegion of 3', '5 SubRect of 3']);
        await press('ruleRelease');
        await replied('ReleaseVideoAnalyseContainer', true);
      }],
      ['an up/down line set from the panel: a line of two clicks shades the band above it', async () => {
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        await set('ruleType', 'UpDownLine');
        await set('ruleName', 'Levels');
        await set('ruleData', '');
        await set('ruleParam', '');
        await press('ruleCreate');
        await replied('CreateMainVideoAnalyseShape', '6');
        await set('ruleName', 'LineShape');
        await set('ruleParam', '{"UpDownStyle":"Up","ShapeColor":[{"ColorName":"SelColor","R":255,"G":0,"B":255}]}');
        await press('ruleAddSub');
        await replied('AddSubVideoAnalyseShape', '7');
        await set('ruleParam', '');
        const left = rect.left - box.left;
        const top = rect.top - PAGE_TOP - box.top;
        const point = (fx, fy) => at(left + Math.round(rect.width * fx), top + Math.round(rect.height * fy));
        for (const end of [point(0.15, 0.6), point(0.85, 0.65)]) {
          await page.mouse.click(...end.page);
        }
        await page.waitForSelector('.rule-event[data-shape-id="7"][data-cur-state="3"]', { state: 'attached', timeout: 10000 }).catch(explain);
        // Magenta across the picture above the line's first point, none below it.
        const magentaShare = (screen, fy) => {
          let near = 0;
          for (let i = 0; i < 20; ++i) {
            const [red, green, blue] = screen.pixel(Math.round(rect.left + 10 + (rect.width - 20) * i / 19), Math.round(rect.top + rect.height * fy));
            if (red > 180 && blue > 180 && green < 80) { ++near; }
          }
          return near / 20;
        };
        const screen = await h.waitForScreen(service.port, (s) => magentaShare(s, 0.4) > 0.7 && magentaShare(s, 0.8) < 0.1);
        if (screen.error) { throw new Error(screen.error + ': the band above the line (' + magentaShare(screen, 0.4).toFixed(2) + ' of a row magenta)'); }
        await press('ruleRelease');
        await replied('ReleaseVideoAnalyseContainer', true);
      }],
      ['a parking row from the panel: its polygon and a park line as parts, its two spaces read back', async () => {
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        // The panel lists each new shape or part and selects it: its id is the list's value.
        const listedAs = async (text) => {
          await page.waitForFunction((wanted) => [...document.querySelectorAll('#ruleShapes option')].some((o) => o.textContent.endsWith(wanted)),
                                     text, { timeout: 5000 }).catch(explain);
          return page.$eval('#ruleShapes', (list) => list.value);
        };
        await set('ruleType', 'ParkingDetection');
        await set('ruleName', 'Parking');
        await set('ruleData', '{"ParkingDetection":[[400,7800],[400,400],[7800,400],[7800,7800]]}');
        await set('ruleParam', '');
        await press('ruleCreate');
        const row = await listedAs(' ParkingDetection Parking');
        // Parts by the name, data and param of the shape row, added to the row selected in the list.
        const part = async (name, data, param) => {
          await set('ruleShapes', row);
          await set('ruleName', name);
          await set('ruleData', data);
          await set('ruleParam', param);
          await press('ruleAddSub');
          return Number(await listedAs(' ' + name + ' of ' + row));
        };
        const polygon = await part('ParkPolygon', '{"Polygon":[[1000,6000],[1000,2000],[7000,2000],[7000,6000]]}', 'A1');
        const line = await part('ParkLine', '{"LineShape":[[4000,1500],[4000,6500]]}', 'B2');
        await set('ruleShapes', row);
        await press('ruleConfig');
        await page.waitForFunction(() => (document.getElementById('ruleConfigText').dataset.config || '').includes('B2'), null, { timeout: 5000 }).catch(explain);
        const spaces = JSON.parse(await page.getAttribute('#ruleConfigText', 'data-config'));
        assert.deepStrictEqual(spaces.map((space) => [space.name, space.ID]), [['A1', polygon], ['B2', line]]);
        await press('ruleRelease');
        await replied('ReleaseVideoAnalyseContainer', true);
      }],
      ['a lane set from the panel: boundaries from data, a stop line of two clicks cut per lane, the lane without one answered', async () => {
        await press('ruleContainer');
        await page.waitForFunction(() => /^[0-9]+$/.test(document.getElementById('ruleContainerId').dataset.containerId || ''), null, { timeout: 5000 }).catch(explain);
        await set('ruleType', 'XLaneShape');
        await set('ruleEvent', 'TrafficLane');
        await set('ruleName', 'Lanes');
        await set('ruleData', '');
        await set('ruleParam', '');
        // The shape IDs the page got, from the panel's reply marks.
        const replies = (method) => page.$$eval('.reply-mark[data-method="' + method + '"]', (marks) => marks.map((m) => JSON.parse(m.dataset.result)));
        const nextReply = async (method, before) => {
          await page.waitForFunction(([name, count]) => document.querySelectorAll('.reply-mark[data-method="' + name + '"]').length > count,
                                     [method, before], { timeout: 10000 }).catch(explain);
          return (await replies(method))[before];
        };
        let before = (await replies('CreateMainVideoAnalyseShape')).length;
        await press('ruleCreate');
        const laneSet = await nextReply('CreateMainVideoAnalyseShape', before);
        assert.match(laneSet, /^[0-9]+$/, 'the lane set ' + JSON.stringify(laneSet));
        const addPart = async (name, data, param) => {
          await page.evaluate((id) => { document.getElementById('ruleShapes').value = id; }, laneSet);
          await set('ruleName', name);
          await set('ruleData', data);
          await set('ruleParam', param);
          const count = (await replies('AddSubVideoAnalyseShape')).length;
          await press('ruleAddSub');
          const id = await nextReply('AddSubVideoAnalyseShape', count);
          assert.match(id, /^[0-9]+$/, name + ' answered ' + JSON.stringify(id));
          return id;
        };
        const g = (f) => Math.round(f * 8191);
        const leftIDs = [];
        for (const [left, right] of [[0.2, 0.35], [0.5, 0.7]]) {
          leftIDs.push(await addPart('LeftLane', JSON.stringify({ LeftLane: [[g(left), g(0.3)], [g(left), g(0.8)]] }), ''));
          await addPart('RightLane', JSON.stringify({ RightLane: [[g(right), g(0.3)], [g(right), g(0.8)]] }), '');
        }
        const stop = await addPart('StopLine', '', JSON.stringify({ leftLaneShapeID: leftIDs[0] }));
        await set('ruleParam', '');
        before = (await replies('AddSubVideoAnalyseShape')).length;
        const left = rect.left - box.left;
        const top = rect.top - PAGE_TOP - box.top;
        const point = (fx, fy) => at(left + Math.round(rect.width * fx), top + Math.round(rect.height * fy));
        for (const end of [point(0.1, 0.5), point(0.8, 0.6)]) {
          await page.mouse.click(...end.page);
        }
        await page.waitForSelector('.rule-event[data-shape-id="' + stop + '"][data-cur-state="3"]', { state: 'attached', timeout: 10000 }).catch(explain);
        await page.waitForSelector('.rule-event[data-shape-id="0"][data-cur-state="0"]', { state: 'attached', timeout: 10000 }).catch(explain);
        // The panel answered the second lane's segment with a stop line of its own.
        const answered = await nextReply('AddSubVideoAnalyseShape', before);
        assert.match(answered, /^[0-9]+$/, 'the answered segment ' + JSON.stringify(answered));
        const listed = await page.$$eval('#ruleShapes option', (options) => options.map((o) => o.textContent));
        assert.deepStrictEqual(listed.slice(-2), [stop + ' StopLine of ' + laneSet, answered + ' StopLine of ' + laneSet]);
        await page.evaluate((id) => { document.getElementById('ruleShapes').value = id; }, answered);
        await press('ruleConfig');
        await page.waitForFunction(() => (document.getElementById('ruleConfigText').dataset.config || '').includes('StopLine'), null, { timeout: 5000 }).catch(explain);
        const segment = JSON.parse(await page.getAttribute('.rule-event[data-shape-id="0"]', 'data-data'));
        const config = JSON.parse(await page.getAttribute('#ruleConfigText', 'data-config'));
        assertGridNear(config.StopLine, segment, rect, 'the second lane\'s stop line');
        await press('ruleRelease');
        await replied('ReleaseVideoAnalyseContainer', true);
      }],
      ['a keep region drawn on the window is listed in grid units and shown in green for the keep time', async () => {
        await set('keepTime', '1500');
        await press('keepTimeSet');
        await replied('SetKeepRegionTime', true);
        await press('keepOn');
        await replied('ActiveKeepRegion', true);
        const from = at(rect.left - box.left + Math.round(rect.width * 0.45), rect.top - PAGE_TOP - box.top + Math.round(rect.height * 0.25));
        const to = at(rect.left - box.left + Math.round(rect.width * 0.8), rect.top - PAGE_TOP - box.top + Math.round(rect.height * 0.7));
        await page.mouse.move(...from.page);
        await page.mouse.down();
        await page.mouse.move(...to.page, { steps: 8 });
        await page.mouse.up();
        await page.waitForFunction(() => Boolean(document.getElementById('keepInfo').dataset.region), null, { timeout: 10000 }).catch(explain);
        const region = JSON.parse(await page.getAttribute('#keepInfo', 'data-region'));
        assertGridNear(region, [toGrid(rect, ...from.screen), toGrid(rect, ...to.screen)], rect, 'the kept corners');
        // Green well above red and blue: the thin edge over the blue picture comes out of the screen
        // picture's compression as a darker, bluish green.
        const green = ([r, g, b]) => g > r + 80 && g > b + 80;
        const topEdge = (s) => outlineShare(s, from.screen, [to.screen[0], from.screen[1]], green);
        const shown = await h.waitForScreen(service.port, (s) => topEdge(s) > 0.8);
        if (shown.error) { throw new Error(shown.error + ': the green keep region over the picture'); }
        const cleared = await h.waitForScreen(service.port, (s) => topEdge(s) < 0.2, 10000);
        if (cleared.error) { throw new Error(cleared.error + ': the keep region is still shown'); }
        await press('keepOff');
        await replied('ActiveKeepRegion', true);
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
