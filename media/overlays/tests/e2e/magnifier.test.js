// The magnifier and free-hand labelling of a live window, used as a person does it: the page turns a
// tool on, the mouse works on the screen, and the page gets the clicked point or the screen picture
// shows the stroke. Once in a fresh session, and again after the other window tools (motion grid,
// super regions, a picture over the video) were used and put away.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { DEVICE } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The one video window lies at the page's (0, 0) inside the simulated browser's page, which starts 80
// pixels down the screen.
const AREA = { left: 0, top: 80, width: 640, height: 480 };
const MIDDLE = [AREA.left + AREA.width / 2, AREA.top + AREA.height / 2];

const openPage = (port, opened) => h.openPageSession(WebSocket, port, opened, { waitMs: 10000, callMs: 10000 });

const { countPixels } = h;
const isPen = (p) => p[1] > 180 && p[0] < 100 && p[2] < 100;  // the green pen
const STROKE = { from: 120, to: 520, y: AREA.top + 300 };
const strokeBand = { left: STROKE.from, top: STROKE.y - 8, width: STROKE.to - STROKE.from, height: 17 };

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await openPage(service.port, opened);
    const click = async (x, y) => {
      await h.screenInput(service.port, { type: 'down', x, y, button: 'left' });
      await h.screenInput(service.port, { type: 'up', x, y, button: 'left' });
    };
    // "SetEnlargeMode" video with the band off: a click marks a point and the page gets it.
    const magnifierClick = async () => {
      const before = page.eventsNamed('EnlargePoint').length;
      assert.strictEqual(await page.call('SetEnlargeMode', { nodeIndex: 0, mode: 'video' }), true);
      assert.strictEqual(await page.call('SetEnlargeMouseOpt', { nodeIndex: 0, select: false, scroll: true, drag: true }), true);
      assert.strictEqual(await page.call('BeginEnlargeShape', { nodeIndex: 0, shape: 'cross', param: '{"color": [255, 0, 0, 255], "radius": 6}' }), true);
      await click(MIDDLE[0], MIDDLE[1]);
      const point = (await page.waitForEvents('EnlargePoint', before + 1))[before];
      assert.strictEqual(point.nodeIndex, 0);
      const [x, y] = point.point;
      assert.ok(Math.abs(x - 4096) < 600 && Math.abs(y - 4096) < 900, 'the point of the middle of the window: ' + point.point);
      assert.strictEqual(await page.call('EndEnlargeShape', { nodeIndex: 0 }), true);
    };
    // "SetMouseDrawEnable" and a green pen: a drag leaves its stroke on the screen; off wipes it.
    const labellingDrag = async () => {
      assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: true }), true);
      assert.strictEqual(await page.call('SetMouseDrawPen', { red: 0, green: 255, blue: 0, alpha: 255, thickness: 3 }), true);
      await h.screenInput(service.port, { type: 'down', x: STROKE.from, y: STROKE.y, button: 'left' });
      for (let x = STROKE.from + 40; x <= STROKE.to; x += 40) {
        await h.screenInput(service.port, { type: 'move', x, y: STROKE.y + (x % 80 === 0 ? 2 : 0), button: 'left' });
      }
      await h.screenInput(service.port, { type: 'up', x: STROKE.to, y: STROKE.y, button: 'left' });
      const drawn = await h.waitForScreen(service.port, (s) => countPixels(s, strokeBand, isPen) > strokeBand.width);
      assert.ok(!drawn.error, drawn.error + ': pen pixels along the drag ' + countPixels(drawn, strokeBand, isPen));
      assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: false }), true);
      const wiped = await h.waitForScreen(service.port, (s) => countPixels(s, strokeBand, isPen) < 20);
      assert.ok(!wiped.error, wiped.error + ': pen pixels left ' + countPixels(wiped, strokeBand, isPen));
    };
    ok = await h.runChecks([
      ['live video in one window', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 640, height: 480 }), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 1 }), true);
        const deviceId = await page.call('LoginDevice', DEVICE);
        assert.ok(deviceId > 0, 'LoginDevice answered ' + deviceId);
        const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: 0, viewIndex: 0, channel: 0, stream: 1, protocol: 0 });
        assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
        await page.event('RealTimeVideoStateChanged', (p) => p.state === 1);
        const upper = { left: AREA.left + 20, top: AREA.top + 40, width: AREA.width - 40, height: AREA.height / 2 - 60 };
        const shown = await h.waitForScreen(service.port, (s) => countPixels(s, upper, (p) => h.nearColour(p, [24, 64, 120], 30)) > upper.width * upper.height / 3);
        assert.ok(!shown.error, 'the channel\'s picture in the window: ' + shown.error);
      }],
      ['in a fresh session a magnifier click gives the page the point', magnifierClick],
      ['in a fresh session a labelling drag leaves a stroke on the screen', labellingDrag],
      ['the other window tools are used and put away', async () => {
        assert.strictEqual(await page.call('SelectVideoWindow', { nodeIndex: 0 }), true);
        assert.strictEqual(await page.call('SetGridNum', { row: 18, col: 22 }), true);
        assert.strictEqual(await page.call('CreateFilledGridAreas', { filledData: '1@255-' + Array(18).fill('0').join(':') + ' ' }), true);
        assert.strictEqual(await page.call('SwitchGridArea', { areaID: 1 }), true);
        await click(MIDDLE[0], MIDDLE[1]);
        assert.strictEqual(await page.call('DeleteAllGridArea', {}), true);
        assert.strictEqual(await page.call('EnableCheck', { bFlag: true }), true);
        await click(MIDDLE[0], MIDDLE[1]);
        assert.strictEqual(await page.call('EnableCheck', { bFlag: false }), true);
        assert.strictEqual(await page.call('SetRegionNum', { regionNum: 1 }), true);
        await h.screenInput(service.port, { type: 'down', x: AREA.left + 400, y: AREA.top + 350, button: 'left' });
        await h.screenInput(service.port, { type: 'move', x: AREA.left + 300, y: AREA.top + 250, button: 'left' });
        await h.screenInput(service.port, { type: 'move', x: AREA.left + 150, y: AREA.top + 150, button: 'left' });
        await h.screenInput(service.port, { type: 'up', x: AREA.left + 150, y: AREA.top + 150, button: 'left' });
        await page.event('SuperRegionDataChangeded');
        assert.strictEqual(await page.call('RemoveAllArea', {}), true);
        const id = await page.call('AddOneImage', { imageName: 'badge', posX: 4096, posY: 6000, pixelWidth: 1500 });
        assert.ok(id > 0, 'AddOneImage answered ' + id);
        assert.strictEqual(await page.call('RemoveAllImage', {}), true);
      }],
      ['afterwards a magnifier click still gives the page the point', magnifierClick],
      ['afterwards a labelling drag still leaves a stroke on the screen', labellingDrag],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
