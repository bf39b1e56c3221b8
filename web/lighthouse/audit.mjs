// Lighthouse (the version package-lock.json holds) on the built site, for
// scripts/lighthouse-web.sh: the site served on a loopback port as a static
// host would (text gzipped, files kept for an hour), audited in headless
// Chromium on its mobile and desktop settings. Fails unless accessibility
// and best practices score 100 on both, performance at least 98 on mobile
// (and on desktop), and the layout shift is 0. Lighthouse 12 has no
// installability audit any more, so what it checked is asked of Chromium
// itself: no error in the manifest, no reason not to offer installing the
// page, and icons of 512 px for any use and for a maskable one.
//
//   node audit.mjs SITE_DIR [REPORT_DIR]
//
// REPORT_DIR, if given, gets each run's whole report as JSON.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { spawnSync } from 'node:child_process';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';

const [site, reportDir] = process.argv.slice(2);
if (!site) {
  console.error('usage: node audit.mjs SITE_DIR [REPORT_DIR]');
  process.exit(2);
}
// The least score of each category, in percent, by form factor.
const LEAST = {
  mobile: { performance: 98, accessibility: 100, 'best-practices': 100 },
  desktop: { performance: 98, accessibility: 100, 'best-practices': 100 },
};
// How long the page may take to offer its start.
const START_TIMEOUT_MS = 30000;

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};
const COMPRESSED = new Set(['.html', '.js', '.wasm', '.webmanifest']);

async function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = join(root, path);
    let body;
    try {
      if (!file.startsWith(root)) throw new Error('outside');
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream', 'Cache-Control': 'max-age=3600' };
    if (COMPRESSED.has(extname(file)) && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipSync(body);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => { server.closeAllConnections(); server.close(); } };
}

function chromiumPath() {
  if (process.env.MIRAX_CHROMIUM) return process.env.MIRAX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0) return found.stdout.trim();
  }
  throw new Error('Chromium is not installed');
}

async function withChromium(use) {
  const profile = mkdtempSync(join(tmpdir(), 'mirax-lighthouse-'));
  const args = ['--headless=new', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), ignoreDefaultArgs: true, args, pipe: true,
    defaultViewport: null });
  const child = browser.process();
  try {
    return await use(browser);
  } finally {
    await browser.close().catch(() => {});
    // Only while it still runs: an ended process's id may be someone else's.
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    rmSync(profile, { recursive: true, force: true });
  }
}

const failures = [];
const server = await serve(normalize(site));
try {
  for (const formFactor of ['mobile', 'desktop']) {
    await withChromium(async (browser) => {
      const page = await browser.newPage();
      const result = await lighthouse(server.url, { output: 'json', logLevel: 'error' },
        formFactor === 'desktop' ? desktopConfig : undefined, page);
      const { categories, audits } = result.lhr;
      if (reportDir) writeFileSync(join(reportDir, `lighthouse-${formFactor}.json`), result.report);
      const scores = Object.fromEntries(Object.values(categories).map(({ id, score }) => [id, Math.round(score * 100)]));
      const shift = audits['cumulative-layout-shift'].numericValue;
      console.log(`${formFactor}: ${Object.entries(scores).map(([id, score]) => `${id} ${score}`).join(', ')}; ` +
        `layout shift ${shift}, largest contentful paint ${Math.round(audits['largest-contentful-paint'].numericValue)} ms, ` +
        `total blocking time ${Math.round(audits['total-blocking-time'].numericValue)} ms`);
      for (const [id, least] of Object.entries(LEAST[formFactor])) {
        if (!(scores[id] >= least)) failures.push(`${formFactor} ${id} ${scores[id]}, under ${least}`);
      }
      if (shift !== 0) failures.push(`${formFactor} layout shift ${shift}`);
      for (const audit of Object.values(audits)) {
        if (audit.score !== null && audit.score < 1 && audit.scoreDisplayMode === 'binary') {
          console.log(`  not passed: ${audit.id} (${audit.title})`);
        }
      }
    });
  }
  // What installing asks, from Chromium itself.
  await withChromium(async (browser) => {
    const page = await browser.newPage();
    await page.goto(server.url);
    await page.waitForSelector('#start:not([hidden])', { timeout: START_TIMEOUT_MS });
    const cdp = await page.createCDPSession();
    const { errors } = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const manifest = JSON.parse(await (await fetch(new URL('manifest.webmanifest', server.url))).text());
    const icon = (purpose) => manifest.icons.some((entry) => entry.purpose.split(' ').includes(purpose) &&
      entry.sizes.split(' ').some((size) => Number(size.split('x')[0]) >= 512));
    console.log(`installing: manifest errors ${JSON.stringify(errors)}, installability errors ` +
      `${JSON.stringify(installabilityErrors)}, a 512 px icon ${icon('any')}, a 512 px maskable icon ${icon('maskable')}`);
    if (errors.length > 0) failures.push(`manifest errors: ${JSON.stringify(errors)}`);
    if (installabilityErrors.length > 0) failures.push(`installability errors: ${JSON.stringify(installabilityErrors)}`);
    if (!icon('any')) failures.push('no icon of 512 px');
    if (!icon('maskable')) failures.push('no maskable icon of 512 px');
  });
} finally {
  server.close();
}
if (failures.length > 0) {
  console.error(`lighthouse: ${failures.join('; ')}`);
  process.exit(1);
}
console.log('lighthouse: every goal met');
