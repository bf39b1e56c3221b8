// The checks' side of the harness: one server and one browser (the engine
// MIRAX_BROWSER names, see launch.mjs) shared by all the tests of a file
// that use withPage, a browser or a server of a test's own where it needs
// one, a test failed on any console error or page error, and the one way
// to open the page and start the intro.
import { after } from 'node:test';
import { ENGINE, TIMEOUTS, launch, serve, withTemporaryFolder } from './launch.mjs';
import { serveFaulty } from './faulty_server.mjs';

export * from './launch.mjs';

// One server and one browser for all the tests of a file: started by the
// first withPage that uses them, ended after the file's last test.
let session = null;
async function startSession() {
  const server = await serve(process.env.MIRAX_WEB_SITE);
  try {
    return { server, browser: await launch() };
  } catch (error) {
    await server.close();
    throw error;
  }
}
after(async () => {
  if (!session) return;
  const { server, browser } = await session.catch(() => ({}));
  session = null;
  await browser?.close();
  await server?.close();
});

// Runs `use({ url, browser, server, folder })` with a browser, a server of
// the site and a temporary folder: the file's shared ones, or a browser of
// the test's own launched with `launchOptions` (see launch()) and a server
// of its own that breaks files as `faults` say (faulty_server.mjs), each
// ended afterwards. The test fails on any console error or page error
// reported meanwhile, except those matching one of `allowErrors` (for
// checks that provoke them on purpose).
export async function withPage(use, { allowErrors = [], launchOptions = null, faults = null } = {}) {
  const own = [];
  try {
    let browser;
    let server;
    if (launchOptions === null || faults === null) {
      session ??= startSession();
      ({ browser, server } = await session);
    }
    if (faults !== null) {
      server = await serveFaulty(process.env.MIRAX_WEB_SITE, faults);
      own.push(server);
    }
    if (launchOptions !== null) {
      browser = await launch(launchOptions);
      own.push(browser);
    }
    browser.errors.length = 0;
    const result = await withTemporaryFolder((folder) => use({ url: server.url, browser, server, folder }));
    const unexpected = browser.errors.filter((error) => !allowErrors.some((pattern) => pattern.test(error)));
    browser.errors.length = 0;
    if (unexpected.length > 0) throw new Error(`console or page errors:\n${unexpected.join('\n')}`);
    return result;
  } finally {
    for (const thing of own.reverse()) await thing.close();
  }
}

// Waits until the intro on `page` runs and has shown more than `frames`
// frames; fails with what the page showed when it does not get there.
export async function waitRunning(page, { frames = 20, timeout = TIMEOUTS.start_ms } = {}) {
  await page.waitForFunction((least) => window.mirax.status().state === 'running' && window.mirax.status().shown > least,
    { timeout }, frames).catch(async (error) => {
    const seen = await page.evaluate(() => [window.mirax.status(), document.hidden,
      document.getElementById('status-text').textContent]);
    throw new Error(`${error.message}: ${JSON.stringify(seen)}`);
  });
}

// Opens `url` in a new tab of `viewport` (see open()), clicks the start
// button once it shows (taps it with `tap`), and waits until the intro runs
// (see waitRunning()).
export async function startPage(browser, url, { viewport = {}, tap = false, frames = 20 } = {}) {
  const page = await browser.open(url, viewport);
  await page.waitForSelector('#start:not([hidden])', { timeout: TIMEOUTS.load_ms });
  await (tap ? page.tap('#start') : page.click('#start'));
  await waitRunning(page, { frames });
  return page;
}

// Ends the test `t` as skipped, saying why, when `reason` is set. The
// checks call it for what an engine cannot do headless.
export function skipIf(t, reason) {
  if (reason) t.skip(`${ENGINE}: ${reason}`);
  return Boolean(reason);
}
