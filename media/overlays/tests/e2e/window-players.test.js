// What is laid over a window follows the video that opens there, over each of four windows, seen on
// the screen picture: a picture the page adds while a window shows no video shows once its video
// plays, and so does one added after its video closed; a magnifier mode on a window that plays
// nothing answers false, also on a window whose earlier mode went with its closed video; the wall
// the page binds to window 1 moves to window 2 when the page binds the same page there.
'use strict';
const assert = require('assert');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, openWindows, loginDevice } = require('../../../../tests/e2e/lib/live');
const { VIDEO, pointIn, cellOf, playFourChannels } = require('../../../../tests/e2e/lib/grid');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

const NODES = [0, 1, 2, 3];
// The installed picture "badge" of the resource folder, and the lens of the wall's background picture.
const isBadge = (p) => h.nearColour(p, [230, 40, 200], 40);
const isGlass = (p) => h.nearColour(p, [96, 128, 160], 30);
// The left and the right half of window `node`'s cell, where the pictures of the two rounds lie.
const halfOf = (node, right) => {
  const cell = cellOf(node);
  const width = Math.floor(cell.width / 2);
  return { left: cell.left + (right ? width : 0), top: cell.top, width, height: cell.height };
};
const PICTURES = [{ posX: 600, right: false }, { posX: 4700, right: true }];
const BADGE_PIXELS = 1000;

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so', 'Res/badge.png']);
  const service = await h.startPushport(out);
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 20000 });
    const input = (type, point) => h.screenInput(service.port, Object.assign({ type, button: 'left' }, point));
    const selected = () => { const all = page.eventsNamed('SelectedView'); return all.length ? all[all.length - 1].nodeIndex : -1; };
    const select = async (node) => {
      if (await page.call('GetSelectedNodeIndex', {}) === node) { return; }
      await input('down', pointIn(node, 0.5, 0.85));
      await input('up', pointIn(node, 0.5, 0.85));
      await page.until(() => (selected() === node ? true : undefined), 10000, 'window ' + node + ' selected');
    };
    const badges = (s, right) => NODES.map((node) => h.countPixels(s, halfOf(node, right), isBadge));
    let players = [];
    const playAll = async () => { players = await playFourChannels(page, service.port, deviceId); };
    const closeAll = async () => {
      for (const node of NODES) {
        assert.strictEqual(await page.call('ClosePlayer', { playerID: players[node] }), true, 'window ' + node);
      }
      const shareOf = (s, node) => h.countPixels(s, cellOf(node), (p) => h.nearColour(p, CHANNEL_COLOURS[node], 30));
      const closed = await h.waitForScreen(service.port, (s) => NODES.every((node) => shareOf(s, node) < 200), 10000);
      assert.ok(!closed.error, closed.error + ': channel pixels ' + NODES.map((node) => shareOf(closed, node)));
    };
    // Each window gets a badge in the half of its cell this round places it; the magnifier answers
    // false on every window, as none plays.
    const addWhileNoVideo = async (round) => {
      for (const node of NODES) {
        await select(node);
        assert.strictEqual(await page.call('SetEnlargeMode', { nodeIndex: node, mode: 'video' }), false, 'magnifier on window ' + node);
        const id = await page.call('AddOneImage', { imageName: 'badge', posX: PICTURES[round].posX, posY: 5000, pixelWidth: 3000 });
        assert.ok(id > 0, 'AddOneImage on window ' + node + ' answered ' + id);
      }
    };
    const expectBadges = async (round, what) => {
      const { right } = PICTURES[round];
      const screen = await h.waitForScreen(service.port, (s) => badges(s, right).every((n) => n > BADGE_PIXELS) &&
                                                               badges(s, !right).every((n) => n < 50), 15000);
      assert.ok(!screen.error, what + ': badge pixels per window ' + JSON.stringify(badges(screen, right)) +
                ', in the other half ' + JSON.stringify(badges(screen, !right)));
    };
    let deviceId = 0;
    ok = await h.runChecks([
      ['four windows without video, the device logged in', async () => {
        await openWindows(page, VIDEO, 4);
        deviceId = await loginDevice(page);
      }],
      ['a picture added to each window before its video opens shows once the video plays; a magnifier there answered false', async () => {
        await addWhileNoVideo(0);
        await playAll();
        await expectBadges(0, 'the videos play');
      }],
      ['after the videos close a magnifier mode answers false, and a picture added then shows once they play again', async () => {
        for (const node of NODES) {
          assert.strictEqual(await page.call('SetEnlargeMode', { nodeIndex: node, mode: 'video' }), true, 'magnifier on playing window ' + node);
        }
        await closeAll();
        assert.strictEqual(await page.call('RemoveAllImage', {}), true);
        await addWhileNoVideo(1);
        await playAll();
        await expectBadges(1, 'the videos play again');
      }],
      ['the wall bound to window 1 moves to window 2 with the same page', async () => {
        const glass = (s) => NODES.map((node) => h.countPixels(s, cellOf(node), isGlass));
        const before = glass(await h.screenPicture(service.port));
        assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Multi', node: 1 }), true);
        const onOne = await h.waitForScreen(service.port, (s) => glass(s)[1] > before[1] + 300, 10000);
        assert.ok(!onOne.error, onOne.error + ': lens pixels per window ' + JSON.stringify(glass(onOne)) + ' (before ' + JSON.stringify(before) + ')');
        assert.strictEqual(await page.call('EnableRenderViewLayout', { page: 'Multi', node: 2 }), true);
        const moved = await h.waitForScreen(service.port, (s) => glass(s)[2] > before[2] + 300 && glass(s)[1] < before[1] + 40, 10000);
        assert.ok(!moved.error, moved.error + ': lens pixels per window ' + JSON.stringify(glass(moved)) + ' (before ' + JSON.stringify(before) + ')');
        assert.strictEqual(await page.call('UnableRenderViewLayout', {}), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
