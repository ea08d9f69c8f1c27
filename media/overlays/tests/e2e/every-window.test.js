// What is drawn over a window shows on that window, over each of four live windows: the aiming
// grid, a free-hand stroke, the on-screen text block the stream carries, the motion-detection grid,
// a line rule, a rectangle rule, a kept rectangle, the analysis overlay's extra box and the bands
// dragged for local enlarging, PTZ locating and a reaction area. Each overlay's colour is counted
// inside each window's video picture (3 pixels in from its edges, clear of the selection frame) on
// the screen picture: it shows in its own window and in no other, before and after each relayout
// (full screen and back, "ResizeVideoByDoc" 800 x 600 and back, one window shown and four again),
// and in full screen and in the one window in its picture there; a rule's left edge among them. A
// band shows only while it is dragged, so it is dragged again in each layout. The extra box is drawn
// for every window whose stream carries a vehicle, so it shows in every window.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE, waitForChannelPictures } = require('../../../../tests/e2e/lib/live');
const { VIDEO, AREA, PAGE_TOP, cellOf, wholeScreen, pictureIn, openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Colours no frame shows (the frames: a channel background, white text, a yellow marker).
const isGridGreen = (p) => p[1] > 190 && p[0] < 100 && p[2] > 100 && p[2] < 230;  // (0, 255, 159)
const isMagenta = (p) => p[0] > 180 && p[1] < 90 && p[2] > 180;
const isBandRed = (p) => p[0] > 180 && p[1] < 70 && p[2] < 70;
// The motion grid's grey lines; the JPEG edges of the frames' white text come near it too, so the
// grid is told from them by a count that grows with the picture.
const isGridGrey = (p) => h.nearColour(p, [200, 200, 200], 30);
const LARGER = { left: 0, top: 0, width: 800, height: 600 };
// A rule's yellow outline (255, 255, 0), as the JPEG keeps a thin line; the frames' marker
// (250, 200, 40) is less green.
const isRuleYellow = (p) => p[0] > 180 && p[1] > 225 && p[2] < 150;
// The green (0, 255, 0) of a kept rectangle and of the analysis overlay's extra box.
const isPureGreen = (p) => p[1] > 180 && p[0] < 110 && p[2] < 135;
// The blue (0, 0, 255) the stream's text block is written in.
const TEXT_BLUE = [0, 0, 255, 255];
const isTextBlue = (p) => p[2] > 170 && p[0] < 90 && p[1] < 90;

// Each channel of the simulated device carries a text block in blue and a vehicle (kind 2) in the
// middle of its picture.
const BLOCK = JSON.stringify({ Event: [{ Code: 'DavuzAdezado', Data: { Rect: [600, 2600, 8191, 8191], TextAlign: 0,
                                                                     Description: [{ FontColor: TEXT_BLUE, FontSize: 180, Text: 'WW' }] } }] });
const analysisOf = (channel) => ({ channel, targets: [{ after: 0, event: 'appear', object: 60 + channel, class: 2, box: [4600, 5200, 1400, 1200] }],
                                   packets: [{ type: 5, text: BLOCK }] });

// A box 3 pixels in from the edges of `picture` (left, top, width, height).
const inset = (p) => ({ left: p.left + 3, top: p.top + 3, width: p.width - 6, height: p.height - 6 });
// The point at fractions (fx, fy) of `picture`.
const at = (picture, [fx, fy]) => ({ x: Math.round(picture.left + fx * picture.width), y: Math.round(picture.top + fy * picture.height) });
const boxOf = (p) => ({ left: p.left, top: p.top, width: p.right - p.left, height: p.bottom - p.top });

// The windows this run looks at (PP_EVERY_WINDOW_NODES, e.g. "0,1"; all four by default), so that
// the table can be split over runs of a bearable length.
const NODES = (process.env.PP_EVERY_WINDOW_NODES || '0,1,2,3').split(',').map(Number);

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so',
                                'Panekit.so', 'Sdkshelf/devices.json']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'every-window-e2e-'));
  const devices = JSON.parse(fs.readFileSync(path.join(out, 'Sdkshelf/devices.json'), 'utf8'));
  devices.devices.find((d) => d.address === DEVICE.ip).analysis = [0, 1, 2, 3].map(analysisOf);
  const devicesFile = path.join(folder, 'devices.json');
  fs.writeFileSync(devicesFile, JSON.stringify(devices));
  const service = await h.startPushport(out, { env: { WIRELINK_DEVICES: devicesFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const input = (type, point) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, point));
    // Each shown window's whole video picture (left, top, width, height) by window, in the layout
    // of the moment; null for a window not shown.
    let pictures = [null, null, null, null];
    const selected = () => { const all = page.eventsNamed('SelectedView'); return all.length ? all[all.length - 1].nodeIndex : -1; };
    const select = async (node) => {
      if (await page.call('GetSelectedNodeIndex', {}) === node) { return; }
      await input('down', at(pictures[node], [0.5, 0.9]));
      await input('up', at(pictures[node], [0.5, 0.9]));
      await page.until(() => (selected() === node ? true : undefined), undefined, 'window ' + node + ' selected');
    };
    // A press in window `node` and a drag across it, the button still held.
    const pressAndDrag = async (node) => {
      await input('down', at(pictures[node], [0.25, 0.3]));
      for (let f = 0.3; f <= 0.76; f += 0.05) { await input('move', at(pictures[node], [f, f - 0.05])); }
    };
    const release = (node) => input('up', at(pictures[node], [0.75, 0.7]));
    // A drag from `from` to `to` (fractions of window `node`'s picture), released there.
    const dragIn = async (node, from, to) => {
      await input('down', at(pictures[node], from));
      for (let f = 0.1; f <= 1.001; f += 0.1) {
        await input('move', at(pictures[node], [from[0] + f * (to[0] - from[0]), from[1] + f * (to[1] - from[1])]));
      }
      await input('up', at(pictures[node], to));
    };
    const clickIn = async (node, point) => {
      await input('down', at(pictures[node], point));
      await input('up', at(pictures[node], point));
    };
    // The pictures `measure` finds on the screen, once two pictures a little apart agree (a view
    // takes its source's aspect a moment after a relayout).
    const settledPictures = async (measure, enough, what) => {
      let last = '';
      const screen = await h.waitForScreen(service.port, (s) => {
        const found = measure(s);
        const same = JSON.stringify(found) === last;
        last = JSON.stringify(found);
        return same && enough(found);
      }, 10000);
      assert.ok(!screen.error, what + ': the pictures ' + last);
      pictures = measure(screen);
      return screen;
    };
    // The four windows' pictures of a 2 x 2 display over `area`.
    const measurePictures = (area) => settledPictures((s) => [0, 1, 2, 3].map((node) => boxOf(pictureIn(s, cellOf(node, area), node))),
                                                      (found) => found.every((p) => p.width > 100 && p.height > 100), 'four windows');
    // Window `node` alone shown over `area`: its picture there, once it shows.
    const measureOnePicture = (node, area, what) => settledPictures(
      (s) => [0, 1, 2, 3].map((n) => (n === node ? boxOf(pictureIn(s, area, node)) : null)),
      (found) => found[node].width > area.width / 2 && found[node].height > area.height / 2, 'window ' + node + ' ' + what);
    // The display laid over `video` (page pixels), its four windows showing their channels again.
    const resizeTo = async (video) => {
      assert.strictEqual(await page.call('ResizeVideoByDoc', video), true);
      const area = { left: video.left, top: PAGE_TOP + video.top, width: video.width, height: video.height };
      const seen = await waitForChannelPictures(service.port, area, 10000);
      assert.ok(!seen.error, 'over ' + JSON.stringify(video) + ': ' + seen.error + '; shares of the channel colours: ' + seen.shares);
      await measurePictures(area);
    };
    const backToFour = async (what) => {
      const seen = await waitForChannelPictures(service.port, AREA, 10000);
      assert.ok(!seen.error, what + ': ' + seen.error + '; shares of the channel colours: ' + seen.shares);
      await measurePictures(AREA);
    };
    // The relayouts every overlay lives through: each takes window `node` somewhere and back.
    const relayouts = [
      { name: 'full screen',
        enter: async (node) => {
          await select(node);  // full screen shows the selected window
          assert.strictEqual(await page.call('SetFullscreen', { flag: true }), true);
          const full = await h.waitForScreen(service.port, (s) => s.width > AREA.width * 2, 10000);
          assert.ok(!full.error, 'the display did not take the screen');
          await measureOnePicture(node, wholeScreen(full), 'in full screen');
        },
        leave: async () => {
          assert.strictEqual(await page.call('SetFullscreen', { flag: false }), true);
          await backToFour('back from full screen');
        } },
      { name: '"ResizeVideoByDoc" 800 x 600',
        enter: () => resizeTo(LARGER),
        leave: () => resizeTo(VIDEO) },
      { name: 'one window shown',
        enter: async (node) => {
          assert.strictEqual(await page.call('ShowViews', { viewNum: 1, beginIndex: node, mode: 1 }), true);
          await measureOnePicture(node, AREA, 'shown alone');
        },
        leave: async () => {
          assert.strictEqual(await page.call('ShowViews', { viewNum: 4, beginIndex: 0, mode: 1 }), true);
          await backToFour('four windows shown again');
        } },
    ];
    // Pixels of `test` inside a picture, 3 pixels in; a count over `least` shows the overlay, one
    // of `margin` or less leaves the picture clear. Either may grow with the picture's size.
    const pixelsOf = (test, { least = 40, margin = 5 } = {}) => {
      const bound = (value, p) => (typeof value === 'function' ? value(p) : value);
      return { amount: (s, p) => h.countPixels(s, inset(p), test),
               shown: (n, p) => n > bound(least, p), clear: (n, p) => n <= bound(margin, p) };
    };
    // An outline's colour along strips of a picture (each { from, to } in fractions of the picture, a
    // vertical or a horizontal segment), the ends left out: every strip shows it, or none.
    const stripsOf = (test, strips) => ({
      amount: (s, p) => strips.map(({ from, to }) => {
        const a = at(p, [from[0] + 0.25 * (to[0] - from[0]), from[1] + 0.25 * (to[1] - from[1])]);
        const b = at(p, [from[0] + 0.75 * (to[0] - from[0]), from[1] + 0.75 * (to[1] - from[1])]);
        return a.x === b.x ? h.countPixels(s, { left: a.x - 4, top: a.y, width: 9, height: b.y - a.y }, test)
                           : h.countPixels(s, { left: a.x, top: a.y - 4, width: b.x - a.x, height: 9 }, test);
      }),
      shown: (n) => n.every((c) => c > 20),
      clear: (n) => n.every((c) => c < 5),
    });
    const measureOf = (overlay) => overlay.measure || pixelsOf(overlay.test);
    const amounts = (s, measure) => pictures.map((p) => (p ? measure.amount(s, p) : null));
    // The overlay shows in window `node`'s picture and in no other shown one (with `everyWindow`,
    // in every shown window).
    const expectOnlyIn = async (node, overlay, when) => {
      const measure = measureOf(overlay);
      const right = (s) => pictures.every((p, i) => !p || (i === node || overlay.everyWindow ? measure.shown(measure.amount(s, p), p)
                                                                                              : measure.clear(measure.amount(s, p), p)));
      const screen = await h.waitForScreen(service.port, right, 10000);
      assert.ok(!screen.error, overlay.name + ' over window ' + node + ' ' + when + ': per window ' + JSON.stringify(amounts(screen, measure)));
    };
    const expectNowhere = async (overlay, when) => {
      const measure = measureOf(overlay);
      const screen = await h.waitForScreen(service.port, (s) => pictures.every((p) => !p || measure.clear(measure.amount(s, p), p)), 10000);
      assert.ok(!screen.error, overlay.name + ' ' + when + ': per window ' + JSON.stringify(amounts(screen, measure)));
    };
    // Overlays that share a pass over a window (`together`; a band, shown only while it is dragged,
    // shares the bands' pass) are shown together when they outlast a relayout (`relayout`), and
    // one after the other in each layout when they do not; each is checked in its own window before
    // each relayout, in it and after it.
    const passOf = (overlay) => overlay.together || (overlay.relayout ? overlay.name : 'the dragged bands');
    const checkLayout = async (rows, node, when) => {
      for (const overlay of rows) {
        if (overlay.relayout) {
          await expectOnlyIn(node, overlay, when);
          continue;
        }
        // A band left behind shows where the next one is looked for, or at the pass's end.
        await overlay.show(node);
        try {
          await expectOnlyIn(node, overlay, when);
        } finally {
          await overlay.hide(node);
        }
      }
    };
    const runPass = async (rows, node) => {
      const lasting = rows.filter((overlay) => overlay.relayout);
      const shown = [];
      try {
        for (const overlay of lasting) {
          shown.push(overlay);  // a show that fails half way is taken away too
          await overlay.show(node);
        }
        await checkLayout(rows, node, 'when shown');
        for (const relayout of relayouts) {
          await relayout.enter(node);
          try {
            await checkLayout(rows, node, 'in ' + relayout.name);
          } finally {
            await relayout.leave(node);
          }
          await checkLayout(rows, node, 'after ' + relayout.name + ' and back');
        }
      } finally {
        for (const overlay of shown.reverse()) { await overlay.hide(node); }
      }
      for (const overlay of rows) { await expectNowhere(overlay, 'once taken away'); }
    };
    // A rule over window `node` with the selection on another window: the window's container
    // (made by the first rule), then the shape drawn with the mouse by `draw`.
    let container = '';
    const ruleOver = async (node, shape, draw) => {
      await select((node + 1) % 4);
      if (!container) {
        container = await page.call('CreateVideoAnalyseContainer', { viewIndex: node });
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
      }
      const id = await page.call('CreateMainVideoAnalyseShape', Object.assign({ containerID: container, data: '', param: '' }, shape));
      assert.match(id, /^[0-9]+$/, 'shape ID ' + JSON.stringify(id));
      // Yellow whether selected or not, two pixels wide, so that the JPEG keeps it.
      for (const sel of [true, false]) {
        assert.strictEqual(await page.call('SetVideoAnalyseShapeColor', { containerID: container, shapeID: id, red: 255, green: 255, blue: 0, sel }), true);
      }
      assert.strictEqual(await page.call('SetVideoAnalyseShapeThickness', { shapeID: id, thickness: 2 }), true);
      await select(node);  // a press in a window that is not selected only selects it
      await draw();
    };
    const releaseRule = async () => {
      if (container) { assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true); }
      container = '';
    };
    // A rectangle's corners at fractions of the picture, so that they can be found in any layout;
    // its left edge lies near the picture's left edge. A line rule beside it, near the right edge.
    const CORNER = [0.08, 0.3];
    const OPPOSITE = [0.6, 0.7];
    const rectangleEdges = [{ from: CORNER, to: [CORNER[0], OPPOSITE[1]] }, { from: CORNER, to: [OPPOSITE[0], CORNER[1]] }];
    const LINE_ENDS = [[0.85, 0.2], [0.85, 0.8]];
    let keepInfos = 0;
    const overlays = [
      { name: 'the aiming grid', test: isGridGreen, relayout: true, together: 'marks',
        show: async (node) => { await select(node); assert.strictEqual(await page.call('NetShowMode', { nMode: 3 }), true); },
        hide: async (node) => { await select(node); assert.strictEqual(await page.call('NetShowMode', { nMode: 0 }), true); } },
      { name: 'a free-hand stroke', test: isMagenta, relayout: true, together: 'marks',
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: true }), true);
          assert.strictEqual(await page.call('SetMouseDrawPen', { red: 255, green: 0, blue: 255, alpha: 255, thickness: 3 }), true);
          await pressAndDrag(node);
          await release(node);
        },
        hide: async (node) => { await select(node); assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: false }), true); } },
      { name: 'the text block', test: isTextBlue, relayout: true, together: 'marks',
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('SetOSDEnable', { state: true }), true);
        },
        hide: async (node) => { await select(node); assert.strictEqual(await page.call('SetOSDEnable', { state: false }), true); } },
      { name: 'the motion grid', test: isGridGrey, relayout: true, together: 'marks',
        // The frames alone show a few such pixels; the grid's lines more than four times the
        // picture's width and height together.
        measure: pixelsOf(isGridGrey, { least: (p) => 4 * (p.width + p.height), margin: (p) => p.width + p.height }),
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('SetGridNum', { row: 18, col: 22 }), true);
          assert.strictEqual(await page.call('CreateFilledGridAreas', { filledData: '1@255-' + Array(18).fill('0').join(':') + ' ' }), true);
        },
        hide: async (node) => { await select(node); assert.strictEqual(await page.call('SetGridNum', { row: 0, col: 22 }), true); } },
      { name: 'a line rule', test: isRuleYellow, relayout: true, together: 'rules',
        measure: stripsOf(isRuleYellow, [{ from: LINE_ENDS[0], to: LINE_ENDS[1] }]),
        show: (node) => ruleOver(node, { eventName: 'CrossLineDetection', shapeType: 'LineShape', markedName: 'Line' }, async () => {
          for (const end of LINE_ENDS) { await clickIn(node, end); }
        }),
        hide: releaseRule },
      { name: 'a rectangle rule', test: isRuleYellow, relayout: true, together: 'rules',
        measure: stripsOf(isRuleYellow, rectangleEdges),
        show: (node) => ruleOver(node, { eventName: 'CrossRegionDetection', shapeType: 'Rectangle', markedName: 'DetectRegion' },
                                 () => dragIn(node, CORNER, OPPOSITE)),
        hide: releaseRule },
      { name: 'a kept rectangle', test: isPureGreen, relayout: true,
        measure: stripsOf(isPureGreen, rectangleEdges),
        show: async (node) => {
          await select((node + 1) % 4);
          assert.strictEqual(await page.call('SetKeepRegionTime', { time: 60000, nViewIndex: node }), true);
          assert.strictEqual(await page.call('ActiveKeepRegion', { enable: true, nViewIndex: node }), true);
          await select(node);
          await dragIn(node, CORNER, OPPOSITE);
          await page.until(() => (page.eventsNamed('KeepRegionInfo').length > keepInfos ? true : undefined), undefined, 'KeepRegionInfo');
          keepInfos = page.eventsNamed('KeepRegionInfo').length;
        },
        hide: async (node) => { assert.strictEqual(await page.call('ActiveKeepRegion', { enable: false, nViewIndex: node }), true); } },
      { name: 'the analysis overlay\'s extra box', test: isPureGreen, relayout: true, everyWindow: true,
        show: async () => {
          assert.strictEqual(await page.call('SetIVSEnable', { enable: true }), true);
          await expectNowhere({ name: 'the green of the extra box', test: isPureGreen }, 'before "SetSpecialShape"');
          assert.strictEqual(await page.call('SetSpecialShape', { nSpecialShape: 2, nIsDrawRadarObjID: 0 }), true);
        },
        hide: async () => {
          assert.strictEqual(await page.call('SetSpecialShape', { nSpecialShape: 0, nIsDrawRadarObjID: 0 }), true);
          assert.strictEqual(await page.call('SetIVSEnable', { enable: false }), true);
        } },
      { name: 'the zoom band during a drag', test: isBandRed,
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('ActiveLocalEnlarge', { enable: true }), true);
          await pressAndDrag(node);
        },
        hide: async (node) => { await release(node); assert.strictEqual(await page.call('ActiveLocalEnlarge', { enable: false }), true); } },
      { name: 'the PTZ-locate band during a drag', test: isBandRed,
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('ActivePTZLocate', { enable: true }), true);
          await pressAndDrag(node);
        },
        hide: async (node) => { await release(node); assert.strictEqual(await page.call('ActivePTZLocate', { enable: false }), true); } },
      { name: 'the reaction-area band during a drag', test: isBandRed,
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('ActivateReactAreaSelection', { eventName: 'area' }), true);
          await pressAndDrag(node);
        },
        hide: async (node) => { await release(node); assert.strictEqual(await page.call('DeactivateReactAreaSelection', {}), true); } },
      // The media wall over a window playing live video, drawn over each of its frames: its
      // information line's box in a colour the page chooses, (0, 200, 255). The wall covers the
      // whole picture of its window, so that picture is found from its neighbour's in the same
      // row (the pictures lie alike in their cells). It stays in its own window through full
      // screen and back, "ResizeVideoByDoc" 800 x 600 and back and one window and four again;
      // unbound, the live video shows there again and the background picture does not.
      (() => {
        const isWallBlue = (p) => p[0] < 90 && p[1] > 150 && p[1] < 240 && p[2] > 210;
        const isGlass = (p) => h.nearColour(p, [96, 128, 160], 30);  // the background picture's lens
        const wallPictures = (s, area, node) => [0, 1, 2, 3].map((i) => {
          const from = i === node ? (node ^ 1) : i;
          const p = pictureIn(s, cellOf(from, area), from);
          const dx = cellOf(i, area).left - cellOf(from, area).left;
          return { left: p.left + dx + 3, top: p.top + 3, width: p.right - p.left - 6, height: p.bottom - p.top - 6 };
        });
        const wallCounts = (s, area, node, test) => wallPictures(s, area, node).map((p) => h.countPixels(s, p, test));
        const expectWallOnlyIn = async (node, area, what) => {
          const onlyThere = (c) => c[node] > 200 && c.every((n, i) => i === node || n === 0);
          const screen = await h.waitForScreen(service.port, (s) => onlyThere(wallCounts(s, area, node, isWallBlue)), 10000);
          assert.ok(!screen.error, 'the media wall ' + what + ' over window ' + node + ': pixels per window ' +
                    wallCounts(screen, area, node, isWallBlue));
          return screen;
        };
        const counts = (s, test) => pictures.map((p) => (p ? h.countPixels(s, inset(p), test) : 0));
        const selectByPage = async (node) => {
          assert.strictEqual(await page.call('SelectVideoWindow', { nodeIndex: node }), true);
          assert.strictEqual(await page.call('GetSelectedNodeIndex', {}), node);
        };
        const expectWallIn = async (box, what) => {
          const screen = await h.waitForScreen(service.port, (s) => h.countPixels(s, box(s), isWallBlue) > 200, 10000);
          assert.ok(!screen.error, 'the media wall ' + what + ': ' + h.countPixels(screen, box(screen), isWallBlue) + ' pixels');
        };
        let glassOfFrames = [0, 0, 0, 0];
        return {
          name: 'the media wall over live video', test: isWallBlue, ownRelayouts: true,
          show: async (node) => {
            glassOfFrames = counts(await h.screenPicture(service.port), isGlass);
            await selectByPage((node + 1) % 4);
            // A wall still bound to another window would answer true for the same page and stay there.
            assert.strictEqual(await page.call('UnableRenderViewLayout', {}), true);
            assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Multi', node }), true);
            // The box's caption is a space: the whole box keeps its colour.
            const group = [{ Index: 0, Media: 'BackGround' }, { Media: '12:00:00' }, { Media: 'BackGround' }, { Media: 'Gate' },
                           { Media: ' ', Param: { FGColor: ['#00C8FF'] } }];
            assert.strictEqual(await page.call('DisplayOneGroupMediaOnMulti', { node, data: JSON.stringify(group) }), 0);
            const shown = await expectWallOnlyIn(node, AREA, 'over live video');
            const glass = wallCounts(shown, AREA, node, isGlass)[node];
            assert.ok(glass > glassOfFrames[node] + 100, 'the wall\'s pane shows the background picture: ' + glass + ' pixels of its lens');

            await selectByPage(node);
            assert.strictEqual(await page.call('SetFullscreen', { flag: true }), true);
            try {
              await expectWallIn(wholeScreen, 'in full screen');
            } finally {
              assert.strictEqual(await page.call('SetFullscreen', { flag: false }), true);
            }
            await expectWallOnlyIn(node, AREA, 'after full screen and back');

            assert.strictEqual(await page.call('ResizeVideoByDoc', LARGER), true);
            try {
              await expectWallOnlyIn(node, { left: LARGER.left, top: PAGE_TOP + LARGER.top, width: LARGER.width, height: LARGER.height }, 'over 800 x 600');
            } finally {
              assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
            }
            await expectWallOnlyIn(node, AREA, 'back over 640 x 480');

            assert.strictEqual(await page.call('SetVisibleViews', { viewNum: 1, beginIndex: node }), true);
            try {
              await expectWallIn(() => AREA, 'in its window alone');
            } finally {
              assert.strictEqual(await page.call('SetVisibleViews', { viewNum: 4, beginIndex: 0 }), true);
            }
            await expectWallOnlyIn(node, AREA, 'in four windows again');
          },
          hide: async () => {
            assert.strictEqual(await page.call('UnableRenderViewLayout', {}), true);
            const seen = await waitForChannelPictures(service.port, AREA, 10000);
            assert.ok(!seen.error, 'the live video after the wall: ' + seen.error + '; shares of the channel colours: ' + seen.shares);
            await measurePictures(AREA);
            const screen = await h.waitForScreen(service.port, (s) => counts(s, isGlass).every((n, i) => n <= glassOfFrames[i] + 40), 10000);
            assert.ok(!screen.error, 'the background picture stays: pixels per window ' + counts(screen, isGlass));
          },
        };
      })(),
    ];
    const table = overlays.filter((overlay) => !overlay.ownRelayouts);
    ok = await h.runChecks([
      ['four live windows show their channels, and none of the overlays\' colours', async () => {
        await openFourLiveWindows(page, service.port);
        // Each window takes its source's aspect once it hears the source's size.
        await page.until(() => (page.eventsNamed('ResolutionChange').length >= 4 ? true : undefined), undefined, 'the sources\' sizes');
        const screen = await measurePictures(AREA);
        for (const overlay of overlays) {
          const measure = measureOf(overlay);
          assert.ok(pictures.every((p) => measure.clear(measure.amount(screen, p), p)), 'the frames show the colour of ' + overlay.name +
                    ': per window ' + JSON.stringify(amounts(screen, measure)));
        }
      }],
      ...[...new Set(table.map(passOf))].flatMap((pass) => {
        const rows = table.filter((overlay) => passOf(overlay) === pass);
        const everyWindow = rows.some((overlay) => overlay.everyWindow);
        const nodes = everyWindow ? [2].filter((node) => NODES.includes(node)) : NODES;
        return nodes.map((node) => [
          rows.map((overlay) => overlay.name).join(', ') + ' show over ' + (everyWindow ? 'every window' : 'window ' + node + ' alone') +
          ', before and after each relayout', () => runPass(rows, node)]);
      }),
      // An overlay that covers its whole window is followed through the relayouts by its own steps.
      ...overlays.filter((overlay) => overlay.ownRelayouts).flatMap((overlay) => NODES.map((node) => [
        overlay.name + ' shows over window ' + node + ' alone, before and after each relayout', async () => {
          try {
            await overlay.show(node);
          } finally {
            await overlay.hide(node);
          }
        }])),
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
