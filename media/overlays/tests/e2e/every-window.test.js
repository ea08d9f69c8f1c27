// What is drawn over a window shows on that window, over each of four live windows: the aiming
// grid, a free-hand stroke, the bands dragged for local enlarging, PTZ locating and a reaction
// area, and the motion-detection grid. Each overlay's colour is counted inside each window's video
// picture (3 pixels in from its edges, clear of the selection frame) on the screen picture: it
// shows in its own window and in no other; the aiming grid and the stroke stay there through full
// screen and back, the motion grid through "ResizeVideoByDoc" 800 x 600 and back, and the left
// and top edges of a rectangle rule drawn with the mouse through full screen and back.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { waitForChannelPictures } = require('../../../../tests/e2e/lib/live');
const { VIDEO, AREA, PAGE_TOP, pointIn, cellOf, wholeScreen, pictureIn, openFourLiveWindows } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// Colours no frame shows (the frames: a channel background, white text, a yellow marker).
const isGridGreen = (p) => p[1] > 190 && p[0] < 100 && p[2] > 100 && p[2] < 230;  // (0, 255, 159)
const isMagenta = (p) => p[0] > 180 && p[1] < 90 && p[2] > 180;
const isBandRed = (p) => p[0] > 180 && p[1] < 70 && p[2] < 70;
// The motion grid's grey lines; the JPEG edges of the frames' white text come near it too, so its
// counts are taken against those of the frames.
const isGridGrey = (p) => h.nearColour(p, [200, 200, 200], 30);
const LARGER = { left: 0, top: 0, width: 800, height: 600 };
// A rule's yellow outline (255, 255, 0), as the JPEG keeps a thin line; the frames' marker
// (250, 200, 40) is less green.
const isRuleYellow = (p) => p[0] > 180 && p[1] > 225 && p[2] < 150;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Rulepen.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out, {});
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 30000 });
    const input = (type, point) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, point));
    const selected = () => { const all = page.eventsNamed('SelectedView'); return all.length ? all[all.length - 1].nodeIndex : -1; };
    const select = async (node) => {
      if (selected() === node) { return; }
      await input('down', pointIn(node, 0.5, 0.9));
      await input('up', pointIn(node, 0.5, 0.9));
      await page.until(() => (selected() === node ? true : undefined), undefined, 'window ' + node + ' selected');
    };
    // A press in window `node` and a drag across it, the button still held.
    const pressAndDrag = async (node) => {
      await input('down', pointIn(node, 0.25, 0.3));
      for (let f = 0.3; f <= 0.76; f += 0.05) { await input('move', pointIn(node, f, f - 0.05)); }
    };
    const release = (node) => input('up', pointIn(node, 0.75, 0.7));
    // Each window's video picture, 3 pixels in from its edges, of a 2 x 2 display over `area`.
    let pictures = [];
    let wholePictures = [];
    const measurePictures = async (area) => {
      const screen = await h.screenPicture(service.port);
      wholePictures = [0, 1, 2, 3].map((node) => {
        const p = pictureIn(screen, cellOf(node, area), node);
        return { left: p.left, top: p.top, width: p.right - p.left, height: p.bottom - p.top };
      });
      pictures = wholePictures.map((p) => ({ left: p.left + 3, top: p.top + 3, width: p.width - 6, height: p.height - 6 }));
      assert.ok(pictures.every((p) => p.width > 100 && p.height > 100), 'the pictures ' + JSON.stringify(pictures));
      return screen;
    };
    const counts = (s, test) => pictures.map((p) => h.countPixels(s, p, test));
    // The overlay's colour in window `node`'s picture (more than `least` pixels over what the frames
    // show there, `frames`) and in no other (at most `margin` over the frames).
    const expectOnlyIn = async (node, test, what, { least = 40, margin = 5, frames = [0, 0, 0, 0] } = {}) => {
      const onlyThere = (c) => c[node] > frames[node] + least && c.every((n, i) => i === node || n <= frames[i] + margin);
      const screen = await h.waitForScreen(service.port, (s) => onlyThere(counts(s, test)), 10000);
      assert.ok(!screen.error, what + ' over window ' + node + ': pixels per window ' + counts(screen, test) +
                (frames.some((n) => n > 0) ? ' (the frames alone ' + frames + ')' : ''));
    };
    const expectNowhere = async (test, what, { margin = 5, frames = [0, 0, 0, 0] } = {}) => {
      const screen = await h.waitForScreen(service.port, (s) => counts(s, test).every((n, i) => n <= frames[i] + margin), 10000);
      assert.ok(!screen.error, what + ' stays: pixels per window ' + counts(screen, test));
    };
    // The display laid over `video` (page pixels), its four windows showing their channels again.
    const resizeTo = async (video) => {
      assert.strictEqual(await page.call('ResizeVideoByDoc', video), true);
      const area = { left: video.left, top: PAGE_TOP + video.top, width: video.width, height: video.height };
      const seen = await waitForChannelPictures(service.port, area, 10000);
      assert.ok(!seen.error, 'over ' + JSON.stringify(video) + ': ' + seen.error + '; shares of the channel colours: ' + seen.shares);
      await measurePictures(area);
    };
    // "SetFullscreen" takes the selected window `node` over the screen and back: the overlay's
    // colour shows in its full-screen picture, then in its own window alone again.
    const fullScreenAndBack = async (node, test, what) => {
      assert.strictEqual(await page.call('SetFullscreen', { flag: true }), true);
      try {
        const inFull = (s) => {
          const p = pictureIn(s, wholeScreen(s), node);
          return h.countPixels(s, { left: p.left + 3, top: p.top + 3, width: p.right - p.left - 6, height: p.bottom - p.top - 6 }, test);
        };
        const full = await h.waitForScreen(service.port, (s) => s.width > AREA.width * 2 && inFull(s) > 40, 10000);
        assert.ok(!full.error, what + ' in full screen: ' + inFull(full) + ' pixels in the picture');
      } finally {
        assert.strictEqual(await page.call('SetFullscreen', { flag: false }), true);
      }
      const seen = await waitForChannelPictures(service.port, AREA, 10000);
      assert.ok(!seen.error, 'back from full screen: ' + seen.error + '; shares of the channel colours: ' + seen.shares);
      await expectOnlyIn(node, test, what + ' after full screen and back');
    };
    const overlays = [
      { name: 'the aiming grid', test: isGridGreen, relayout: true,
        show: async (node) => { await select(node); assert.strictEqual(await page.call('NetShowMode', { nMode: 3 }), true); },
        hide: async () => { assert.strictEqual(await page.call('NetShowMode', { nMode: 0 }), true); } },
      { name: 'a free-hand stroke', test: isMagenta, relayout: true,
        show: async (node) => {
          await select(node);
          assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: true }), true);
          assert.strictEqual(await page.call('SetMouseDrawPen', { red: 255, green: 0, blue: 255, alpha: 255, thickness: 3 }), true);
          await pressAndDrag(node);
          await release(node);
        },
        hide: async () => { assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: false }), true); } },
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
        const selectByPage = async (node) => {
          assert.strictEqual(await page.call('SelectVideoWindow', { nodeIndex: node }), true);
          await page.until(() => (selected() === node ? true : undefined), undefined, 'window ' + node + ' selected');
        };
        const expectWallIn = async (box, what) => {
          const screen = await h.waitForScreen(service.port, (s) => h.countPixels(s, box(s), isWallBlue) > 200, 10000);
          assert.ok(!screen.error, 'the media wall ' + what + ': ' + h.countPixels(screen, box(screen), isWallBlue) + ' pixels');
        };
        let glassOfFrames = [0, 0, 0, 0];
        return {
          name: 'the media wall over live video', test: isWallBlue,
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
            await expectNowhere(isGlass, 'the background picture', { margin: 40, frames: glassOfFrames });
          },
        };
      })(),
    ];
    ok = await h.runChecks([
      ['four live windows show their channels, and none of the overlays\' colours', async () => {
        await openFourLiveWindows(page, service.port);
        const screen = await measurePictures(AREA);
        for (const overlay of overlays) {
          assert.ok(counts(screen, overlay.test).every((n) => n === 0), 'the frames show the colour of ' + overlay.name);
        }
      }],
      ...overlays.flatMap((overlay) => [0, 1, 2, 3].map((node) => [overlay.name + ' shows over window ' + node + ' alone', async () => {
        await overlay.show(node);
        await expectOnlyIn(node, overlay.test, overlay.name);
        if (overlay.relayout) {
          await fullScreenAndBack(node, overlay.test, overlay.name);
        }
        await overlay.hide(node);
        await expectNowhere(overlay.test, overlay.name);
      }])),
      ...[0, 1, 2, 3].map((node) => ['the motion grid shows over window ' + node + ' alone, before and after a relayout', async () => {
        const frames = counts(await h.screenPicture(service.port), isGridGrey);
        const grey = { least: 400, margin: 60, frames };
        await select(node);
        assert.strictEqual(await page.call('SetGridNum', { row: 18, col: 22 }), true);
        assert.strictEqual(await page.call('CreateFilledGridAreas', { filledData: '1@255-' + Array(18).fill('0').join(':') + ' ' }), true);
        await expectOnlyIn(node, isGridGrey, 'the motion grid', grey);
        try {
          await resizeTo(LARGER);
          await expectOnlyIn(node, isGridGrey, 'the motion grid over 800 x 600', { least: 400, margin: 60 });
        } finally {
          await resizeTo(VIDEO);
        }
        await expectOnlyIn(node, isGridGrey, 'the motion grid back over 640 x 480', grey);
        assert.strictEqual(await page.call('SetGridNum', { row: 0, col: 22 }), true);
        await expectNowhere(isGridGrey, 'the motion grid', grey);
      }]),
      ...[0, 1, 2, 3].map((node) => ['a rectangle rule drawn over window ' + node + ' shows its edges there alone, before and after full screen and back', async () => {
        await select(node);
        const container = await page.call('CreateVideoAnalyseContainer', {});
        assert.match(container, /^[0-9]+$/, 'container ID ' + JSON.stringify(container));
        try {
          const shape = await page.call('CreateMainVideoAnalyseShape', { containerID: container, eventName: 'CrossRegionDetection',
                                                                        shapeType: 'Rectangle', markedName: 'DetectRegion', data: '', param: '' });
          assert.match(shape, /^[0-9]+$/, 'shape ID ' + JSON.stringify(shape));
          // Corners at fractions of window `node`'s picture, so that they can be found in any layout.
          const corner = [0.08, 0.3];
          const opposite = [0.6, 0.7];
          const at = (picture, [fx, fy]) => ({ x: Math.round(picture.left + fx * picture.width), y: Math.round(picture.top + fy * picture.height) });
          const mine = wholePictures[node];
          await input('down', at(mine, corner));
          for (let f = 0.1; f <= 1.001; f += 0.1) {
            await input('move', at(mine, [corner[0] + f * (opposite[0] - corner[0]), corner[1] + f * (opposite[1] - corner[1])]));
          }
          await input('up', at(mine, opposite));
          // The yellow of the left and the top edge between the corners' handles, in `picture`.
          const edges = (s, picture) => {
            const left = at(picture, corner).x;
            const top = at(picture, corner).y;
            const y0 = at(picture, [0, corner[1] + 0.25 * (opposite[1] - corner[1])]).y;
            const y1 = at(picture, [0, corner[1] + 0.75 * (opposite[1] - corner[1])]).y;
            const x0 = at(picture, [corner[0] + 0.25 * (opposite[0] - corner[0]), 0]).x;
            const x1 = at(picture, [corner[0] + 0.75 * (opposite[0] - corner[0]), 0]).x;
            return [h.countPixels(s, { left: left - 4, top: y0, width: 9, height: y1 - y0 }, isRuleYellow),
                    h.countPixels(s, { left: x0, top: top - 4, width: x1 - x0, height: 9 }, isRuleYellow)];
          };
          const edgesShown = (s, picture) => edges(s, picture).every((n) => n > 20);
          const inWindows = (s) => wholePictures.map((picture, i) => (i === node ? edgesShown(s, picture) : edges(s, picture).every((n) => n < 5)));
          const expectEdges = async (when) => {
            const screen = await h.waitForScreen(service.port, (s) => inWindows(s).every((ok) => ok), 10000);
            assert.ok(!screen.error, 'the rectangle rule ' + when + ': its edges\' pixels per window ' +
                      JSON.stringify(wholePictures.map((picture) => edges(screen, picture))));
          };
          await expectEdges('drawn over window ' + node);
          assert.strictEqual(await page.call('SetFullscreen', { flag: true }), true);
          try {
            const fullPicture = (s) => {
              const p = pictureIn(s, wholeScreen(s), node);
              return { left: p.left, top: p.top, width: p.right - p.left, height: p.bottom - p.top };
            };
            const full = await h.waitForScreen(service.port, (s) => s.width > AREA.width * 2 && edgesShown(s, fullPicture(s)), 10000);
            assert.ok(!full.error, 'the rectangle rule in full screen: its edges\' pixels ' + edges(full, fullPicture(full)));
          } finally {
            assert.strictEqual(await page.call('SetFullscreen', { flag: false }), true);
          }
          await expectEdges('after full screen and back');
        } finally {
          assert.strictEqual(await page.call('ReleaseVideoAnalyseContainer', { containerID: container }), true);
        }
      }]),
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
