// A soak of the live-video road, run by hand (bench/live-soak.sh), not by the test suite: a page
// with a display of 16 windows closes and reopens live video in all of them every 5 s and logs its
// two simulated devices out and in every 30 s, for a set time. It prints the launcher's resident
// memory (VmRSS) and live heap (its allocator's figures, which the launcher reports on standard
// error when PUSHPORT_HEAP_REPORT is set) at the start, every tenth of the run, and at the end,
// and how much each grew in the second half.
//
// Usage: node live-soak.js <install folder> [--minutes M | --cycles N] [--no-screen]
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const WebSocket = require('ws');

const WINDOWS = 16;
const CYCLE_MS = 5000;
const CYCLES_PER_LOGIN = 6;
// Cycles run before the start figure (as long as its window), so that it is taken once every road has
// been taken and holds no report of the set-up.
const WARMUP_CYCLES = 2 * CYCLES_PER_LOGIN;
// Each figure is taken from the launcher's reports (one a second) over this many seconds (two logins)
// before the moment it stands for, so that the frames in flight at one instant do not decide it: their
// median, and their floor (the lowest, which the resident memory reaches after a logout).
const SAMPLE_SECONDS = 60;
const DEVICES = [
  { ip: '192.168.1.108', svrPort: 37777, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP', channels: 4 },
  { ip: '192.168.1.109', svrPort: 37777, userName: 'admin', password: 'admin123', rtspPort: 554, protocol: 'TCP', channels: 8 },
];

function parseArguments(argv) {
  const options = { out: argv[0], minutes: 100, cycles: 0, screen: true };
  for (let i = 1; i < argv.length; ++i) {
    if (argv[i] === '--minutes') { options.minutes = Number(argv[++i]); } else if (argv[i] === '--cycles') {
      options.cycles = Number(argv[++i]);
    } else if (argv[i] === '--no-screen') { options.screen = false; } else { throw new Error('unknown argument ' + argv[i]); }
  }
  if (!options.out || !fs.existsSync(path.join(options.out, 'Pushport'))) { throw new Error('no Pushport in ' + options.out); }
  if (!(options.cycles > 0)) { options.cycles = Math.max(2, Math.round(options.minutes * 60000 / CYCLE_MS)); }
  return options;
}

// The launcher with its heap report on, in a named-object folder of its own; its reports are kept.
async function startLauncher(out, screen) {
  const objects = fs.mkdtempSync(path.join(os.tmpdir(), 'live-soak-'));
  const env = Object.assign({}, process.env, { PP_NAMED_OBJECTS_DIR: objects, PUSHPORT_HEAP_REPORT: '1' });
  if (screen) { env.PUSHPORT_SCREEN_PICTURE = '1'; }
  const base = await h.freePort();
  const child = childProcess.spawn(path.join(out, 'Pushport'), [String(base)], { cwd: out, env, stdio: ['ignore', 'ignore', 'pipe'] });
  const launcher = { child, objects, port: 0, reports: [], exited: false };
  let partial = '';
  child.stderr.on('data', (chunk) => {
    const lines = (partial + chunk.toString('utf8')).split('\n');
    partial = lines.pop();
    for (const line of lines) {
      const served = / on 127\.0\.0\.1:([0-9]+) \(/.exec(line);
      const heap = /^Pushport: heap ([0-9]+) live, ([0-9]+) free in the arenas, resident ([0-9]+) kB/.exec(line);
      if (served) { launcher.port = Number(served[1]); } else if (heap) {
        launcher.reports.push({ at: Date.now(), live: Number(heap[1]), free: Number(heap[2]), resident: Number(heap[3]) * 1024 });
        if (launcher.reports.length > 2 * SAMPLE_SECONDS) { launcher.reports.shift(); }
      } else if (!/^Pushport: /.test(line)) { process.stderr.write(line + '\n'); }
    }
  });
  child.once('exit', () => { launcher.exited = true; });
  const deadline = Date.now() + 15000;
  while (launcher.port === 0 && Date.now() < deadline && !launcher.exited) { await h.sleep(50); }
  if (launcher.port === 0) { throw new Error('the launcher did not say where it serves'); }
  return launcher;
}

async function stopLauncher(launcher) {
  if (!launcher.exited) {
    const exited = new Promise((resolve) => launcher.child.once('exit', resolve));
    launcher.child.kill('SIGTERM');
    const timer = setTimeout(() => launcher.child.kill('SIGKILL'), 20000);
    await exited;
    clearTimeout(timer);
  }
  fs.rmSync(launcher.objects, { recursive: true, force: true });
}

// A page over one WebSocket: calls matched by id; only the first-picture events are counted.
async function openPage(port) {
  const socket = new WebSocket('ws://127.0.0.1:' + port + '/');
  await new Promise((resolve, reject) => { socket.once('open', resolve); socket.once('error', reject); });
  const page = { socket, nextId: 1, pending: new Map(), pictures: new Set() };
  socket.on('message', (data) => {
    let message = null;
    try { message = JSON.parse(h.decode(Buffer.from(data))); } catch (error) { return; }
    if (message.event === 'RealTimeVideoStateChanged' && message.params && message.params.state === 1) { page.pictures.add(message.params.nodeIndex); }
    if (message.id !== undefined && page.pending.has(message.id)) {
      page.pending.get(message.id)(message);
      page.pending.delete(message.id);
    }
  });
  page.call = (method, params) => new Promise((resolve, reject) => {
    const id = page.nextId++;
    const timer = setTimeout(() => { page.pending.delete(id); reject(new Error('no reply to ' + method)); }, 30000);
    page.pending.set(id, (message) => { clearTimeout(timer); resolve(message.result); });
    socket.send(h.encode(JSON.stringify({ method, params, id })), { binary: false });
  });
  return page;
}

async function loginAll(page) {
  const ids = [];
  for (const device of DEVICES) {
    const { channels, ...login } = device;
    const id = await page.call('LoginDevice', login);
    if (!(id > 0)) { throw new Error('LoginDevice ' + device.ip + ' answered ' + id); }
    ids.push(id);
  }
  return ids;
}

async function openWindows(page, deviceIds) {
  page.pictures.clear();
  const players = [];
  for (let node = 0; node < WINDOWS; ++node) {
    const device = node % DEVICES.length;
    const channel = Math.floor(node / DEVICES.length) % DEVICES[device].channels;
    const player = await page.call('ConnectRealVideo', { deviceID: deviceIds[device], nodeIndex: node, viewIndex: 0, channel, stream: 1, protocol: 0 });
    if (!(player > 0)) { throw new Error('ConnectRealVideo in window ' + node + ' answered ' + player); }
    players.push(player);
  }
  return players;
}

async function closeWindows(page, players) {
  for (const player of players) { await page.call('ClosePlayer', { playerID: player }); }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length === 0 ? NaN : sorted[Math.floor(sorted.length / 2)];
};

function threadsAndDescriptors(pid) {
  try {
    return { threads: fs.readdirSync('/proc/' + pid + '/task').length, descriptors: fs.readdirSync('/proc/' + pid + '/fd').length };
  } catch (error) { return { threads: NaN, descriptors: NaN }; }
}

// The figures of the last SAMPLE_SECONDS seconds of reports.
function sample(launcher, cycle, started) {
  const since = Date.now() - SAMPLE_SECONDS * 1000;
  const recent = launcher.reports.filter((r) => r.at >= since);
  return Object.assign({
    cycle,
    minutes: (Date.now() - started) / 60000,
    resident: median(recent.map((r) => r.resident)),
    live: median(recent.map((r) => r.live)),
    free: median(recent.map((r) => r.free)),
    residentFloor: Math.min(...recent.map((r) => r.resident)),
    liveFloor: Math.min(...recent.map((r) => r.live)),
  }, threadsAndDescriptors(launcher.child.pid));
}

const mb = (bytes) => (bytes / 1048576).toFixed(2);
function printSample(label, s) {
  console.log(label.padEnd(7) + ' cycle ' + String(s.cycle).padStart(5) + '  ' + s.minutes.toFixed(1).padStart(6) + ' min  resident ' +
              mb(s.resident).padStart(7) + ' MB (floor ' + mb(s.residentFloor).padStart(7) + ')  live heap ' + mb(s.live).padStart(7) +
              ' MB (floor ' + mb(s.liveFloor).padStart(7) + ')  free in arenas ' + mb(s.free).padStart(7) +
              ' MB  threads ' + s.threads + '  descriptors ' + s.descriptors);
}

const options = parseArguments(process.argv.slice(2));
// The end-to-end harness gives a test a deadline of its own; the soak's is its length and some.
process.env.PP_E2E_DEADLINE_S = String(Math.round((WARMUP_CYCLES + options.cycles) * CYCLE_MS / 1000) + 600);
const h = require('../tests/e2e/lib/harness');

async function main() {
  console.log('live soak: ' + WINDOWS + ' windows closed and reopened every ' + CYCLE_MS / 1000 + ' s, two devices logged out and in every ' +
              CYCLE_MS * CYCLES_PER_LOGIN / 1000 + ' s, ' + options.cycles + ' cycles (' + (options.cycles * CYCLE_MS / 60000).toFixed(1) +
              ' min); each figure is the median (and the floor) of the launcher\'s reports over the ' + SAMPLE_SECONDS + ' s before it');
  const launcher = await startLauncher(options.out, options.screen);
  let failed = false;
  try {
    const page = await openPage(launcher.port);
    await page.call('CreatePluginWindow', { browser: 'chrome' });
    await page.call('ResizeVideoByDoc', { left: 0, top: 0, width: 1280, height: 960 });
    await page.call('SetNetProtocolType', { protocol: 'Protocol2' });
    await page.call('NoticeInitializedSignal', {});
    if (await page.call('CreateMultiNodeDisplay', { num: WINDOWS }) !== true) { throw new Error('no display of ' + WINDOWS + ' windows'); }
    let deviceIds = await loginAll(page);
    let players = await openWindows(page, deviceIds);
    const begun = Date.now();
    const started = begun + WARMUP_CYCLES * CYCLE_MS;
    const marks = new Set([...Array(11).keys()].map((tenth) => Math.round(tenth * options.cycles / 10)));
    const samples = new Map();
    const shown = [];
    let slowestLogoutMs = 0;
    for (let round = 0; round <= WARMUP_CYCLES + options.cycles; ++round) {
      const cycle = round - WARMUP_CYCLES;
      await h.sleep(Math.max(0, begun + round * CYCLE_MS - Date.now()));
      if (launcher.exited) { throw new Error('the launcher ended in cycle ' + cycle); }
      if (marks.has(cycle)) {
        const s = sample(launcher, cycle, started);
        samples.set(cycle, s);
        printSample(cycle === 0 ? 'start' : cycle === options.cycles ? 'end' : cycle === Math.round(options.cycles / 2) ? 'middle' : '', s);
      }
      if (cycle === options.cycles) { break; }
      if (cycle > 0) { shown.push(page.pictures.size); }
      if (process.env.LIVE_SOAK_TRACE) { console.log('round ' + round + ' windows with a picture ' + [...page.pictures]); }
      if ((round + 1) % CYCLES_PER_LOGIN === 0) {
        // The logout with the windows still live, then the windows closed.
        for (const id of deviceIds) {
          const asked = Date.now();
          await page.call('LogoutDevice', { deviceID: id });
          slowestLogoutMs = Math.max(slowestLogoutMs, Date.now() - asked);
        }
        await closeWindows(page, players);
        deviceIds = await loginAll(page);
      } else {
        await closeWindows(page, players);
      }
      players = await openWindows(page, deviceIds);
    }
    const start = samples.get(0);
    const middle = samples.get(Math.round(options.cycles / 2));
    const end = samples.get(options.cycles);
    const growth = (from, to) => 'resident ' + mb(to.resident - from.resident) + ' MB (floor ' + mb(to.residentFloor - from.residentFloor) +
      '), live heap ' + mb(to.live - from.live) + ' MB (floor ' + mb(to.liveFloor - from.liveFloor) + ')';
    console.log('grew in the first half: ' + growth(start, middle));
    console.log('grew in the second half: ' + growth(middle, end));
    console.log('windows that showed a first picture per cycle: ' + Math.min(...shown) + ' to ' + Math.max(...shown) + ' of ' + WINDOWS +
                ', ' + (shown.reduce((a, b) => a + b, 0) / shown.length).toFixed(1) + ' on average');
    console.log('slowest "LogoutDevice" reply: ' + slowestLogoutMs + ' ms');
    page.socket.terminate();
  } catch (error) {
    console.error('live soak: ' + error.message);
    failed = true;
  } finally {
    await stopLauncher(launcher);
  }
  process.exit(failed ? 1 : 0);
}

main().catch((error) => { console.error(error); process.exit(1); });
