// The harness fails a test whose launcher ended badly, though its checks passed: one whose launcher
// got SIGSEGV after the last check, before its stop, and one whose launcher did not end within its
// grace of SIGTERM. The same planted test that says it means that passes.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const path = require('path');
const h = require('./lib/harness');

const PLANTED = path.join(__dirname, 'planted', 'launcher-ends-badly.js');

// Runs the planted test; answers its exit code and what it printed.
function runPlanted(end, meant) {
  const env = Object.assign({}, process.env, { PLANTED_END: end, PLANTED_MEANT: meant ? '1' : '0', PP_E2E_STOP_S: '2' });
  const done = childProcess.spawnSync(process.execPath, [PLANTED], { env, encoding: 'utf8', timeout: 60000 });
  return { code: done.status, printed: done.stdout + done.stderr };
}

async function main() {
  h.requireInstall();
  const ok = await h.runChecks([
    ['a launcher that crashes after the last check fails the test', async () => {
      const run = runPlanted('crash', false);
      assert.strictEqual(run.code, 1, run.printed);
      assert.match(run.printed, /FAIL the launcher \(pid [0-9]+\) had ended before its stop: it was killed by SIGSEGV/);
    }],
    ['a launcher that does not end within its grace of SIGTERM fails the test', async () => {
      const run = runPlanted('ignore-stop', false);
      assert.strictEqual(run.code, 1, run.printed);
      assert.match(run.printed, /FAIL the launcher \(pid [0-9]+\) did not end within 2 s of SIGTERM/);
    }],
    ['a test that says it means either passes', async () => {
      for (const end of ['crash', 'ignore-stop']) {
        const run = runPlanted(end, true);
        assert.strictEqual(run.code, 0, end + ': ' + run.printed);
      }
    }],
  ]);
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + error.stack); process.exit(1); });
