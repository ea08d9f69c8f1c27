// Pens, markers and radii two billion pixels wide from a page leave the launcher answering: over a
// live window, a free-hand stroke of that thickness, and the magnifier's "rect", "cross" and
// "spot" markers with that radius and then with that width; after each, "GetVersion" answers
// within a second (a hang guard, not a speed check).
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { openOneWindow, loginDevice, connectLive } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The one video window lies at the page's (0, 0) inside the simulated browser's page, which starts 80
// pixels down the screen.
const AREA = { left: 0, top: 80, width: 640, height: 480 };
const MIDDLE = [AREA.left + AREA.width / 2, AREA.top + AREA.height / 2];
const HUGE = 2000000000;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 10000, callMs: 10000 });
    const input = (type, x, y) => h.screenInput(service.port, { type, x, y, button: 'left' });
    // A few frames drawn with it, then the launcher still answers at once.
    const stillAnswers = async (what) => {
      await h.sleep(400);
      const version = await page.call('GetVersion', {}, 1000);
      assert.ok(typeof version === 'string' || version === null, what + ': GetVersion answered ' + JSON.stringify(version));
    };
    const markers = ['rect', 'cross', 'spot'].flatMap((shape) => [
      [shape, '{"color": [255, 0, 0, 255], "radius": ' + HUGE + '}', 'radius'],
      [shape, '{"color": [255, 0, 0, 255], "radius": 6, "bold": ' + HUGE + '}', 'width']]);
    ok = await h.runChecks([
      ['live video in one window', async () => {
        await openOneWindow(page, { left: 0, top: 0, width: 640, height: 480 });
        const deviceId = await loginDevice(page);
        await connectLive(page, deviceId);
        await page.event('RealTimeVideoStateChanged', (p) => p.state === 1);
      }],
      ['a free-hand stroke of thickness ' + HUGE + ' leaves the launcher answering', async () => {
        assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: true }), true);
        assert.strictEqual(await page.call('SetMouseDrawPen', { red: 0, green: 255, blue: 0, alpha: 255, thickness: HUGE }), true);
        await input('down', 200, AREA.top + 200);
        for (let x = 240; x <= 440; x += 40) { await input('move', x, AREA.top + 210); }
        await input('up', 440, AREA.top + 210);
        await stillAnswers('after the stroke');
        assert.strictEqual(await page.call('SetMouseDrawEnable', { enable: false }), true);
      }],
      ...markers.map(([shape, param, what]) => ['the magnifier\'s "' + shape + '" marker with ' + what + ' ' + HUGE + ' leaves the launcher answering', async () => {
        assert.strictEqual(await page.call('SetEnlargeMode', { nodeIndex: 0, mode: 'video' }), true);
        assert.strictEqual(await page.call('SetEnlargeMouseOpt', { nodeIndex: 0, select: false, scroll: true, drag: true }), true);
        assert.strictEqual(await page.call('BeginEnlargeShape', { nodeIndex: 0, shape, param }), true);
        const before = page.eventsNamed('EnlargePoint').length;
        await input('down', MIDDLE[0], MIDDLE[1]);
        await input('up', MIDDLE[0], MIDDLE[1]);
        await page.waitForEvents('EnlargePoint', before + 1);
        await stillAnswers('after the ' + shape + ' marker');
        assert.strictEqual(await page.call('EndEnlargeShape', { nodeIndex: 0 }), true);
      }]),
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
