// Keeps the site's files, so that a page visited once runs without the
// network, and never a mix of two versions of them. The build
// (web/make_sw.mjs) writes the site's version and each file's SHA-256 in
// place of the markers below. A version is installed only when every file
// fetched matches its digest: a server still half way through a deploy
// (this sw.js new, other files old) fails the install, and the browser
// tries again at a later visit, while the version before stays whole.
// Once a new version is active, the older ones' copies are dropped.
const VERSION = '@SITE_VERSION@';
const FILES = JSON.parse('@SITE_FILES@');
const CACHE = `mirax-${VERSION}`;
// The page is kept under the site's folder, whatever its name in the URL.
const PAGE = './';

const hex = (digest) => Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');

// The file `name` as the version has it. The browser's HTTP cache is asked
// first, so that what the page itself has just fetched on its first visit
// is not fetched again; a copy that does not match (an older one kept
// there) is fetched afresh from the server once.
async function fetchChecked(name, digest) {
  let found = 'nothing';
  for (const cache of ['default', 'reload']) {
    const response = await fetch(name, { cache });
    if (!response.ok) {
      found = `HTTP ${response.status}`;
      continue;
    }
    const body = await response.arrayBuffer();
    if (hex(await crypto.subtle.digest('SHA-256', body)) === digest) {
      return new Response(body, { headers: { 'Content-Type': response.headers.get('Content-Type') || '' } });
    }
    found = 'other content';
  }
  throw new Error(`${name} is not version ${VERSION}'s (${found})`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const names = Object.keys(FILES);
    const responses = await Promise.all(names.map((name) => fetchChecked(name, FILES[name])));
    await caches.delete(CACHE);
    const cache = await caches.open(CACHE);
    await Promise.all(names.map((name, i) => cache.put(name, responses[i])));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('mirax-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first, the network for anything else. A navigation to the
// site's folder or its index.html, whatever its query (as in ?frame=N),
// is the page.
self.addEventListener('fetch', (event) => {
  const { request } = event;
  if (request.method !== 'GET') return;
  const path = new URL(request.url).pathname;
  const scope = new URL(self.registration.scope).pathname;
  const page = request.mode === 'navigate' && (path === scope || path === `${scope}index.html`);
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(page ? PAGE : request))
    .then((kept) => kept || fetch(request)));
});
