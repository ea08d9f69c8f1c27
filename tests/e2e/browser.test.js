// The example page in headless Chromium: it connects to the launcher's service, chooses
// "Protocol2" and shows replies from the bus.
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const h = require('./lib/harness');
const { requireChromium, runPageChecks } = require('./lib/page');

async function main() {
  const out = h.requireInstall();
  const chromium = requireChromium();

  // The sample library's pictures lie in a folder the launcher's settings let a page use.
  const libraryFolder = fs.mkdtempSync(path.join(os.tmpdir(), 'page-samples-'));
  const run = {
    query: '&auto=1',
    service: { settings: { pageFileFolders: [libraryFolder] } },
    cleanUp: () => fs.rmSync(libraryFolder, { recursive: true, force: true }),
  };
  await runPageChecks(out, chromium, run, async ({ page, url, service }) => {
    return [
      ['before it connects, the page offers no call', async () => {
        await page.goto(url.replace('&auto=1', ''));
        for (const button of ['#window', '#call', '#login']) {
          if (!(await page.isDisabled(button))) { throw new Error(button + ' is enabled before the page connected'); }
        }
        await page.click('#connect');
        await page.waitForFunction(() => !document.getElementById('calls').disabled, null, { timeout: 5000 });
      }],
      ['the page connects, calls host methods and shows the replies', async () => {
        await page.goto(url);
        await page.waitForSelector('body[data-done]', { timeout: 15000 });
        const done = await page.getAttribute('body', 'data-done');
        if (done !== '1') { throw new Error('the page could not connect: ' + (await page.textContent('#log'))); }
        const capability = await page.getAttribute('.reply-mark[data-method="ConfirmSupportCapability"]', 'data-result');
        if (capability !== 'true') { throw new Error('ConfirmSupportCapability shown as ' + capability); }
        // With the media component installed, the window loads it and the protocol choice succeeds.
        if (fs.existsSync(path.join(out, 'Avcore.so'))) {
          const protocol = await page.getAttribute('.reply-mark[data-method="SetNetProtocolType"]', 'data-result', { timeout: 10000 });
          if (protocol !== 'true') { throw new Error('SetNetProtocolType shown as ' + protocol + ': ' + (await page.textContent('#log'))); }
        }
        const version = await page.$('.reply-mark[data-method="GetVersion"]');
        if (!version) { throw new Error('no GetVersion reply shown: ' + (await page.textContent('#log'))); }
        const unknown = await page.getAttribute('.failure-mark[data-method="NoSuchMethod"]', 'data-error');
        if (!unknown || !unknown.startsWith('ExceptionCode 1')) { throw new Error('NoSuchMethod shown as ' + unknown); }
        if (process.env.PP_E2E_SCREENSHOT) { await page.screenshot({ path: process.env.PP_E2E_SCREENSHOT }); }
      }],
      ['the video area shows the screen picture where the video window lies and forwards the mouse', async () => {
        await page.waitForFunction(() => Number(document.getElementById('video').dataset.screenFrames) >= 2, null, { timeout: 5000 });
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        // The simulated browser's page window starts 80 pixels down the screen.
        const centre = { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
        const screen = await h.waitForScreen(service.port, (s) => !h.nearColour(s.pixel(centre.x, centre.y + 80), [200, 214, 232]));
        if (screen.error) { throw new Error('no video window under the video area: ' + screen.error); }
        const sent = page.waitForRequest((r) => r.url().endsWith('/screen/input') && JSON.parse(r.postData()).type === 'down');
        await page.mouse.click(centre.x, centre.y);
        const request = await sent;
        const action = JSON.parse(request.postData());
        if (action.x !== centre.x || action.y !== centre.y + 80 || action.button !== 'left') {
          throw new Error('the click went out as ' + JSON.stringify(action));
        }
        const response = await request.response();
        if (!response || response.status() !== 200) { throw new Error('the service answered ' + (response && response.status())); }
      }],
      ['the page searches a day, plays a record in a window, steers it and groups two windows', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { return; }
        await page.goto(url + '&playback=1');
        await page.waitForSelector('body[data-done]', { timeout: 60000 });
        const playback = await page.getAttribute('body', 'data-playback');
        if (playback !== '1') { throw new Error('the sample playback failed: ' + (await page.textContent('#log'))); }
        const player = Number(await page.getAttribute('.reply-mark[data-method="PlaybackRemoteRecord"]', 'data-result'));
        if (!(player > 0)) { throw new Error('PlaybackRemoteRecord shown as ' + player); }
        for (const method of ['PausePlayBack', 'FastPlayBack', 'SlowPlayBack', 'StopPlayBack', 'setPlayRefWin']) {
          const result = await page.getAttribute('.reply-mark[data-method="' + method + '"]', 'data-result');
          if (result !== 'true') { throw new Error(method + ' shown as ' + result + ': ' + (await page.textContent('#log'))); }
        }
        const times = await page.$$eval('.reply-mark[data-method="GetPlayTime"]', (marks) => marks.map((m) => JSON.parse(m.dataset.result)));
        if (!times.some((t) => t.startsWith('2026-12-14 08:0'))) { throw new Error('play times shown: ' + JSON.stringify(times)); }
        const records = await page.$$eval('#records option', (options) => options.length);
        if (records < 3) { throw new Error('records listed: ' + records); }
      }],
      ['the page lists a folder, checks its recording\'s watermark and converts the recording', async () => {
        for (const file of ['Avcore.so', 'Reelguard.so', 'Sdkshelf/Framesift.so', 'Sdkshelf/Reelcast.so']) {
          if (!fs.existsSync(path.join(out, file))) { return; }
        }
        const { recording, framesOf } = require('./lib/streamformat');
        const folder = fs.mkdtempSync(path.join(libraryFolder, 'files-e2e-'));
        try {
          fs.writeFileSync(path.join(folder, 'clip.dav'), recording(10, 704, 576));
          fs.writeFileSync(path.join(folder, 'notes.txt'), 'not a recording');
          await page.goto(url + '&files=' + encodeURIComponent(folder));
          await page.waitForSelector('body[data-done]', { timeout: 30000 });
          const files = await page.getAttribute('body', 'data-files');
          if (files !== 'genuine done') { throw new Error('the sample of local files ended with ' + files + ': ' + (await page.textContent('#log'))); }
          const rows = await page.$$eval('#files tr.file-row', (list) => list.map((row) => row.cells[0].textContent));
          if (JSON.stringify(rows) !== '["clip.dav"]') { throw new Error('files listed: ' + JSON.stringify(rows)); }
          const watermark = await page.textContent('#watermark');
          if (!watermark.includes('watermark "WLF1 channel 0", no error')) { throw new Error('the check shows: ' + watermark); }
          const conversion = await page.textContent('#conversion');
          if (!conversion.endsWith('converted.mp4: 100%')) { throw new Error('the conversion shows: ' + conversion); }
          const frames = framesOf(fs.readFileSync(path.join(folder, 'converted.mp4')));
          if (frames.length < 9 || frames.some((f) => f.picture.width !== 352 || f.picture.height !== 288)) {
            throw new Error('converted frames: ' + JSON.stringify(frames.map((f) => [f.picture.width, f.picture.height])));
          }
        } finally {
          fs.rmSync(folder, { recursive: true, force: true });
        }
      }],
      ['the page downloads a found record by file and a span by time, each with its progress bar, and pictures from the card', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { return; }
        const folder = fs.mkdtempSync(path.join(libraryFolder, 'page-downloads-'));
        try {
          await page.goto(url + '&download=1&product=XVR&folder=' + encodeURIComponent(folder));
          await page.waitForSelector('body[data-done]', { timeout: 60000 });
          const download = await page.getAttribute('body', 'data-download');
          if (download !== '1') { throw new Error('the sample download failed: ' + (await page.textContent('#log'))); }
          const rows = await page.$$eval('#downloads tr.download-row', (all) => all.map((row) => ({
            request: Number(row.dataset.request), state: row.dataset.state, file: row.cells[1].textContent,
            bar: row.querySelector('progress').value })));
          if (rows.length !== 3) { throw new Error('download rows: ' + JSON.stringify(rows)); }
          for (const row of rows.slice(0, 2)) {
            if (!(row.request > 0) || row.state !== 'done' || row.bar !== 1000) { throw new Error('row ' + JSON.stringify(row)); }
            // The row names the file with its folder.
            if (path.dirname(row.file) !== folder || !fs.existsSync(row.file) || fs.statSync(row.file).size === 0) {
              throw new Error(row.file + ' was not written');
            }
          }
          if (rows[2].state !== 'failed') { throw new Error('a download that did not start shows ' + JSON.stringify(rows[2])); }
          // The by-file bar moved with the progress events before it ended.
          const positions = await page.$$eval('#log .event', (lines) => lines.filter((l) => l.textContent.includes('"DownloadPos"')).length);
          if (positions < 2) { throw new Error('progress events shown: ' + positions); }
          // The two pictures of the card, each listed with the file it was saved as.
          const pictures = await page.$$eval('#pictures li', (all) => all.map((item) => item.textContent.split(' (')[0]));
          if (pictures.length !== 2 || pictures.some((file) => !file.startsWith(path.join(folder, 'pictures') + '/') || !fs.existsSync(file))) {
            throw new Error('pictures listed: ' + JSON.stringify(pictures));
          }
          const state = await page.textContent('#pictureState');
          if (state !== '2 pictures, 100 %') { throw new Error('the picture state shows ' + state); }
        } finally {
          fs.rmSync(folder, { recursive: true, force: true });
        }
      }],
      ['the page turns the video window into a picture wall and shows the pane a click selects', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so'))) { return; }
        await page.goto(url + '&wall=1');
        await page.waitForSelector('body[data-done]', { timeout: 15000 });
        const wall = await page.getAttribute('body', 'data-wall');
        if (wall !== '1') { throw new Error('the wall was not set up: ' + (await page.textContent('#log'))); }
        await page.waitForFunction(() => Number(document.getElementById('video').dataset.screenFrames) >= 2, null, { timeout: 5000 });
        // A 2 x 2 wall over the video area: below the window's 16-pixel title strip, the panes share
        // 85 % of its height; the top right pane is pane 2 (the page counts them from 1).
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        await page.mouse.click(Math.round(box.left + box.width * 0.75), Math.round(box.top + 16 + box.height * 0.15));
        await page.waitForFunction(() => document.getElementById('wallSelected').textContent === 'pane 2 selected', null, { timeout: 5000 })
          .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#wallSelected')) + '": ' + (await page.textContent('#log'))); });
      }],
      ['the page uploads a folder of pictures to the device\'s sample library and shows each picture', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Devlink.so'))) { return; }
        const folder = path.join(libraryFolder, 'samples');
        fs.mkdirSync(folder);
        for (const name of ['a.jpg', 'b.jpg', 'c.jpg']) { fs.writeFileSync(path.join(folder, name), Buffer.alloc(2048, 7)); }
        try {
          await page.goto(url + '&library=' + encodeURIComponent(folder));
          await page.waitForSelector('body[data-done]', { timeout: 30000 });
          if ((await page.getAttribute('body', 'data-library')) !== '1') { throw new Error('the upload did not start: ' + (await page.textContent('#log'))); }
          await page.waitForFunction(() => document.getElementById('libState').textContent === 'uploaded 3/3', null, { timeout: 10000 })
            .catch(async () => { throw new Error('the page shows "' + (await page.textContent('#libState')) + '": ' + (await page.textContent('#log'))); });
        } finally {
          fs.rmSync(folder, { recursive: true, force: true });
        }
      }],
      ['a refused login is shown as a failure with the component\'s error text', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Sdkshelf/devices.json'))) { return; }
        await page.fill('#ip', '192.168.1.108');
        await page.fill('#svrPort', '37777');
        await page.fill('#password', 'not-the-password');
        await page.click('#login');
        const failure = page.locator('#log .error', { hasText: 'LoginDevice failed: -1' });
        // The log is a tab of its own: the line is there whether or not the tab is open.
        await failure.waitFor({ state: 'attached', timeout: 20000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await page.textContent('#log')));
        });
        const text = await failure.textContent();
        if (!text.includes('account or password error')) { throw new Error('the failure says: ' + text); }
      }],
      ['each login of the form adds a row with its result and its error text', async () => {
        if (!fs.existsSync(path.join(out, 'Avcore.so')) || !fs.existsSync(path.join(out, 'Sdkshelf/devices.json'))) { return; }
        const cases = [
          // [row, address, user, password, result, "GetLastError" text]
          ['admin', '192.168.1.108', 'admin', 'admin123', 'device', 'login successd'],
          ['wrong password', '192.168.1.108', 'admin', 'not-the-password', '-1', 'account or password error'],
          ['unknown user', '192.168.1.108', 'nobody', 'admin123', '-2', 'no user name'],
          ['locked user', '192.168.1.108', 'blocked', 'blocked123', '-5', 'account lockout'],
          ['unknown address', '10.20.0.99', 'admin', 'admin123', '-3', 'login timeout'],
        ];
        for (const [name, ip, user, password, result, text] of cases) {
          const before = await page.$$eval('#logins tr.login-row', (rows) => rows.length);
          await page.fill('#ip', ip);
          await page.fill('#svrPort', '37777');
          await page.fill('#userName', user);
          await page.fill('#password', password);
          await page.click('#login');
          await page.waitForFunction((n) => document.querySelectorAll('#logins tr.login-row').length > n, before, { timeout: 20000 });
          const cells = await page.$$eval('#logins tr.login-row', (rows) => [...rows[rows.length - 1].cells].map((c) => c.textContent));
          const shown = cells[2];
          const resultOk = result === 'device' ? Number(shown) > 0 : shown === result;
          if (!resultOk || cells[3] !== text) { throw new Error(name + ': the row shows ' + JSON.stringify(cells)); }
        }
      }],
    ];
  });
}

main().catch((error) => { console.error(error); process.exit(1); });
