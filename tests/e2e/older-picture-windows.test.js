// The older interface's picture over the video, seen on the screen picture: on a display of four
// windows, "ShowImageInWindow" after a click on window 1, 2 and 3 shows the picture over the window
// clicked and over no other; a picture it cannot read answers false and leaves the picture shown
// where it was.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { VIDEO, pointIn, cellOf } = require('./lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const NODES = [0, 1, 2, 3];
// The installed picture "badge" of the resource folder, copied into the page's folder.
const isBadge = (p) => h.nearColour(p, [230, 40, 200], 40);

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Tilebridge.so', 'Panekit.so', 'Res/badge.png']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'older-picture-windows-'));
  const picture = path.join(folder, 'badge.png');
  fs.copyFileSync(path.join(out, 'Res', 'badge.png'), picture);
  const service = await h.startPushport(out, { settings: { pageFileFolders: [folder] } });
  const opened = [];
  let ok = false;
  try {
    const page = new h.PageSession((await h.openPageClient(WebSocket, service.port, opened)).socket, { callMs: 20000 });
    const input = (type, point) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, point));
    const selected = () => { const all = page.eventsNamed('SelectedView'); return all.length ? all[all.length - 1].nodeIndex : -1; };
    const clickOn = async (node) => {
      await input('down', pointIn(node, 0.5, 0.5));
      await input('up', pointIn(node, 0.5, 0.5));
      await page.until(() => (selected() === node ? true : undefined), 10000, 'window ' + node + ' selected');
    };
    const badges = (s) => NODES.map((node) => h.countPixels(s, cellOf(node), isBadge));
    // The 64 x 32 picture lies in the window's cell (its edges blur in the screen's JPEG).
    const covered = (count) => count > 1000;
    ok = await h.runChecks([
        [
            'the older page makes a display of four windows',
            async () => {
                assert.strictEqual(await page.call('CreatePluginWindow', {browser: 'chrome'}), true);
                assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
                assert.strictEqual(await page.call('SetWebType', {info: 'gen4.0'}), true);
                assert.strictEqual(await page.call('CreateMultiNodeDisplay', {num: 4}), true);
            }
        ],
        [
            'after a click on window 1, 2 and 3 the picture shows over the window clicked and over no other',
            async () => {
                for (const node of [1, 2, 3]) {
                    await clickOn(node);
                    assert.strictEqual(
                        await page.call('ShowImageInWindow', {Path: picture, enable: true}), true,
                        'window ' + node);
                    const screen = await h.waitForScreen(
                        service.port,
                        (s) => badges(s).every((count, n) => (n === node ? covered(count) : count < 50)),
                        10000);
                    assert.ok(
                        !screen.error,
                        'window ' + node + ': ' + screen.error + ': picture pixels per window ' +
                            JSON.stringify(badges(screen)));
                }
            }
        ],
        [
            'a picture that cannot be read answers false and leaves the picture over window 3 as it was',
            async () => {
                await clickOn(0);
                assert.strictEqual(
                    await page.call(
                        'ShowImageInWindow', {Path: path.join(folder, 'missing.png'), enable: true}),
                    false);
                const screen = await h.waitForScreen(
                    service.port,
                    (s) => badges(s).every((count, n) => (n === 3 ? covered(count) : count < 50)), 10000);
                assert.ok(
                    !screen.error,
                    screen.error + ': picture pixels per window ' + JSON.stringify(badges(screen)));
            }
        ],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
