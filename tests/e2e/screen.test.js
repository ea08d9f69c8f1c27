// The simulated screen seen from outside: the picture at /screen.jpg shows the browser windows of
// the simulated desktop and the video window where the page puts it; /screen/input takes the mouse;
// a launcher without a browser, or whose browser title lacks the tab name, finds no browser.
'use strict';
const assert = require('assert');
const h = require('./lib/harness');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The colours the platform paints the simulated desktop with (platform/Screen.h).
const DESKTOP = [58, 110, 165];
const BROWSER_FRAME = [128, 134, 145];
const BROWSER_PAGE = [200, 214, 232];
// The default browser window: 1280 x 800 at the screen's corner, its page from y = 80.
const PAGE_TOP = 80;

const opened = [];
async function closeOpened() {
  for (const socket of opened.splice(0)) { socket.terminate(); }
  h.RawClient.destroyAll();
}

async function result(client, method, params, id) {
  const reply = JSON.parse(await client.call(method, params, id));
  assert.strictEqual(reply.id, id, method + ': ' + JSON.stringify(reply));
  return reply.result;
}

async function withLauncher(out, options, checks) {
  const service = await h.startPushport(out, options);
  try {
    return await h.runChecks(checks.map(([name, check]) => [name, async () => {
      try { await check(service.port); } finally { await closeOpened(); }
    }]));
  } finally {
    await service.stop();
  }
}

async function main() {
  const out = h.requireInstall();
  let ok = await withLauncher(out, {}, [
    ['/screen.jpg is the screen as a JPEG, never cached, and only for this service\'s Host', async (port) => {
      const reply = await h.httpRequest(port, { path: '/screen.jpg' });
      assert.strictEqual(reply.status, 200);
      assert.strictEqual(reply.headers['content-type'], 'image/jpeg');
      assert.strictEqual(reply.headers['cache-control'], 'no-store');
      const screen = await h.screenPicture(port);
      assert.deepStrictEqual([screen.width, screen.height], [1920, 1080]);
      assert.ok(h.nearColour(screen.pixel(20, 20), BROWSER_FRAME), 'browser frame: ' + screen.pixel(20, 20));
      assert.ok(h.nearColour(screen.pixel(640, 400), BROWSER_PAGE), 'browser page: ' + screen.pixel(640, 400));
      assert.ok(h.nearColour(screen.pixel(1600, 900), DESKTOP), 'desktop: ' + screen.pixel(1600, 900));
      const refused = await h.httpRequest(port, { path: '/screen.jpg', headers: { Host: 'attacker.example:' + port } });
      assert.strictEqual(refused.status, 403);
    }],
    ['the video window shows where the page puts it and takes the mouse there', async (port) => {
      const client = await h.openPageClient(WebSocket, port, opened);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 1), true);
      assert.strictEqual(await result(client, 'ResizeVideoByDoc', { left: 10, top: 20, width: 300, height: 200 }, 2), true);
      // The window lies at the page's (10, 20) inside the browser's page window: (10, 100) - (310, 300).
      const inside = [160, PAGE_TOP + 120];
      const shown = await h.waitForScreen(port, (s) => !h.nearColour(s.pixel(...inside), BROWSER_PAGE));
      assert.ok(!shown.error, shown.error + ': ' + shown.pixel(...inside));
      assert.ok(h.nearColour(shown.pixel(5, PAGE_TOP + 15), BROWSER_PAGE), 'page beside the window');
      assert.ok(h.nearColour(shown.pixel(400, PAGE_TOP + 120), BROWSER_PAGE), 'page right of the window');

      const click = await h.screenInput(port, { type: 'down', x: inside[0], y: inside[1], button: 'left' });
      assert.deepStrictEqual(click, { status: 200, json: { delivered: true } });
      assert.deepStrictEqual((await h.screenInput(port, { type: 'up', x: inside[0], y: inside[1] })).json, { delivered: true });
      // The browser's own page is another program's window: the input is not ours to take.
      assert.deepStrictEqual((await h.screenInput(port, { type: 'move', x: 900, y: 600 })).json, { delivered: false });
      assert.strictEqual((await h.screenInput(port, { type: 'down', x: 'left', y: 3 })).status, 400);
      assert.strictEqual((await h.screenInput(port, { type: 'tap', x: 1, y: 3 })).status, 400);

      assert.strictEqual(await result(client, 'ShowWindow', { show: false }, 3), true);
      const hidden = await h.waitForScreen(port, (s) => h.nearColour(s.pixel(...inside), BROWSER_PAGE));
      assert.ok(!hidden.error, hidden.error + ': ' + hidden.pixel(...inside));
    }],
  ]);

  ok = await withLauncher(out, { settings: { browserWindows: [] } }, [
    ['without a browser window "CreatePluginWindow" answers false and the screen is bare', async (port) => {
      const client = await h.openPageClient(WebSocket, port, opened);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 1), false);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'firefox' }, 2), false);
      const screen = await h.screenPicture(port);
      assert.ok(h.nearColour(screen.pixel(20, 20), DESKTOP), 'desktop: ' + screen.pixel(20, 20));
      assert.deepStrictEqual((await h.screenInput(port, { type: 'down', x: 20, y: 20 })).json, { delivered: false });
    }],
  ]) && ok;

  ok = await withLauncher(out, { settings: { browserTitleFollowsTab: false }, env: { PUSHPORT_SCREEN_PICTURE: '0' } }, [
    ['with no browser title holding the tab name "CreatePluginWindow" answers false until one does', async (port) => {
      const client = await h.openPageClient(WebSocket, port, opened);
      assert.strictEqual(await result(client, 'SetTabName', { tabName: 'Cameras' }, 1), true);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 2), false);
      // The simulated browser's title stays "New Tab - Simulated browser".
      assert.strictEqual(await result(client, 'SetTabName', { tabName: 'New Tab' }, 3), true);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 4), true);
    }],
    ['with the screen picture off, both screen paths answer 404', async (port) => {
      assert.strictEqual((await h.httpRequest(port, { path: '/screen.jpg' })).status, 404);
      assert.strictEqual((await h.screenInput(port, { type: 'down', x: 20, y: 20 })).status, 404);
    }],
  ]) && ok;
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
