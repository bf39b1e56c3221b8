// Offline and installable: a page visited once runs, and ?frame=N hashes,
// with the network gone; the manifest names an icon the site serves, and
// Chromium, which says why it would not offer to install a page, finds no
// fault in the manifest and no reason.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TIMEOUTS, launch, waitRunning } from './browser.mjs';
import { serveFaulty } from './faulty_server.mjs';

const hashOf = async (page, url) => {
  await page.goto(url);
  await page.waitForSelector('#screen[data-frame-sha256]', { timeout: TIMEOUTS.load_ms });
  return page.$eval('#screen', (canvas) => canvas.getAttribute('data-frame-sha256'));
};

test('visited once, the page runs and checks frames with the network gone', async () => {
  const server = await serveFaulty(process.env.MIRAX_WEB_SITE);
  const browser = await launch();
  try {
    const page = await browser.open(server.url);
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    await page.waitForFunction(async () => {
      await navigator.serviceWorker.ready;
      return navigator.serviceWorker.controller !== null;
    }, { timeout: TIMEOUTS.load_ms });
    const manifest = await page.evaluate(async () => {
      const found = await (await fetch('manifest.webmanifest')).json();
      const icon = new Image();
      icon.src = found.icons[0].src;
      await icon.decode();
      return { ...found, iconSize: `${icon.naturalWidth}x${icon.naturalHeight}` };
    });
    assert.equal(manifest.name, 'mirax');
    assert.equal(manifest.iconSize, manifest.icons[0].sizes);
    if (browser.engine === 'chromium') {
      const cdp = await page.createCDPSession();
      const { errors } = await cdp.send('Page.getAppManifest');
      assert.deepEqual(errors, [], 'Chromium reads the manifest without errors');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, [], 'Chromium would offer to install the page');
      await cdp.detach();
    }
    const online = await hashOf(page, `${server.url}index.html?frame=388`);

    await server.cut();
    await page.goto(server.url);
    await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
    await page.click('#start');
    await waitRunning(page);
    assert.equal(await hashOf(page, `${server.url}index.html?frame=388`), online);
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});
