// What every use of the page needs: the site served on a free loopback
// port, a browser with a fresh profile driving it, and every console error
// and page error the page reports. The engine is MIRAX_BROWSER: `chromium`
// (the default, over the DevTools protocol) or `firefox` (over WebDriver
// BiDi). Everything started here is ended here: the server closed, the
// browser and its sound server ended by their process ids.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import puppeteer from 'puppeteer-core';

export const ENGINES = ['chromium', 'firefox'];

// Every wait of the checks, in one place: each is long enough for a loaded
// two-core machine, and a check waits on what it needs rather than for a
// time, so a fast machine is not slowed by them.
export const TIMEOUTS = {
  // The page loaded: its start button, its failure or a frame's hash.
  load_ms: 45000,
  // A click to running frames: Firefox opens its sound stream through the
  // sound server, which takes seconds when other checks run beside it.
  start_ms: 30000,
  // Something the page does at once (a pause, the exit screen, a hint),
  // seen from the check over the browser's protocol.
  react_ms: 10000,
  // The hint faded: shown 4 s, then a 1.5 s transition.
  hint_fade_ms: 15000,
  // A driver call that the browser leaves unanswered.
  protocol_ms: 60000,
};
export const ENGINE = process.env.MIRAX_BROWSER || 'chromium';
if (!ENGINES.includes(ENGINE)) throw new Error(`MIRAX_BROWSER: '${ENGINE}' is none of ${ENGINES.join(', ')}`);

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.css': 'text/css; charset=utf-8',
};

// The file of the site in `root` that a request's URL names: {name (the
// path within the site), type, body}, or null when there is none (or the
// path leads outside `root`).
export function siteFile(root, url) {
  const path = normalize(decodeURIComponent(new URL(url, 'http://x').pathname)).replace(/^\/+/, '');
  const name = path === '' ? 'index.html' : path;
  const file = join(root, name);
  if (!file.startsWith(root)) return null;
  try {
    return { name, type: TYPES[extname(file)] || 'application/octet-stream', body: readFileSync(file) };
  } catch {
    return null;
  }
}

// Serves the files of `root` on 127.0.0.1 at a port the system picks.
export async function serve(root) {
  const server = createServer((request, response) => {
    const found = siteFile(root, request.url);
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': found.type });
    response.end(found.body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    }),
  };
}

function onPath(names) {
  for (const name of names) {
    const found = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (found.status === 0) return found.stdout.trim();
  }
  return null;
}

// The engine's program: MIRAX_CHROMIUM or MIRAX_FIREFOX, else the PATH.
export function findBrowser(engine = ENGINE) {
  if (engine === 'firefox') return process.env.MIRAX_FIREFOX || onPath(['firefox-esr', 'firefox']);
  return process.env.MIRAX_CHROMIUM || onPath(['chromium', 'chromium-browser']);
}

// The private sound server's program, null when pulseaudio is not installed.
export const soundServerProgram = () => onPath(['pulseaudio']);

// Firefox plays Web Audio only through a sound server: with none, an
// AudioContext never leaves `suspended` (its graph runs on a stand-in
// clock, but the context is not told). Chromium has a stand-in output of
// its own (see CHROMIUM_STAND_IN_LISTED). So Firefox gets a private
// PulseAudio with one null sink, which takes the sound at real time and
// plays it nowhere; so does Chromium where a check asks for a sound server.
// Returns null when pulseaudio is not installed.
async function startSoundServer() {
  const program = soundServerProgram();
  if (!program) return null;
  const folder = mkdtempSync(join(tmpdir(), 'mirax-web-pulse-'));
  const socket = join(folder, 'native');
  const env = { ...process.env, HOME: folder, XDG_RUNTIME_DIR: folder, PULSE_RUNTIME_PATH: folder, PULSE_STATE_PATH: folder };
  // Through a shell that ends the server, by its process id, when its
  // standard input closes: when close() says so, and when this process
  // ends without getting there (a crash, a test killed on its timeout).
  const server = spawn('sh', ['-c', 'p="$1"; shift; "$p" "$@" & pa=$!; cat >/dev/null; kill "$pa"; wait "$pa"', 'sh',
    program, '-n', '--daemonize=no', '--exit-idle-time=-1', '--use-pid-file=no', '--disable-shm=yes', '-F', '/dev/null',
    '--load=module-null-sink sink_name=mirax',
    `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
  ], { env, stdio: ['pipe', 'ignore', 'ignore'] });
  server.unref();
  server.stdin.unref();
  for (let i = 0; i < 100 && !existsSync(socket) && server.exitCode === null; ++i) {
    await sleep(50);
  }
  const stop = () => {
    server.stdin.end();
    rmSync(folder, { recursive: true, force: true });
  };
  if (!existsSync(socket)) {
    stop();
    throw new Error('the private PulseAudio did not start');
  }
  return { address: `unix:${socket}`, close: stop };
}

// Where a check asks for no sound device: no sound server to be found.
const NO_SOUND_SERVER = { PULSE_SERVER: 'unix:/nonexistent/mirax-no-sound-server' };

// Chromium without a sound server plays into a stand-in output whose clock
// runs in real time, and lists no sound output, so the page plays without
// sound. This switch makes it list stand-in devices, a sound output among
// them (the sound still goes where it went), so that the checks that play
// the page play it with its sound on that output.
const CHROMIUM_STAND_IN_LISTED = '--use-fake-device-for-media-stream';

async function launchChromium({ headless, extraArgs, sound }) {
  const soundServer = sound === 'pulse' ? await startSoundServer() : null;
  if (sound === 'pulse' && !soundServer) throw new Error('pulseaudio is not installed');
  const profile = mkdtempSync(join(tmpdir(), 'mirax-web-profile-'));
  const args = [
    ...(headless ? ['--headless=new'] : []),
    '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    ...(sound === true ? [CHROMIUM_STAND_IN_LISTED] : []),
    `--user-data-dir=${profile}`, ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let soundEnv = sound === false ? NO_SOUND_SERVER : {};
  if (soundServer) soundEnv = { PULSE_SERVER: soundServer.address };
  try {
    const browser = await puppeteer.launch({
      executablePath: findBrowser('chromium'),
      ignoreDefaultArgs: true,
      args,
      pipe: true,
      // The window's own size: open() sets each tab's.
      defaultViewport: null,
      env: { ...process.env, ...soundEnv },
    });
    return { browser, profile, soundServer };
  } catch (error) {
    soundServer?.close();
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
}

// Quiet: nothing fetched from the network behind the checks' backs.
const FIREFOX_PREFS = {
  'app.normandy.enabled': false,
  'browser.region.network.url': '',
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.getAddons.cache.enabled': false,
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'services.settings.server': 'http://127.0.0.1:9/',
  'toolkit.telemetry.enabled': false,
  // Sound may start without a gesture where a check asks for it, as
  // Chromium's checks do with their switches; the page's click still starts
  // it in the live checks.
  'media.autoplay.default': 0,
  'media.autoplay.block-webaudio': false,
};

async function launchFirefox({ headless, extraArgs, sound, firefoxPrefs }) {
  const soundServer = sound ? await startSoundServer() : null;
  if (sound === 'pulse' && !soundServer) throw new Error('pulseaudio is not installed');
  try {
    const browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: findBrowser('firefox'),
      headless,
      args: extraArgs,
      defaultViewport: null,
      // A driver call that Firefox leaves unanswered fails in a minute, not
      // after puppeteer's three.
      protocolTimeout: TIMEOUTS.protocol_ms,
      extraPrefsFirefox: { ...FIREFOX_PREFS, ...firefoxPrefs },
      // MIRAX_BROWSER_OUTPUT=1 shows what the browser says on its stderr.
      dumpio: Boolean(process.env.MIRAX_BROWSER_OUTPUT),
      env: { ...process.env, ...(soundServer ? { PULSE_SERVER: soundServer.address } : NO_SOUND_SERVER) },
    });
    return { browser, profile: null, soundServer };
  } catch (error) {
    soundServer?.close();
    throw error;
  }
}

function SAY_ERRORS_AS_TEXT() {
  const error = console.error.bind(console);
  console.error = (...values) => error(...values.map((value) => (value instanceof Error ? String(value) : value)));
}

// Headless unless `headless` is false (then on $DISPLAY); `extraArgs` are
// added to the browser's switches. `sound`: true, the engine's way for the
// checks that play the page (Firefox a private PulseAudio, Chromium its
// stand-in output, listed); false, no sound server at all; 'pulse', a
// private PulseAudio in either engine (an error without pulseaudio).
// `liveSound` says whether the page plays with its sound: false without
// sound, and for Firefox without pulseaudio. `firefoxPrefs` are added to
// Firefox's preferences.
export async function launch({ headless = true, extraArgs = [], engine = ENGINE, sound = true, firefoxPrefs = {} } = {}) {
  const { browser, profile, soundServer } =
    await (engine === 'firefox' ? launchFirefox : launchChromium)({ headless, extraArgs, sound, firefoxPrefs });
  const child = browser.process();
  const errors = [];
  return {
    engine,
    browser,
    errors,
    pid: child.pid,
    // Chromium's profile folder (every process of it is started with it);
    // null for Firefox, whose profile puppeteer keeps.
    profile,
    liveSound: sound !== false && (engine === 'chromium' || soundServer !== null),
    // A new tab of `width` x `height` CSS pixels at `deviceScaleFactor`
    // (and puppeteer's other viewport fields, such as hasTouch) that records
    // its console errors and uncaught errors. Its waits without a timeout of
    // their own wait TIMEOUTS.react_ms.
    async open(url, { width = 1280, height = 960, deviceScaleFactor = 1, ...viewport } = {}) {
      const page = await browser.newPage();
      page.setDefaultTimeout(TIMEOUTS.react_ms);
      await page.setViewport({ width, height, deviceScaleFactor, ...viewport });
      // Over WebDriver BiDi an Error passed to console.error arrives as
      // "JSHandle@error", without its message: the page's console.error
      // is given the message as text instead.
      if (engine === 'firefox') await page.evaluateOnNewDocument(SAY_ERRORS_AS_TEXT);
      page.on('console', (entry) => {
        if (entry.type() === 'error') errors.push(`console: ${entry.text()}`);
      });
      // The error's kind with its message: where a script cut short
      // breaks depends on its bytes, and its kind says it was the cut.
      page.on('pageerror', (error) => errors.push(`page: ${error.name}: ${error.message}`));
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
      soundServer?.close();
      if (profile) rmSync(profile, { recursive: true, force: true });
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
