// The harness itself: what the page reports as an error reaches the check
// with its text in either engine, so that "no console errors" means none.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { withPage } from './browser.mjs';

test('a console error and an uncaught error fail the check, each with its message', async () => {
  const provoke = withPage(async ({ url, browser }) => {
    const page = await browser.open(`${url}index.html?frame=0`);
    await page.waitForSelector('#screen[data-frame-sha256]', { timeout: 30000 });
    await page.evaluate(() => {
      console.error(new Error('logged on purpose'));
      setTimeout(() => {
        throw new Error('thrown on purpose');
      });
    });
    await sleep(500);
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
    await sleep(300);
    await page.close();
  }, { allowErrors: [/expected here/] });
});
