// Keeps the site's files, so that a page visited once runs without the
// network. The build writes the site's version (a digest of its files) in
// place of the marker below, so a changed site installs afresh and the
// previous copy is dropped once the new one is active.
const VERSION = '@SITE_VERSION@';
const CACHE = `mirax-${VERSION}`;
const FILES = ['./', 'index.html', 'page.js', 'check.js', 'controls.js', 'exit-screen.js', 'keys.js', 'live.js',
  'loader.js', 'offline.js', 'picture.js', 'sound-worklet.js', 'intro.js', 'intro.wasm', 'sound.wasm',
  'manifest.webmanifest', 'icon.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('mirax-') && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The kept copy first (index.html whatever its query, as in ?frame=N), the
// network for anything else.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(event.request, { ignoreSearch: event.request.mode === 'navigate' }))
    .then((kept) => kept || fetch(event.request)));
});
