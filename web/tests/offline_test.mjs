// Offline and installable: a page visited once runs, and ?frame=N hashes,
// with the network gone; the manifest names an icon the site serves, and
// Chromium, which says why it would not offer to install a page, finds no
// fault in the manifest and no reason. The first visit fetches each file
// once; a deploy half done (the new sw.js beside old files) leaves the
// visitor the old version whole, and the new one comes whole once the
// deploy is complete.
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { appendFileSync, cpSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { TIMEOUTS, launch, waitRunning, withTemporaryFolder } from './browser.mjs';
import { serveFaulty } from './faulty_server.mjs';
import { writeServiceWorker } from '../make_sw.mjs';

const SW_TEMPLATE = new URL('../site/sw.js', import.meta.url).pathname;
// How long a service worker may take to install: it fetches the whole site.
const INSTALL_MS = TIMEOUTS.load_ms;
// What a static host says of its files: kept for a while.
const STATIC_HOST = { cacheControl: 'max-age=600' };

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
      const served = await Promise.all(found.icons.map(async ({ src }) => {
        const icon = new Image();
        icon.src = src;
        await icon.decode();
        return `${icon.naturalWidth}x${icon.naturalHeight}`;
      }));
      return { ...found, served };
    });
    assert.equal(manifest.name, 'mirax');
    assert.deepEqual(manifest.served, manifest.icons.map(({ sizes }) => sizes), 'each icon at the size it states');
    // What installing asks of the icons: one of at least 512 pixels, and
    // one that may be cut to a launcher's shape.
    assert.ok(manifest.icons.some(({ sizes, purpose }) => sizes === '512x512' && purpose.includes('any')));
    assert.ok(manifest.icons.some(({ purpose }) => purpose.includes('maskable')));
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

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The site's files but sw.js, by name.
const siteNames = (site) => readdirSync(site).filter((name) => name !== 'sw.js').sort();

// Opens the site in a new tab and waits for its start button and a
// service worker in control.
async function visit(browser, url) {
  const page = await browser.open(url);
  await page.waitForSelector('#start:not([hidden])', { timeout: INSTALL_MS });
  await page.waitForFunction(async () => {
    await navigator.serviceWorker.ready;
    return navigator.serviceWorker.controller !== null;
  }, { timeout: INSTALL_MS });
  return page;
}

// Asks for an update of the service worker, waits until no new one is
// installing or waiting and the active one is in place, and returns the
// site's kept copies (caches named after their version). A mixed site's
// install fails and leaves the cache as it was.
async function keptAfterUpdate(page) {
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await page.waitForFunction(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !registration.installing && !registration.waiting && registration.active?.state === 'activated';
  }, { timeout: INSTALL_MS });
  return (await page.evaluate(() => caches.keys())).sort();
}

const versionOf = (site) => `mirax-${/VERSION\s*=\s*"([0-9a-f]{16})"/.exec(readFileSync(join(site, 'sw.js'), 'utf8'))[1]}`;

// The digests of the files the service worker answers the page with, by
// name (index.html as the page's own address).
const keptDigests = (page, names) => page.evaluate(async (names) => {
  const hex = (digest) => Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
  const digests = {};
  for (const name of names) {
    const body = await (await fetch(name === 'index.html' ? './' : name)).arrayBuffer();
    digests[name] = hex(await crypto.subtle.digest('SHA-256', body));
  }
  return digests;
}, names);

const digestsOf = (site, names) => Object.fromEntries(names.map((name) => [name, sha256(readFileSync(join(site, name)))]));

test('the first visit fetches each file of the site once', async () => {
  const server = await serveFaulty(process.env.MIRAX_WEB_SITE, {}, STATIC_HOST);
  const browser = await launch();
  try {
    await visit(browser, server.url);
    const names = [...siteNames(process.env.MIRAX_WEB_SITE), 'sw.js'];
    const counts = Object.fromEntries(names.map((name) => [name, server.served(name)]));
    assert.deepEqual(counts, Object.fromEntries(names.map((name) => [name, 1])));
    assert.deepEqual(browser.errors, []);
  } finally {
    await browser.close();
    await server.close();
  }
});

test('a deploy half done keeps the old version whole, and the new one comes whole once it is done', async () => {
  await withTemporaryFolder(async (folder) => {
    const served = join(folder, 'served');
    const next = join(folder, 'next');
    cpSync(process.env.MIRAX_WEB_SITE, served, { recursive: true });
    cpSync(process.env.MIRAX_WEB_SITE, next, { recursive: true });
    // The next version: the page, its script and the intro's module
    // changed (a trailing comment, and a custom section the module ignores).
    const names = siteNames(next);
    appendFileSync(join(next, 'index.html'), '<!-- next -->\n');
    appendFileSync(join(next, 'page.js'), '// next\n');
    appendFileSync(join(next, 'intro.wasm'), Buffer.from([0, 5, 4, ...Buffer.from('next')]));
    writeServiceWorker(SW_TEMPLATE, next, names);
    const before = digestsOf(served, names);
    const after = digestsOf(next, names);

    const server = await serveFaulty(served, {}, STATIC_HOST);
    const browser = await launch();
    try {
      let page = await visit(browser, server.url);
      const oldVersion = versionOf(served);
      assert.deepEqual(await keptAfterUpdate(page), [oldVersion]);
      await page.close();
      // Half a deploy: the new service worker and page, the old scripts.
      for (const name of ['sw.js', 'index.html']) cpSync(join(next, name), join(served, name));
      const pageScriptFetches = server.served('page.js');
      page = await visit(browser, server.url);
      assert.deepEqual(await keptAfterUpdate(page), [oldVersion], 'a mixed site is not installed');
      assert.ok(server.served('page.js') > pageScriptFetches, 'the new service worker fetched the old page.js afresh');
      assert.deepEqual(await keptDigests(page, names), before);
      await page.close();
      page = await visit(browser, server.url);
      assert.deepEqual(await keptDigests(page, names), before, 'the next visit still gets the old version');
      await page.close();

      // The deploy done: the visit that finds it still runs the old
      // version, and installs the new one for the next.
      cpSync(next, served, { recursive: true });
      page = await visit(browser, server.url);
      assert.deepEqual(await keptAfterUpdate(page), [versionOf(next)], 'the new version replaces the old');
      await page.close();
      page = await visit(browser, server.url);
      assert.match(await page.content(), /<!-- next -->/);
      assert.deepEqual(await keptDigests(page, names), after);
      await page.close();
      assert.deepEqual(browser.errors, []);
    } finally {
      await browser.close();
      await server.close();
    }
  });
});
