// The checks' side of the harness: one server and one browser (the engine
// MIRAX_BROWSER names, see launch.mjs) shared by all the tests of a file
// that use withPage, and a test failed on any console error or page error.
import { after } from 'node:test';
import { ENGINE, launch, serve, withTemporaryFolder } from './launch.mjs';

export * from './launch.mjs';

// One server and one browser for all the tests of a file: started by the
// first withPage, ended after the file's last test.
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

// Runs `use({ url, browser, folder })` with the file's browser and a
// temporary folder. The test fails on any console error or page error reported
// meanwhile, except those matching one of `allowErrors` (for checks that
// provoke them on purpose).
export async function withPage(use, { allowErrors = [] } = {}) {
  session ??= startSession();
  const { server, browser } = await session;
  browser.errors.length = 0;
  const result = await withTemporaryFolder((folder) => use({ url: server.url, browser, folder }));
  const unexpected = browser.errors.filter((error) => !allowErrors.some((pattern) => pattern.test(error)));
  browser.errors.length = 0;
  if (unexpected.length > 0) throw new Error(`console or page errors:\n${unexpected.join('\n')}`);
  return result;
}

// Ends the test `t` as skipped, saying why, when `reason` is set. The
// checks call it for what an engine cannot do headless.
export function skipIf(t, reason) {
  if (reason) t.skip(`${ENGINE}: ${reason}`);
  return Boolean(reason);
}
