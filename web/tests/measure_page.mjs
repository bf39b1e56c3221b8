// For scripts/measure-web-cpu.sh: opens the site in Chromium on $DISPLAY,
// starts the intro, writes the browser's process id to PID_FILE and keeps
// it running until SECONDS have passed since the launch, then ends it.
//
//   node measure_page.mjs SITE_DIR SECONDS PID_FILE
import { writeFileSync } from 'node:fs';
import { launch, serve } from './browser.mjs';

const [site, seconds, pidFile] = process.argv.slice(2);
const started = Date.now();
const server = await serve(site);
const chromium = await launch({ headless: false, extraArgs: ['--window-size=960,720', '--window-position=0,0'] });
writeFileSync(pidFile, `${chromium.pid}\n`);
try {
  const page = await chromium.open(server.url);
  await page.waitForSelector('#start:not([hidden])', { timeout: 30000 });
  await page.click('#start');
  await new Promise((resolve) => setTimeout(resolve, Math.max(0, seconds * 1000 - (Date.now() - started)) + 3000));
  const status = await page.evaluate(() => window.mirax.status());
  const stats = await page.evaluate(() => window.mirax.workletStats());
  console.log(JSON.stringify({ ...status, ...stats, errors: chromium.errors }));
} finally {
  await chromium.close();
  await server.close();
}
