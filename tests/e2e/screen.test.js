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

// The launcher's resident memory in bytes, from the kernel's view of the process.
function residentBytes(pid) {
  const status = require('fs').readFileSync('/proc/' + pid + '/status', 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) * 1024;
}

async function withLauncher(out, options, checks) {
  const service = await h.startPushport(out, options);
  try {
    return await h.runChecks(checks.map(([name, check]) => [name, async () => {
      try { await check(service.port, service); } finally { await closeOpened(); }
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
    ['in the pop-up mode a video area at the page\'s left or top edge shows again after the hide rectangle', async (port) => {
      const client = await h.openPageClient(WebSocket, port, opened);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 1), true);
      let id = 2;
      for (const [left, top] of [[0, 0], [0, 5], [5, 0]]) {
        assert.strictEqual(await result(client, 'ResizeVideoByDoc', { left: 0, top: -10000, width: 0, height: 0 }, id++), true);
        const inside = [left + 150, PAGE_TOP + top + 100];
        const hidden = await h.waitForScreen(port, (s) => h.nearColour(s.pixel(...inside), BROWSER_PAGE));
        assert.ok(!hidden.error, 'hidden before (' + left + ', ' + top + '): ' + hidden.error);
        assert.strictEqual(await result(client, 'ResizeVideoByDoc', { left, top, width: 300, height: 200 }, id++), true);
        const shown = await h.waitForScreen(port, (s) => !h.nearColour(s.pixel(...inside), BROWSER_PAGE));
        assert.ok(!shown.error, 'shown at (' + left + ', ' + top + '): ' + shown.error + ': ' + shown.pixel(...inside));
      }
    }],
    ['a page rectangle of 2e9 answers, costs no memory, and the next one places the window exactly', async (port, service) => {
      const client = await h.openPageClient(WebSocket, port, opened);
      assert.strictEqual(await result(client, 'CreatePluginWindow', { browser: 'chrome' }, 1), true);
      const huge = { left: 2e9, top: 2e9, width: 2e9, height: 2e9 };
      let id = 2;
      let afterSecond = 0;
      for (let call = 1; call <= 10; ++call) {
        const method = call % 2 === 0 ? 'ResizeVideo' : 'ResizeVideoByDoc';
        assert.strictEqual(await result(client, method, huge, id++), true, method + ' of 2e9');
        if (call === 2) { afterSecond = residentBytes(service.pid); }
      }
      const grown = residentBytes(service.pid) - afterSecond;
      assert.ok(grown < 8 * 1024 * 1024, 'the launcher grew by ' + grown + ' bytes over eight huge rectangles');
      assert.strictEqual(await result(client, 'ResizeVideoByDoc', { left: 10, top: 20, width: 300, height: 200 }, id++), true);
      // Exactly (10, 100) - (310, 300) on the screen: the pixels just inside differ from the page,
      // those just outside are the page's.
      const placed = (s) => !h.nearColour(s.pixel(11, PAGE_TOP + 21), BROWSER_PAGE) &&
        !h.nearColour(s.pixel(308, PAGE_TOP + 218), BROWSER_PAGE) &&
        h.nearColour(s.pixel(8, PAGE_TOP + 21), BROWSER_PAGE) && h.nearColour(s.pixel(11, PAGE_TOP + 18), BROWSER_PAGE) &&
        h.nearColour(s.pixel(312, PAGE_TOP + 218), BROWSER_PAGE) && h.nearColour(s.pixel(308, PAGE_TOP + 222), BROWSER_PAGE);
      const screen = await h.waitForScreen(port, placed);
      assert.ok(!screen.error, 'placed exactly: ' + screen.error);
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
