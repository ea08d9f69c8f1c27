// Planted for e2e.harness-bad-ends, never run alone: a test whose checks all pass and whose launcher
// then ends badly. PLANTED_END says how: "crash" (SIGSEGV after the last check, before the stop) or
// "ignore-stop" (the launcher frozen, so the stop's SIGTERM does not end it within its grace).
// PLANTED_MEANT=1 makes the test say it means that, as a test that ends its launcher on purpose does.
'use strict';
const h = require('../lib/harness');

async function main() {
  const out = h.requireInstall();
  const how = process.env.PLANTED_END;
  const meant = process.env.PLANTED_MEANT === '1';
  // A sanitized launcher's SIGSEGV is the plain crash too: the sanitizers leave the signal alone.
  const plainSegv = (name) => (process.env[name] ? process.env[name] + ':' : '') + 'handle_segv=0';
  const env = { ASAN_OPTIONS: plainSegv('ASAN_OPTIONS'), TSAN_OPTIONS: plainSegv('TSAN_OPTIONS') };
  const service = await h.startPushport(out, how === 'crash' ? { env, endsBeforeStop: meant } : { env, outlivesStop: meant });
  const ok = await h.runChecks([['the launcher serves', async () => {}]]);
  if (how === 'crash') {
    process.kill(service.pid, 'SIGSEGV');
    await h.pollUntil(() => h.endedUntold(service.pid), 'the launcher\'s end', 10000);
  } else {
    process.kill(service.pid, 'SIGSTOP');
  }
  await service.stop();
  process.exit(ok ? 0 : 1);
}

main().catch((error) => { console.log('FAIL ' + error.stack); process.exit(1); });
