// Live video through the example page in headless Chromium: the page's set-up sequence and login,
// four channels in four windows from the device list, their pictures on the simulated screen under
// the page's video area, and the windows' close buttons.
'use strict';
const fs = require('fs');
const path = require('path');
const h = require('./lib/harness');
const { DEVICE, waitForChannelPictures } = require('./lib/live');
const { CHROMIUM, servePage, launchChromium } = require('./lib/page');

const PAGE_TOP = 80;  // the simulated browser's page window starts 80 pixels down the screen

async function main() {
  const out = h.requireInstall();
  if (!fs.existsSync(CHROMIUM)) { h.skip(CHROMIUM + ' is not installed'); }
  let chromium;
  try { ({ chromium } = require('playwright-core')); require('jpeg-js'); } catch (error) { h.skip('playwright-core and jpeg-js are not installed'); }
  for (const file of ['Avcore.so', 'Devlink.so', 'Sdkshelf/Wirelink.so', 'Sdkshelf/Reelcast.so', 'Panekit.so']) {
    if (!fs.existsSync(path.join(out, file))) { h.skip(file + ' is not built yet'); }
  }

  const service = await h.startPushport(out);
  const pageServer = await servePage();
  let chromiumRun;
  let ok = false;
  try {
    chromiumRun = await launchChromium(chromium);
    const page = await chromiumRun.browser.newPage();
    const url = 'http://127.0.0.1:' + pageServer.address().port + '/index.html?port=' + service.port;
    const log = async () => page.textContent('#log');
    const cellState = (node, state) => '.window-cell[data-node="' + node + '"][data-state="' + state + '"]';
    ok = await h.runChecks([
      ['the page\'s set-up sequence logs the device in and lists its channels', async () => {
        await page.goto(url);
        await page.click('#connect');
        await page.waitForFunction(() => !document.getElementById('calls').disabled, null, { timeout: 5000 });
        await page.fill('#ip', DEVICE.ip);
        await page.fill('#svrPort', String(DEVICE.svrPort));
        await page.fill('#userName', DEVICE.userName);
        await page.fill('#password', DEVICE.password);
        await page.click('#connectDevice');
        await page.waitForSelector('.device .channel[data-channel="3"]', { timeout: 20000 }).catch(async (error) => {
          throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
        });
        if ((await page.$$('.window-cell')).length !== 4) { throw new Error('the grid has no four windows: ' + (await log())); }
      }],
      ['a click on each channel plays it in the next window', async () => {
        for (let channel = 0; channel < 4; ++channel) {
          await page.click('.device .channel[data-channel="' + channel + '"]');
          await page.waitForSelector(cellState(channel, 1), { timeout: 10000 }).catch(async (error) => {
            throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
          });
        }
      }],
      ['the video area shows the four pictures from the screen', async () => {
        const box = await page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height }; });
        const area = { left: Math.round(box.left), top: Math.round(box.top) + PAGE_TOP, width: Math.round(box.width), height: Math.round(box.height) };
        const seen = await waitForChannelPictures(service.port, area);
        if (seen.error) { throw new Error(seen.error + '; shares of the channel colours: ' + seen.shares); }
        const frames = Number(await page.getAttribute('#video', 'data-screen-frames'));
        await page.waitForFunction((before) => Number(document.getElementById('video').dataset.screenFrames) > before + 1, frames, { timeout: 5000 });
      }],
      ['the PTZ pad beside the video moves the selected window\'s camera and sets and recalls a preset', async () => {
        const marks = (method) => page.$$eval('.reply-mark[data-method="' + method + '"][data-result="true"]', (m) => m.length);
        const waitForMarks = async (method, count) => {
          await page.waitForFunction(([m, c]) => document.querySelectorAll('.reply-mark[data-method="' + m + '"][data-result="true"]').length >= c,
                                     [method, count], { timeout: 5000 }).catch(async (error) => {
            throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log()));
          });
        };
        await page.click('.window-cell[data-node="1"]');
        await waitForMarks('SelectVideoWindow', 1);
        const moves = await marks('MoveUpwards');
        await page.click('#ptz .ptz-hold[data-method="MoveUpwards"]');  // press starts, release stops
        await waitForMarks('MoveUpwards', moves + 2);
        await page.fill('#ptz-preset-index', '2');
        await page.fill('#ptz-preset-name', 'Gate');
        await page.click('#ptz-set');
        await waitForMarks('SetPreset', 1);
        await page.waitForFunction(() => document.getElementById('ptz-presets').textContent.includes('2: Gate'), null, { timeout: 5000 });
        await page.click('#ptz-go');
        await waitForMarks('GotoPreset', 1);
      }],
      ['the windows\' close buttons end the videos', async () => {
        for (let node = 0; node < 4; ++node) {
          await page.click('.window-cell[data-node="' + node + '"] .close-window');
          await page.waitForSelector(cellState(node, 0), { timeout: 10000 });
        }
      }],
    ]);
  } finally {
    if (chromiumRun) { await chromiumRun.close(); }
    pageServer.close();
    await service.stop();
  }
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.error(error); process.exit(1); });
