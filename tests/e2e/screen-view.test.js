// The example page's screen view as the service hears it, with every request held until the test
// lets it arrive: a slow service must not cost a quick drag its moves. Moves that come while one is
// on its way are passed over, but the newest goes before the release, and all arrive in order.
'use strict';
const assert = require('assert');
const path = require('path');
const h = require('./lib/harness');
const { PAGE_DIR } = require('./lib/page');

// A page element that keeps its listeners, and a fetch whose requests wait for `arrive`.
function fakePage() {
  const listeners = {};
  const element = {
    dataset: {},
    style: {},
    addEventListener: (type, listener) => { listeners[type] = listener; },
    getBoundingClientRect: () => ({ left: 0, top: 0, width: 640, height: 480 }),
  };
  const requests = [];
  const arrived = [];
  globalThis.fetch = (url, options) => new Promise((resolve) => {
    requests.push(() => { arrived.push(JSON.parse(options.body)); resolve({}); });
  });
  // Lets the oldest waiting request arrive, and the page's promises run on.
  const arrive = async () => {
    for (let turn = 0; turn < 20 && requests.length === 0; ++turn) { await h.sleep(1); }
    assert.ok(requests.length > 0, 'no request is waiting; the service heard ' + JSON.stringify(arrived));
    requests.shift()();
    await h.sleep(1);
  };
  const mouse = (type, x, y) => listeners[type]({ clientX: x, clientY: y, button: 0, preventDefault() {} });
  return { element, requests, arrived, arrive, mouse };
}

async function main() {
  require(path.join(PAGE_DIR, 'screen-view.js'));
  const { ScreenView } = globalThis;
  const ok = await h.runChecks([
    ['a drag whose moves all come while the move before the press is on its way still moves, and ends where the mouse was', async () => {
      const page = fakePage();
      new ScreenView(page.element, { service: 'http://127.0.0.1:1' });
      page.mouse('mousemove', 10, 10);
      page.mouse('mousedown', 10, 10);
      for (let step = 1; step <= 8; ++step) { page.mouse('mousemove', 10 + step * 10, 10 + step * 5); }
      page.mouse('mouseup', 90, 50);
      while (page.arrived.length < 4) { await page.arrive(); }
      assert.deepStrictEqual(page.arrived.map((a) => a.type + ' ' + a.x + ',' + a.y),
                             ['move 10,90', 'down 10,90', 'move 90,130', 'up 90,130']);
      await h.sleep(5);
      assert.strictEqual(page.requests.length, 0, 'a move was sent twice');
    }],
    ['a move held while one is on its way goes once that one has arrived', async () => {
      const page = fakePage();
      new ScreenView(page.element, { service: 'http://127.0.0.1:1' });
      page.mouse('mousemove', 1, 1);
      page.mouse('mousemove', 2, 2);
      page.mouse('mousemove', 3, 3);
      await page.arrive();
      await page.arrive();
      assert.deepStrictEqual(page.arrived.map((a) => a.x + ',' + a.y), ['1,81', '3,83']);
      await h.sleep(5);
      assert.strictEqual(page.requests.length, 0, 'the passed-over move was sent');
    }],
  ]);
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
