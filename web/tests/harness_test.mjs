// The harness itself: what the page reports as an error reaches the check
// with its text in either engine, so that "no console errors" means none.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { TIMEOUTS, withPage } from './browser.mjs';

// Waits until the browser has reported `count` errors (they come over the
// protocol after the page made them).
async function reported(browser, count) {
  for (const end = Date.now() + TIMEOUTS.react_ms; browser.errors.length < count && Date.now() < end;) await sleep(20);
}

test('a console error and an uncaught error fail the check, each with its message', async () => {
  const provoke = withPage(async ({ url, browser }) => {
    const page = await browser.open(`${url}index.html?frame=0`);
    await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
    await page.evaluate(() => {
      console.error(new Error('logged on purpose'));
      setTimeout(() => {
        throw new Error('thrown on purpose');
      });
    });
    await reported(browser, 2);
    await page.close();
  });
  await assert.rejects(provoke, (error) => {
    assert.match(error.message, /console: Error: logged on purpose/);
    assert.match(error.message, /page: .*thrown on purpose/);
    return true;
  });
});

test('errors a check expects are let through', async () => {
  await withPage(async ({ url, browser }) => {
    const page = await browser.open(`${url}index.html?frame=0`);
    await page.evaluate(() => console.error('expected here'));
    await reported(browser, 1);
    await page.close();
  }, { allowErrors: [/expected here/] });
});
