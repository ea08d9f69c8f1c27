// The example page for the browser tests: served from examples/page/ on a free loopback port, and
// a headless Chromium with a fresh profile to open it.
'use strict';
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { tell, cleanups, skip, startPushport, runChecks, SLOWDOWN } = require('./harness');

const CHROMIUM = process.env.PP_CHROMIUM || '/usr/bin/chromium';
const PAGE_DIR = path.resolve(__dirname, '../../../examples/page');

function servePage() {
  const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8' };
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://127.0.0.1').pathname) || 'index.html';
    const file = path.join(PAGE_DIR, name);
    if (!fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// The browser driver; skips the test when Chromium, playwright-core or one of the `packages` the
// test needs besides is not installed.
function requireChromium(packages = []) {
  if (!fs.existsSync(CHROMIUM)) { skip(CHROMIUM + ' is not installed'); }
  try {
    const { chromium } = require('playwright-core');
    for (const name of packages) { require(name); }
    return chromium;
  } catch (error) {
    return skip(['playwright-core', ...packages].join(' and ') + ' are not installed');
  }
}

// A fresh profile folder: the persistent-context launch hands it to Chromium as --user-data-dir.
async function launchChromium(chromium) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pushport-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  // Chromium ending while the test still drives it is told at once, as the launcher's end is.
  let closing = false;
  browser.on('close', () => { if (!closing) { tell('Chromium closed while the test still used it'); } });
  let closed = null;
  const close = () => {
    closing = true;
    closed = closed || browser.close().then(() => fs.rmSync(profile, { recursive: true, force: true }));
    return closed;
  };
  cleanups.add(close);
  return { browser, close };
}

// Against a slower (sanitized) launcher a browser test's waits are as much longer as the
// harness's own: the page's (through its "slowdown" query) and the test's on the page.
function scaleWaits(page) {
  if (SLOWDOWN === 1) { return page; }
  const scaled = (options) => (options && options.timeout ? Object.assign({}, options, { timeout: options.timeout * SLOWDOWN }) : options);
  const waitForSelector = page.waitForSelector.bind(page);
  page.waitForSelector = (selector, options) => waitForSelector(selector, scaled(options));
  const waitForFunction = page.waitForFunction.bind(page);
  page.waitForFunction = (test, arg, options) => waitForFunction(test, arg, scaled(options));
  page.setDefaultTimeout(30000 * SLOWDOWN);
  return page;
}

// The example page shows one tab of its panels at a time. A control is used as a person uses it:
// its tab is opened first (a click on the tab) when it lies in one that is not shown.
async function openTabOf(page, selector) {
  await page.evaluate((wanted) => {
    const element = document.querySelector(wanted);
    const panel = element && element.closest('.tab-panel');
    if (panel && panel.hidden) { document.getElementById('tab-' + panel.dataset.tab).click(); }
  }, selector).catch(() => {});
}
function followTabs(page) {
  for (const name of ['click', 'dblclick', 'fill', 'check', 'uncheck', 'selectOption', 'hover', 'type', 'press', 'focus']) {
    const act = page[name].bind(page);
    page[name] = async (selector, ...rest) => { await openTabOf(page, selector); return act(selector, ...rest); };
  }
  // A wait for a control to be shown: it comes, its tab is opened, and then it shows.
  const waitForSelector = page.waitForSelector.bind(page);
  page.waitForSelector = async (selector, options = {}) => {
    if (options.state && options.state !== 'visible') { return waitForSelector(selector, options); }
    await waitForSelector(selector, Object.assign({}, options, { state: 'attached' }));
    await openTabOf(page, selector);
    return waitForSelector(selector, options);
  };
  return page;
}

// A browser test's run: the launcher from `out` (started with options.service), the example page
// served, a fresh Chromium and one page of it. `checksFor({ page, url, service })` gives the named
// checks; `url` opens the example page on the launcher's port, options.query appended. Everything
// started is stopped after the checks, then options.cleanUp runs (a test's own folders and
// servers). Ends the process: 0 when every check passed.
async function runPageChecks(out, chromium, options, checksFor) {
  const { service: serviceOptions, query = '', cleanUp } = options;
  let ok = false;
  try {
    const service = await startPushport(out, serviceOptions);
    try {
      const pageServer = await servePage();
      let chromiumRun;
      try {
        chromiumRun = await launchChromium(chromium);
        const page = followTabs(scaleWaits(await chromiumRun.browser.newPage()));
        // The size the example page is laid out for: its video area and every tab within one screen.
        await page.setViewportSize({ width: 1280, height: 1000 });
        const slowdown = SLOWDOWN === 1 ? '' : '&slowdown=' + SLOWDOWN;
        const url = 'http://127.0.0.1:' + pageServer.address().port + '/index.html?port=' + service.port + slowdown + query;
        ok = await runChecks(await checksFor({ page, url, service }));
      } finally {
        if (chromiumRun) { await chromiumRun.close(); }
        pageServer.close();
      }
    } finally {
      await service.stop();
    }
  } finally {
    if (cleanUp) { await cleanUp(); }
  }
  process.exit(ok ? 0 : 1);
}

// The page's first steps: opened at `url` and connected to the service (the connection enables the
// fieldset `ready`), the login row filled in from `device` and the other `fields` (values by input
// id, such as a window count), then its device connected. The test waits for what it expects next.
async function connectDevice(page, url, device, { ready = 'calls', fields = {} } = {}) {
  await page.goto(url);
  await page.click('#connect');
  await page.waitForFunction((id) => !document.getElementById(id).disabled, ready, { timeout: 5000 });
  const values = Object.assign({ ip: device.ip, svrPort: String(device.svrPort), userName: device.userName,
                                 password: device.password }, fields);
  for (const [id, value] of Object.entries(values)) { await page.fill('#' + id, value); }
  await page.click('#connectDevice');
}

// The mouse works inside the browser's viewport: the video area is brought into its middle, the
// page moves the video window along (a new "ResizeVideoByDoc" reply unless it did not scroll), and
// the area's place in the viewport is returned. `explain` turns a wait's failure into the test's.
async function videoAreaInView(page, explain = (error) => { throw error; }) {
  const placements = await page.$$('.reply-mark[data-method="ResizeVideoByDoc"]');
  const scrolled = await page.$eval('#video', (e) => { const before = window.scrollY; e.scrollIntoView({ block: 'center' }); return window.scrollY !== before; });
  if (scrolled) {
    await page.waitForFunction((before) => document.querySelectorAll('.reply-mark[data-method="ResizeVideoByDoc"]').length > before,
                               placements.length, { timeout: 5000 }).catch(explain);
  }
  return page.$eval('#video', (e) => { const r = e.getBoundingClientRect(); return { left: Math.round(r.left), top: Math.round(r.top), width: Math.round(r.width), height: Math.round(r.height) }; });
}

// Selects window `node` in the page's grid, as a click on its cell does: a channel opened next plays
// there, and the window stays selected.
async function selectWindow(page, node) {
  await page.evaluate((n) => document.querySelector('.window-cell[data-node="' + n + '"]').click(), node);
  await page.waitForFunction((n) => document.querySelector('.window-cell[data-node="' + n + '"]').classList.contains('selected'), node,
                             { timeout: 5000 });
}

// Waits until the page's log shows an event `name` (it logs every event the service sends), and one
// such line holding each of `withTexts`.
async function pageHeardEvent(page, name, explain = (error) => { throw error; }, withTexts = ['']) {
  await page.waitForFunction(([event, texts]) => texts.every((text) => [...document.querySelectorAll('#log .event')].some(
    (line) => line.textContent.includes('"event":"' + event + '"') && line.textContent.includes(text))),
                             [name, withTexts], { timeout: 10000 }).catch(explain);
}

// The options of runPageChecks for a test whose page files lie in a fresh folder of its own (named
// from `prefix`), one the settings let a page use, removed after the checks: { folder, run }.
function ownFolderRun(prefix) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  return { folder, run: { service: { settings: { pageFileFolders: [folder] } }, cleanUp: () => fs.rmSync(folder, { recursive: true, force: true }) } };
}

// The steps a page test takes on the page's own controls: the log's tail, a failed wait explained by
// it, a button pressed, a field filled, and the texts of the window grid's cells; on the device
// rows: `logIn(ip)` through "Set up and log in" (the new row's device ID), `rowOf(ip)` (the device ID
// of the first row of `ip`, 0 for none) and `playIn(node, ip, channel)` (a click on the row's channel
// with window `node` selected, until the grid says the window plays it).
function pageControls(page) {
  const log = async () => (await page.textContent('#log')).slice(-600);
  const explain = async (error) => { throw new Error(error.message.split('\n')[0] + '; the page shows: ' + (await log())); };
  const press = (id) => page.evaluate((name) => document.getElementById(name).click(), id);
  const fill = (id, value) => page.evaluate(([name, v]) => { document.getElementById(name).value = v; }, [id, value]);
  const grid = () => page.$$eval('.window-cell span', (cells) => cells.map((c) => c.textContent));
  const logIn = async (ip) => {
    const before = await page.$$eval('.device', (rows) => rows.length);
    await fill('ip', ip);
    await press('connectDevice');
    await page.waitForFunction((n) => document.querySelectorAll('.device').length > n, before, { timeout: 20000 }).catch(explain);
    return page.$$eval('.device', (rows) => Number(rows[rows.length - 1].dataset.device));
  };
  const rowOf = (ip) => page.$$eval('.device', (rows, address) => {
    const row = rows.find((r) => r.textContent.startsWith(address + ' '));
    return row ? Number(row.dataset.device) : 0;
  }, ip);
  const playIn = async (node, ip, channel) => {
    await selectWindow(page, node);
    const device = await rowOf(ip);
    await page.evaluate(([d, c]) => document.querySelector('.device[data-device="' + d + '"] .channel[data-channel="' + c + '"]').click(), [device, channel]);
    await page.waitForSelector('.window-cell[data-node="' + node + '"][data-state="1"][data-channel="' + channel + '"]', { timeout: 10000 }).catch(explain);
  };
  return { log, explain, press, fill, grid, logIn, rowOf, playIn };
}

module.exports = { CHROMIUM, PAGE_DIR, requireChromium, servePage, launchChromium, runPageChecks, ownFolderRun, pageControls, connectDevice, openTabOf,
                   videoAreaInView, pageHeardEvent, selectWindow };
