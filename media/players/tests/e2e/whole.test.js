// The display leaves every window whole, seen from a page over the WebSocket: live video in two
// windows of four, a split mode moved from one window to the other and ended with its player, page
// ratios that are no ratio, a page's text over a playing window and pictures that cannot be read.
// The screen picture and the play library's call log show what the user meets.
'use strict';
const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('../../../../tests/e2e/lib/harness');
const { CHANNEL_COLOURS, loginDevice, findWindow } = require('../../../../tests/e2e/lib/live');

let WebSocket;
try { WebSocket = require('ws'); require('jpeg-js'); } catch (error) { h.skip('the ws and jpeg-js packages are not installed (npm ci)'); }

// The plugin window on the page, which starts 80 pixels down the screen: four windows of 640 x 480.
const VIDEO = { left: 0, top: 0, width: 1280, height: 960 };
const PAGE_TOP = 80;
// The moving bar of the device's frames (sdkshelf/wirelink/FramePainter.cpp): across the picture's
// middle, from half its height to 0.55.
const BAR = [250, 200, 40];

// Cell `node` of the 2 x 2 grid on the screen.
function cellOf(node) {
  return { left: VIDEO.left + (node % 2) * (VIDEO.width / 2), top: PAGE_TOP + VIDEO.top + Math.floor(node / 2) * (VIDEO.height / 2),
           width: VIDEO.width / 2, height: VIDEO.height / 2 };
}

// Whether a pixel near the bar's colour lies in the window's rows `from` to `to` and columns up
// to `right` (fractions of the window).
function barIn(screen, win, from, to, right = 1) {
  for (let y = Math.round(win.top + from * win.height); y < win.top + to * win.height; ++y) {
    for (let x = win.left; x < win.left + right * win.width; x += 2) {
      if (h.nearColour(screen.pixel(x, y), BAR, 60)) { return true; }
    }
  }
  return false;
}

// The whole picture has its bar across its middle and nowhere above. "One plus three" shows the
// full view at half size in the top-left quarter, its bar a quarter down; "one plus five" shows it
// over two thirds, its bar a third down.
const whole = (s, win) => barIn(s, win, 0.47, 0.62) && !barIn(s, win, 0.18, 0.44);
const SPLIT_BAR = { OnePlusThree: [0.2, 0.31, 0.5], OnePlusFive: [0.31, 0.41, 0.66] };
const split = (s, win, mode) => barIn(s, win, ...SPLIT_BAR[mode]);

// The share of sample points of the window near the channel's colour.
function channelShare(screen, win) {
  let near = 0;
  let all = 0;
  for (let fy = 0.2; fy < 0.45; fy += 0.05) {
    for (let fx = 0.1; fx < 0.95; fx += 0.1) {
      ++all;
      if (h.nearColour(screen.pixel(Math.round(win.left + fx * win.width), Math.round(win.top + fy * win.height)), CHANNEL_COLOURS[0], 30)) { ++near; }
    }
  }
  return near / all;
}

// The white pixels (a window text) in a band across the window's centre. The bar crosses it too,
// but neither the bar nor its edges on the blue picture are near white.
function whiteAtCentre(screen, win) {
  let count = 0;
  const cy = Math.round(win.top + win.height / 2);
  for (let y = cy - 10; y < cy + 10; ++y) {
    for (let x = Math.round(win.left + 0.2 * win.width); x < win.left + 0.8 * win.width; ++x) {
      if (Math.min(...screen.pixel(x, y)) > 180) { ++count; }
    }
  }
  return count;
}
const TEXT_PIXELS = 15;

function logLines(logFile) {
  return (fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8') : '').split('\n');
}

// The port of the last `REEL_SplitProc(port, mode)` in the log.
function splitPort(logFile, mode) {
  const ports = logLines(logFile).map((line) => /^REEL_SplitProc\((\d+),(\d+)\)$/.exec(line))
    .filter((m) => m && Number(m[2]) === mode).map((m) => Number(m[1]));
  assert.ok(ports.length > 0, 'no REEL_SplitProc(port,' + mode + ') in the log');
  return ports[ports.length - 1];
}

async function main() {
  const out = h.requireInstall(['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Sdkshelf/Sketchlay.so', 'Panekit.so']);
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'whole-e2e-'));
  const logFile = path.join(folder, 'calls.log');
  const service = await h.startPushport(out, { env: { WIRELINK_CALL_LOG: logFile } });
  const opened = [];
  let ok = false;
  try {
    const page = await h.openPageSession(WebSocket, service.port, opened, { waitMs: 15000, callMs: 15000 });
    const windows = [];
    const players = [];
    let deviceId = 0;
    const connect = async (node) => {
      const heard = page.eventsNamed('RealTimeVideoStateChanged').length;
      // One window shows a channel's stream: window 1 takes the channel's other one.
      const player = await page.call('ConnectRealVideo', { deviceID: deviceId, nodeIndex: node, viewIndex: 0, channel: 0, stream: node === 0 ? 1 : 0, protocol: 0 });
      assert.ok(player > 0, 'ConnectRealVideo answered ' + player);
      await page.until(() => (page.eventsNamed('RealTimeVideoStateChanged').slice(heard)
        .some((p) => p.nodeIndex === node && p.state === 1) ? true : undefined), 15000, 'the first picture of window ' + node);
      return player;
    };
    const select = async (node) => assert.strictEqual(await page.call('SelectVideoWindow', { nodeIndex: node }), true);
    const showMode = (mode) => page.call('SetShowMultiScreenMode', { mode });
    const waitFor = async (test, what) => {
      const screen = await h.waitForScreen(service.port, test, 10000);
      if (screen.error && process.env.WHOLE_SCREEN_FILE) {
        fs.writeFileSync(process.env.WHOLE_SCREEN_FILE, (await h.httpRequest(service.port, { path: '/screen.jpg' })).body);
      }
      assert.ok(!screen.error, screen.error + ': ' + (typeof what === 'function' ? what(screen) : what));
      return screen;
    };
    ok = await h.runChecks([
      ['live video in windows 0 and 1 of four, each picture whole', async () => {
        assert.strictEqual(await page.call('CreatePluginWindow', { browser: 'chrome' }), true);
        assert.strictEqual(await page.call('ResizeVideoByDoc', VIDEO), true);
        assert.strictEqual(await page.call('SetNetProtocolType', { protocol: 'Protocol2' }), true);
        await page.call('NoticeInitializedSignal', {});
        assert.strictEqual(await page.call('CreateMultiNodeDisplay', { num: 4 }), true);
        deviceId = await loginDevice(page);
        players[0] = await connect(0);
        players[1] = await connect(1);
        // Where each picture lies, once both have taken their source's shape: the page heard both
        // sizes, and two screens agree.
        await page.until(() => (page.eventsNamed('ResolutionChange').filter((p) => p.width > 0).length >= 2 ? true : undefined),
                         15000, 'both sources\' sizes');
        let earlier = '';
        await waitFor((s) => {
          const seen = [0, 1].map((n) => findWindow(s, cellOf(n)));
          const same = JSON.stringify(seen) === earlier;
          earlier = JSON.stringify(seen);
          windows.splice(0, 2, ...seen);
          return same && seen.every((w) => w.width > 300 && w.height > 200 && whole(s, w));
        }, (s) => 'both pictures ' + JSON.stringify(windows) + ' bar ' + windows.map((w) => [barIn(s, w, 0.47, 0.62), barIn(s, w, 0.18, 0.44)]));
      }],
      ['a split mode moved from window 0 to window 1 leaves window 0 whole', async () => {
        await select(0);
        assert.strictEqual(await showMode('OnePlusThree'), true);
        await waitFor((s) => split(s, windows[0], 'OnePlusThree'), 'window 0 in "one plus three"');
        const port0 = splitPort(logFile, 1);
        const before = logLines(logFile).length;
        await select(1);
        assert.strictEqual(await showMode('OnePlusFive'), true);
        await waitFor((s) => split(s, windows[1], 'OnePlusFive') && whole(s, windows[0]), 'window 0 whole, window 1 in "one plus five"');
        assert.ok(logLines(logFile).slice(before).includes('REEL_SplitProc(' + port0 + ',0)'), 'window 0 set back to split mode 0');
      }],
      ['"Original" asked for window 0 also makes window 1 whole: the one mode was there', async () => {
        await select(0);
        assert.strictEqual(await showMode('Original'), true);
        await waitFor((s) => whole(s, windows[0]) && whole(s, windows[1]), 'both windows whole');
      }],
      ['the split mode ends with window 1\'s player; live video opened there again comes whole', async () => {
        await select(1);
        assert.strictEqual(await showMode('OnePlusFive'), true);
        await waitFor((s) => split(s, windows[1], 'OnePlusFive'), 'window 1 in "one plus five"');
        const port1 = splitPort(logFile, 2);
        assert.strictEqual(await page.call('ClosePlayer', { playerID: players[1] }), true);
        const closed = logLines(logFile).length;
        await h.sleep(1000);
        players[1] = await connect(1);
        await waitFor((s) => whole(s, windows[1]), 'window 1 whole');
        await h.sleep(1000);
        const after = logLines(logFile).slice(closed).filter((line) => line.startsWith('REEL_SplitProc'));
        assert.deepStrictEqual(after, [], 'port ' + port1 + ' was split; after its close the play library heard');
        assert.strictEqual(await showMode('Original'), true, 'the reopened window plays');
      }],
      ['a ratio with a width or height of 0 or below leaves the video filling its area', async () => {
        assert.strictEqual(await page.call('SetDisplayRadioOfVideo', { nodeIndex: 0, mode: 0, width: 0, height: 0 }), true);
        let filled = null;
        await waitFor((s) => { filled = findWindow(s, cellOf(0)); return filled.width > 600 && filled.height > 400 && whole(s, filled); },
                      'mode 0 fills the area');
        for (const [width, height] of [[-16, 9], [16, -9], [0, 9], [2147483647, -1]]) {
          assert.strictEqual(await page.call('SetDisplayRadioOfVideo', { nodeIndex: 0, mode: 2, width, height }), true);
          await h.sleep(300);
          let seen = null;
          await waitFor((s) => {
            seen = findWindow(s, cellOf(0));
            return ['left', 'top', 'width', 'height'].every((k) => Math.abs(seen[k] - filled[k]) <= 2) && channelShare(s, seen) > 0.6;
          }, width + ':' + height + ' gave ' + JSON.stringify(seen) + ', mode 0 ' + JSON.stringify(filled));
        }
        assert.strictEqual(await page.call('SetDisplayRadioOfVideo', { nodeIndex: 0, mode: 1, width: 0, height: 0 }), true);
        let kept = null;
        await waitFor((s) => { kept = findWindow(s, cellOf(0)); return ['left', 'top', 'width', 'height'].every((k) => Math.abs(kept[k] - windows[0][k]) <= 2); },
                      () => 'the source\'s shape again: ' + JSON.stringify(kept) + ', at first ' + JSON.stringify(windows[0]));
      }],
      ['a page\'s text over the playing window 0 is still shown 3 s later', async () => {
        await waitFor((s) => whiteAtCentre(s, windows[0]) <= 2, 'no text yet');
        assert.strictEqual(await page.call('SetVideoWindowText', { nodeIndex: 0, text: 'HELLO-TEXT' }), true);
        await waitFor((s) => whiteAtCentre(s, windows[0]) >= TEXT_PIXELS, (s) => 'the text: ' + whiteAtCentre(s, windows[0]) + ' white pixels');
        await h.sleep(3000);
        const screen = await h.screenPicture(service.port);
        assert.ok(whiteAtCentre(screen, windows[0]) >= TEXT_PIXELS, 'the text 3 s later: ' + whiteAtCentre(screen, windows[0]) + ' white pixels');
        assert.ok(channelShare(screen, windows[0]) > 0.6, 'over the playing video');
        assert.strictEqual(await page.call('SetVideoWindowText', { nodeIndex: 0, text: '' }), true);
        await waitFor((s) => whiteAtCentre(s, windows[0]) <= 2, 'the text gone');
      }],
      ['a picture that cannot be read answers 0 and the live video still shows', async () => {
        for (const [mode, file] of [[1, path.join(folder, 'missing.jpg')], [0, ''], [2, logFile]]) {
          assert.strictEqual(await page.call('ShowPictureOnWnd', { node: 0, mode, path: file }), 0, mode + ' ' + file);
        }
        await h.sleep(500);
        await waitFor((s) => whole(s, windows[0]) && channelShare(s, windows[0]) > 0.6, 'window 0\'s live video');
        assert.strictEqual(await showMode('Original'), true, 'window 0 still plays');
        assert.strictEqual(await page.call('ClosePlayer', { playerID: players[0] }), true);
        assert.strictEqual(await page.call('ClosePlayer', { playerID: players[1] }), true);
      }],
    ]);
  } finally {
    for (const socket of opened) { socket.terminate(); }
    await service.stop();
    fs.rmSync(folder, { recursive: true, force: true });
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
