// Keeps the site's files, so that a page visited once runs without the
// network. The build writes the site's version (a digest of its files) and
// the names of its files, space-separated, in place of the markers below,
// so a changed site installs afresh and the previous copy is dropped once
// the new one is active.
const VERSION = '@SITE_VERSION@';
const CACHE = `mirax-${VERSION}`;
const FILES = ['./', ...'@SITE_FILES@'.split(' ')];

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
