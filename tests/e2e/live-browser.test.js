// Live video through the example page in headless Chromium: the page's set-up sequence and login,
// four channels in four windows from the device list, their pictures on the simulated screen under
// the page's video area, and the windows' close buttons.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, waitForChannelPictures } = require('./lib/live');
const { requireChromium, runPageChecks, connectDevice, selectWindow } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const chromium = requireChromium(['jpeg-js']);

  // The caption's copy goes into a folder the launcher's settings let a page use.
  const osdFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'osd-page-'));
  const run = {
    service: { settings: { pageFileFolders: [osdFolder] } },
    cleanUp: () => fs.rmSync(osdFolder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    const log = async () => page.textContent('#log');
    const cellState = (node, state) => '.window-cell[data-node="' + node + '"][data-state="' + state + '"]';
    // The overlay row's buttons, pressed through the page itself: a scroll to the row would move the
    // video area.
    const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
    const waitForMark = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]', { state: 'attached', timeout: 5000 })
      .catch(async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); });
    return [
      ['the page\'s set-up sequence logs the device in and lists its channels', async () => {
        await connectDevice(page, url, DEVICE);
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
        });
        if ((await page.$$('.window-cell')).length !== 4) { throw new Error('the grid has no four windows: ' + (await log())); }
      }],
      ['a click on each channel plays it in the window selected before it', async () => {
        for (let channel = 0; channel < 4; ++channel) {
          await selectWindow(page, channel);
          await page.click('.device .channel[data-channel="' + channel + '"]');
          await page.waitForSelector(cellState(channel, 1), { timeout: 10000 }).catch(async (error) => {
            throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
          });
        }
      }],
      ['the video area shows the four pictures from the screen', async () => {
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        const area = { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
        const seen = await waitForChannelPictures(service.port, area);
        if (seen.error) { throw new Error(seen.error + '; shares of the channel colours: ' + seen.shares); }
        const frames = Number(await page.getAttribute('#video', 'data-screen-frames'));
        await page.waitForFunction((before) => Number(document.getElementById('video').dataset.screenFrames) > before + 1, frames, { timeout: 5000 });
      }],
      ['the split control cuts the selected window into a full view and three sub-views', async () => {
        // The last channel opened left window 3 selected: window 0 is picked for the split.
        const selections = (await page.$$('.reply-mark[data-method="SelectVideoWindow"]')).length;
        await selectWindow(page, 0);
        await page.waitForFunction((n) => document.querySelectorAll('.reply-mark[data-method="SelectVideoWindow"]').length > n, selections, { timeout: 5000 });
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        // Window 0 (the selected one) is the top-left quarter; its current sub-view gets a thick purple frame.
        const purpleIn = (screen) => {
          let count = 0;
          for (let y = 0; y < box.height / 2; y += 2) {
            for (let x = 0; x < box.width / 2; x += 2) {
              if (h.nearColour(screen.pixel(Math.round(box.left + x), Math.round(box.top + PAGE_TOP + y)), [198, 0, 255], 60)) { ++count; }
            }
          }
          return count;
        };
        const splitTo = async (mode) => {
          // Pressed through the page itself: a scroll to the button would move the video area.
          await page.evaluate((name) => { document.getElementById('splitMode').value = name; document.getElementById('split').click(); }, mode);
          await page.waitForSelector('.reply-mark[data-method="SetShowMultiScreenMode"][data-result="true"]', { state: 'attached', timeout: 5000 }).catch(async (error) => {
            throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300));
          });
          await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="SetShowMultiScreenMode"]').forEach((e) => e.remove()));
        };
        await splitTo('OnePlusThree');
        const split = await h.waitForScreen(service.port, (s) => purpleIn(s) > 40, 10000);
        if (split.error) { throw new Error(split.error + ': purple points ' + purpleIn(split)); }
        await splitTo('Original');
        const whole = await h.waitForScreen(service.port, (s) => purpleIn(s) === 0, 10000);
        if (whole.error) { throw new Error(whole.error + ': purple points ' + purpleIn(whole)); }
      }],
      ['the analysis switches turn the overlay on and the rules off, and analysis off again', async () => {
        for (const [box, method, checked] of [['ivsEnable', 'SetIVSEnable', true], ['ruleEnable', 'SetRuleEnable', false],
                                              ['ivsEnable', 'SetIVSEnable', false]]) {
          // Switched through the page itself: a scroll to the box would move the video area.
          await page.evaluate(([id, on]) => {
            const input = document.getElementById(id);
            input.checked = on;
            input.dispatchEvent(new Event('change'));
          }, [box, checked]);
          await page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]', { state: 'attached', timeout: 5000 })
            .catch(async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); });
          await page.evaluate((name) => document.querySelectorAll('.reply-mark[data-method="' + name + '"]').forEach((e) => e.remove()), method);
        }
      }],
      ['the on-screen text switch, and a caption written onto a copy of a picture in a page folder', async () => {
        const target = path.join(osdFolder, 'captioned.png');
        const answered = async (method, act) => {
          await page.evaluate(act[0], act[1]);
          await page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]', { state: 'attached', timeout: 5000 })
            .catch(async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()).slice(-300)); });
          await page.evaluate((name) => document.querySelectorAll('.reply-mark[data-method="' + name + '"]').forEach((e) => e.remove()), method);
        };
        // Switched and pressed through the page itself: a scroll to the control would move the video area.
        const toggle = [(on) => { const input = document.getElementById('osdEnable'); input.checked = on; input.dispatchEvent(new Event('change')); }];
        const press = (id) => [(button) => document.getElementById(button).click(), id];
        try {
          await answered('SetOSDEnable', [toggle[0], true]);
          // The source is the page's own copy: the install folder is no page's to read.
          const source = path.join(osdFolder, 'badge.png');
          fs.copyFileSync(path.join(out, 'Res', 'badge.png'), source);
          await page.evaluate(([picture, file]) => {
            document.getElementById('osdSource').value = picture;
            document.getElementById('osdTarget').value = file;
          }, [source, target]);
          await answered('SetStoragePath', press('osdStorage'));
          await answered('PictureAddOSD', press('pictureAddOsd'));
          const png = fs.readFileSync(target);
          if (png.readUInt32BE(16) !== 1920 || png.readUInt32BE(20) !== 1080) {
            throw new Error('the copy is not a 1920 x 1080 picture: ' + png.subarray(0, 24).toString('hex'));
          }
          await answered('SetOSDEnable', [toggle[0], false]);
        } finally {
          fs.rmSync(target, { force: true });
        }
      }],
      ['the window tools: a motion grid over the selected window, then a super region dragged on it', async () => {
        const mark = (method) => '.reply-mark[data-method="' + method + '"][data-result="true"]';
        await page.click('.window-cell[data-node="0"]');
        await page.click('#gridOn');
        // The areas go into the grid that "SetGridNum" lays: the page sends it only once the window
        // is selected, so a press on the edit button before that answer would find no grid yet.
        await page.waitForSelector(mark('SetGridNum'), { state: 'attached', timeout: 5000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
        });
        await page.click('#gridEdit');
        await page.waitForSelector(mark('SwitchGridArea'), { state: 'attached', timeout: 5000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
        });
        // Window 0 is the top left quarter of the video area: its grid lines are grey on the screen.
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        const quarter = { left: Math.round(box.left) + 4, top: Math.round(box.top) + PAGE_TOP + 20, width: Math.round(box.width / 2) - 8, height: Math.round(box.height / 2) - 24 };
        const grey = (s) => {
          let count = 0;
          for (let y = quarter.top; y < quarter.top + quarter.height; ++y) {
            for (let x = quarter.left; x < quarter.left + quarter.width; ++x) { count += h.nearColour(s.pixel(x, y), [200, 200, 200], 30) ? 1 : 0; }
          }
          return count;
        };
        const screen = await h.waitForScreen(service.port, (s) => grey(s) > quarter.width * 4);
        if (screen.error) { throw new Error(screen.error + ': grid pixels ' + grey(screen)); }
        // A click on a cell paints it in the current area, and the page shows the configuration. The
        // video area lies low on the page: the mouse works on the part of window 0 in view, below
        // its 16-pixel title strip.
        const inView = Math.min(box.height / 2, (await page.evaluate(() => window.innerHeight)) - box.top);
        const y = (fraction) => Math.round(box.top + 18 + (inView - 22) * fraction);
        // A click on a grid line hits no cell: the click moves on a little until one takes it. Each
        // click gets time enough on a loaded machine, so that a slow one is not clicked over.
        const painted = () => /^grid: 1@255-.*[1-9]/.test(document.getElementById('windowTool').textContent);
        for (let step = 0; step < 4 && !(await page.evaluate(painted)); ++step) {
          await page.mouse.click(Math.round(box.left + box.width * 0.25) + 2 * step, y(0.5) + 2 * step);
          await page.waitForFunction(painted, null, { timeout: 4000 }).catch(() => {});
        }
        if (!(await page.evaluate(painted))) { throw new Error('the page shows "' + (await page.textContent('#windowTool')) + '"'); }
        await page.click('#gridOff');
        await page.click('#regionsOn');
        await page.waitForSelector(mark('SetRegionNum'), { state: 'attached', timeout: 5000 });
        // The window shows the picture in its own shape: the drag keeps to the picture's part.
        await page.mouse.move(Math.round(box.left + box.width * 0.17), y(0.2));
        await page.mouse.down();
        await page.mouse.move(Math.round(box.left + box.width * 0.25), y(0.5), { steps: 4 });
        await page.mouse.move(Math.round(box.left + box.width * 0.34), y(0.8), { steps: 4 });
        await page.mouse.up();
        await page.waitForFunction(() => /^region 0: \d+, \d+, \d+, \d+$/.test(document.getElementById('windowTool').textContent), null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#windowTool')) + '"'); });
        const [left, top, right, bottom] = (await page.textContent('#windowTool')).split(': ')[1].split(', ').map(Number);
        if (!(left < right && top < bottom)) { throw new Error('region reported as ' + [left, top, right, bottom]); }
        await page.click('#regionsOff');
        // A picture over window 0, then a press on it: the page shows it selected.
        await page.fill('#imagePlace', '2048,6000,3000');
        await page.click('#imageAdd');
        await page.waitForSelector('.reply-mark[data-method="AddOneImage"]:not([data-result="0"])', { state: 'attached', timeout: 5000 });
        // Window 0 shows the picture in its own shape: 142 x 116 pixels from (48, 17) of the window.
        const gridX = (grid) => Math.round(box.left + box.width * 0.1 + box.width * 0.295 * grid / 8191);
        const gridY = (grid) => Math.round(box.top + 17 + (box.height / 2 - 20) * grid / 8191);
        await page.mouse.click(gridX(3500), gridY(5250));
        await page.waitForFunction(() => / SelImage at /.test(document.getElementById('windowTool').textContent), null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#windowTool')) + '"'); });
        await page.click('#imageClear');
      }],
      ['the device tools: the temperature of a clicked point, and the serial port\'s echo', async () => {
        const mark = (method) => '.reply-mark[data-method="' + method + '"][data-result="true"]';
        await page.click('.window-cell[data-node="0"]');
        await page.click('#temperCheck');
        await page.waitForSelector(mark('EnableCheck'), { state: 'attached', timeout: 5000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
        });
        // A click on the part of window 0 in view, below its 16-pixel title strip.
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        const inView = Math.min(box.height / 2, (await page.evaluate(() => window.innerHeight)) - box.top);
        await page.mouse.click(Math.round(box.left + box.width * 0.25), Math.round(box.top + 18 + (inView - 22) * 0.5));
        await page.waitForFunction(() => /^-?\d+\.\d\u2103$/.test(document.getElementById('temperature').textContent), null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#temperature')) + '"'); });
        await page.click('#temperCheck');
        await page.click('#serialOpen');
        await page.fill('#serialText', 'gate 7');
        await page.click('#serialSend');
        await page.waitForFunction(() => document.getElementById('serialData').textContent === 'gate 7', null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#serialData')) + '"; ' + (await log()).slice(-300)); });
        await page.check('#serialHex');
        await page.fill('#serialText', '1A2');
        await page.click('#serialSend');
        await page.waitForFunction(() => document.getElementById('serialData').textContent === '\\x1a\\x02', null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#serialData')) + '"'); });
        await page.click('#serialClose');
        await page.waitForSelector(mark('DestroyTransComChannel'), { state: 'attached', timeout: 5000 });
      }],
      ['the PTZ pad beside the video moves the selected window\'s camera and sets and recalls a preset', async () => {
        const marks = (method) => page.$$eval('.reply-mark[data-method="' + method + '"][data-result="true"]', (m) => m.length);
        const waitForMarks = async (method, count) => {
          await page.waitForFunction(([m, c]) => document.querySelectorAll('.reply-mark[data-method="' + m + '"][data-result="true"]').length >= c,
                                     [method, count], { timeout: 5000 }).catch(async (error) => {
            throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
          });
        };
        await page.click('.window-cell[data-node="1"]');
        await waitForMarks('SelectVideoWindow', 1);
        const moves = await marks('MoveUpwards');
        await page.click('#ptz .ptz-hold[data-method="MoveUpwards"]');  // press starts, release stops
        await waitForMarks('MoveUpwards', moves + 2);
        await page.fill('#ptz-preset-index', '2');
        await page.fill('#ptz-preset-name', 'Gate');
        await page.click('#ptz-set');
        await waitForMarks('SetPreset', 1);
        await page.waitForFunction(() => document.getElementById('ptz-presets').textContent.includes('2: Gate'), null, { timeout: 5000 });
        await page.click('#ptz-go');
        await waitForMarks('GotoPreset', 1);
      }],
      ['the pad\'s digital zoom enlarges a band dragged over the selected window, and gives the whole picture back', async () => {
        const waitForMark = (method) => page.waitForSelector('.reply-mark[data-method="' + method + '"][data-result="true"]',
                                                             { state: 'attached', timeout: 5000 });
        await page.click('#ptz-zoom');
        await waitForMark('ActiveLocalEnlarge');
        // Window 1 is the upper right quarter of the video area, below its 16-pixel title strip; the
        // mouse works on the part of it in view, and in the middle, where the picture is shown in its
        // own shape.
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        const inView = Math.min(box.height / 2, (await page.evaluate(() => window.innerHeight)) - box.top);
        const x = (fraction) => Math.round(box.left + box.width / 2 + (box.width / 2) * fraction);
        const y = (fraction) => Math.round(box.top + 18 + (inView - 22) * fraction);
        await page.mouse.move(x(0.3), y(0.2));
        await page.mouse.down();
        await page.mouse.move(x(0.45), y(0.5), { steps: 4 });
        await page.mouse.move(x(0.65), y(0.8), { steps: 4 });
        await page.mouse.up();
        await page.waitForFunction(() => document.getElementById('ptz-located').textContent.startsWith('LocalEnlarge '), null, { timeout: 5000 })
          .catch(async () => { throw new Error('the pad shows "' + (await page.textContent('#ptz-located')) + '"; ' + (await log())); });
        await page.click('#ptz-whole');
        await waitForMark('ResetEnlargingArea');
        await page.click('#ptz-zoom');
        await page.waitForFunction(() => document.getElementById('ptz-zoom').textContent === 'Zoom: off', null, { timeout: 5000 });
      }],
      ['the overlay row drives the magnifier, labelling and picture-in-picture of the selected window', async () => {
        await page.click('.window-cell[data-node="0"]');
        // Every press must reach its component with the parameters it takes: a wrong name or type
        // gets an error reply or none, a window without a player false.
        for (const [button, method] of [['enlargeOn', 'SetEnlargeMode'], ['enlargeRegionSet', 'SetOperationRegion'],
                                        ['enlargeShapeOn', 'BeginEnlargeShape'], ['enlargeShapeOff', 'EndEnlargeShape'],
                                        ['labelToggle', 'SetMouseDrawEnable'], ['labelPen', 'SetMouseDrawPen'],
                                        ['labelToggle', 'SetMouseDrawEnable']]) {
          await press(button);
          await waitForMark(method);
          await page.evaluate((name) => document.querySelectorAll('.reply-mark[data-method="' + name + '"]').forEach((e) => e.remove()), method);
        }
        await page.evaluate(() => { const band = document.getElementById('enlargeSelect'); band.checked = false; band.dispatchEvent(new Event('change')); });
        await waitForMark('SetEnlargeMouseOpt');
        if ((await page.textContent('#labelToggle')) !== 'Labelling: off') { throw new Error('the labelling shows ' + (await page.textContent('#labelToggle'))); }
        // The texts of the earlier checks (the PTZ pad's zoom rectangle) leave the video area its size.
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        if (box.width < 470) { throw new Error('the video area is squeezed to ' + box.width + ' pixels'); }
        // The part of window 0 in view, below its 16-pixel title strip.
        const inView = Math.min(box.height / 2, (await page.evaluate(() => window.innerHeight)) - box.top);
        const x = (fraction) => Math.round(box.left + (box.width / 2) * fraction);
        const y = (fraction) => Math.round(box.top + 18 + (inView - 22) * fraction);
        // With the band off, a magnifier click on the window marks a point: the page shows it.
        await press('enlargeShapeOn');
        await waitForMark('BeginEnlargeShape');
        await page.mouse.click(x(0.5), y(0.5));
        await page.waitForFunction(() => document.getElementById('enlargePoint').dataset.point !== undefined, null, { timeout: 5000 })
          .catch(async () => { throw new Error('no "EnlargePoint": the page shows "' + (await page.textContent('#enlargePoint')) + '"; ' + (await log()).slice(-300)); });
        const point = JSON.parse(await page.getAttribute('#enlargePoint', 'data-point'));
        if (!(point.length === 2 && point.every((v) => v > 1000 && v < 7200))) { throw new Error('the clicked point is ' + point); }
        await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="EndEnlargeShape"]').forEach((e) => e.remove()));
        await press('enlargeShapeOff');
        await waitForMark('EndEnlargeShape');
        // With labelling on and a green pen, a drag over the window leaves a green stroke on the screen. The
        // window shows the picture in its own shape, with bars at its sides: the drag keeps to the picture.
        const band = { left: x(0.36), top: y(0.5) + PAGE_TOP - 6, width: x(0.64) - x(0.36), height: 13 };
        const green = (s) => {
          let count = 0;
          for (let py = band.top; py < band.top + band.height; ++py) {
            for (let px = band.left; px < band.left + band.width; ++px) { const p = s.pixel(px, py); count += p[1] > 180 && p[0] < 100 && p[2] < 100 ? 1 : 0; }
          }
          return count;
        };
        await page.evaluate(() => { document.getElementById('labelColour').value = '#00ff00'; document.getElementById('labelThickness').value = '3'; });
        for (const [button, method] of [['labelToggle', 'SetMouseDrawEnable'], ['labelPen', 'SetMouseDrawPen']]) {
          await page.evaluate((name) => document.querySelectorAll('.reply-mark[data-method="' + name + '"]').forEach((e) => e.remove()), method);
          await press(button);
          await waitForMark(method);
        }
        await page.mouse.move(x(0.3), y(0.5));
        await page.mouse.down();
        await page.mouse.move(x(0.5), y(0.5) + 1, { steps: 6 });
        await page.mouse.move(x(0.7), y(0.5), { steps: 6 });
        await page.mouse.up();
        const stroke = await h.waitForScreen(service.port, (s) => green(s) > band.width, 10000);
        if (stroke.error) { throw new Error(stroke.error + ': green pixels along the drag ' + green(stroke)); }
        await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="SetMouseDrawEnable"]').forEach((e) => e.remove()));
        await press('labelToggle');
        await waitForMark('SetMouseDrawEnable');
        const wiped = await h.waitForScreen(service.port, (s) => green(s) < 20, 10000);
        if (wiped.error) { throw new Error(wiped.error + ': green pixels left ' + green(wiped)); }
        if ((await page.textContent('#labelToggle')) !== 'Labelling: off') { throw new Error('the labelling shows ' + (await page.textContent('#labelToggle'))); }
        for (const button of ['pipOn', 'pipOff']) {
          await press(button);
          await waitForMark('ShowViews');
          await page.evaluate(() => document.querySelectorAll('.reply-mark[data-method="ShowViews"]').forEach((e) => e.remove()));
        }
      }],
      ['the windows\' close buttons end the videos', async () => {
        for (let node = 0; node < 4; ++node) {
          await page.click('.window-cell[data-node="' + node + '"] .close-window');
          await page.waitForSelector(cellState(node, 0), { timeout: 10000 });
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
