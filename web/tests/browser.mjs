// What every check of the page needs: the site served on a free loopback
// port, headless Chromium with a fresh profile driving it, and every
// console error and page error the page reports. Everything started here is
// ended here: the server closed, the browser ended by its process id.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves the files of `root` on 127.0.0.1 at a port the system picks.
export async function serve(root) {
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(root, path === '/' ? 'index.html' : path);
    let body;
    try {
      if (!file.startsWith(root)) throw new Error('outside');
      body = readFileSync(file);
    } catch {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// Chromium from MIRAX_CHROMIUM or the PATH.
export function findChromium() {
  if (process.env.MIRAX_CHROMIUM) return process.env.MIRAX_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0) return found.stdout.trim();
  }
  return null;
}

// Headless unless `headless` is false (then on $DISPLAY); `extraArgs` are
// added to the switches.
export async function launch({ headless = true, extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'mirax-web-profile-'));
  const args = [
    ...(headless ? ['--headless=new'] : []),
    '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    ignoreDefaultArgs: true,
    args,
    pipe: true,
  });
  const child = browser.process();
  const errors = [];
  return {
    browser,
    errors,
    pid: child.pid,
    // A new tab that records its console errors and uncaught errors.
    async open(url) {
      const page = await browser.newPage();
      await page.setViewport({ width: 1280, height: 960 });
      page.on('console', (entry) => {
        if (entry.type() === 'error') errors.push(`console: ${entry.text()}`);
      });
      page.on('pageerror', (error) => errors.push(`page: ${error.message}`));
      if (url) await page.goto(url);
      return page;
    },
    async close() {
      try {
        await browser.close();
      } catch {
        // ended below
      }
      // Only while it still runs: an ended process's id may be someone else's.
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Runs mirax-capture (MIRAX_CAPTURE) with `args`.
export function capture(args) {
  execFileSync(process.env.MIRAX_CAPTURE, ['--quiet', ...args], { stdio: ['ignore', 'ignore', 'inherit'] });
}

// A temporary folder, removed when `use` has finished.
export async function withTemporaryFolder(use) {
  const folder = mkdtempSync(join(tmpdir(), 'mirax-web-'));
  try {
    return await use(folder);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// The site, a browser and a temporary folder for one test file.
export async function withPage(use) {
  const site = process.env.MIRAX_WEB_SITE;
  const server = await serve(site);
  const chromium = await launch();
  try {
    return await withTemporaryFolder((folder) => use({ url: server.url, chromium, folder }));
  } finally {
    await chromium.close();
    await server.close();
  }
}
