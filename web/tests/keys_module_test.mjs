// The page's keyboard (keys.js on the intro module's queue) played the
// timelines of tests/key_timelines.txt while the intro runs in node: it
// ends the intro at the retrace each timeline says, the one the window's
// key queue and mirax-capture end it at (tests/key_timeline_test.cpp).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

import { createKeys } from '../site/keys.js';

const here = dirname(fileURLToPath(import.meta.url));
const modules = process.env.MIRAX_WEB_MODULES;
const GIVE_UP_RETRACE = 2000;

// [{ name, endsAt, keys: Map(retrace, [[code, released], ...]) }]
function readTimelines() {
  const timelines = [];
  for (const line of readFileSync(join(here, '../../tests/key_timelines.txt'), 'utf8').split('\n')) {
    const words = line.trim().split(/\s+/);
    if (words[0] === '' || words[0].startsWith('#')) continue;
    if (words[0] === 'timeline') {
      timelines.push({ name: words[1], endsAt: Number(words[2]), keys: new Map() });
      continue;
    }
    const timeline = timelines.at(-1);
    const retrace = Number(words[0]);
    if (!timeline.keys.has(retrace)) timeline.keys.set(retrace, []);
    for (const key of words.slice(1)) timeline.keys.get(retrace).push([key.replace(/\^$/, ''), key.endsWith('^')]);
  }
  return timelines;
}

test('the page ends the intro where the window does', async (t) => {
  vm.runInThisContext(readFileSync(join(modules, 'intro.js'), 'utf8'));
  const intro = await globalThis.createIntro({ wasmBinary: readFileSync(join(modules, 'intro.wasm')) });
  const keys = createKeys(intro);
  const timelines = readTimelines();
  assert.ok(timelines.length > 0);
  for (const timeline of timelines) {
    await t.test(timeline.name, async () => {
      // As page.js: at every retrace the keys that came, then one delivery;
      // the intro never waits.
      intro.onRetrace = (frame) => {
        for (const [key, released] of timeline.keys.get(frame) || []) {
          assert.ok(keys.press(key, released), `the module has a code for ${key}`);
        }
        keys.deliver(frame);
        if (frame >= GIVE_UP_RETRACE) assert.fail('the intro did not end');
        return true;
      };
      intro.onSuspend = () => assert.fail('the intro was suspended');
      await intro.ccall('web_run', 'number', [], [], { async: true });
      assert.equal(intro._web_latest_frame(), timeline.endsAt);
    });
  }
});
