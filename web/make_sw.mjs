// Writes the service worker of a built site: the template web/site/sw.js
// with the site's version and each file's SHA-256 (lower-case hex) in place
// of its markers, as SITE_DIR/sw.js (written under a temporary name and
// renamed, so that a server never sends half of it). NAME... are the
// site's other files, as they lie in SITE_DIR; index.html is kept as the
// site's folder (`./`), the address the page is visited by. The version is
// the first 16 hex digits of the SHA-256 of the list of names and digests,
// the template's own digest last.
//
//   node web/make_sw.mjs TEMPLATE SITE_DIR NAME...
import { createHash } from 'node:crypto';
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// The service worker's source for the files `names` of `site`.
export function serviceWorker(template, site, names) {
  const files = {};
  for (const name of [...names].sort()) {
    files[name === 'index.html' ? './' : name] = sha256(readFileSync(join(site, name)));
  }
  // Each marker is a string literal, in either quotes (a minifier may
  // change them).
  let source = readFileSync(template, 'utf8');
  // The worker's own code is part of the version: a new worker with the
  // same files then fills a cache of its own instead of emptying the one
  // the worker before it still answers from.
  const lines = Object.entries(files).map(([name, digest]) => `${name} ${digest}\n`);
  const version = sha256(`${lines.join('')}sw.js ${sha256(source)}\n`).slice(0, 16);
  for (const [marker, value] of [['@SITE_VERSION@', version], ['@SITE_FILES@', JSON.stringify(files)]]) {
    const literal = new RegExp(`(['"])${marker}\\1`);
    if (!literal.test(source)) throw new Error(`${template}: no ${marker}`);
    source = source.replace(literal, () => JSON.stringify(value));
  }
  return source;
}

export function writeServiceWorker(template, site, names) {
  const path = join(site, 'sw.js');
  writeFileSync(`${path}.part`, serviceWorker(template, site, names));
  renameSync(`${path}.part`, path);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [template, site, ...names] = process.argv.slice(2);
  if (!site || names.length === 0) {
    console.error('usage: node make_sw.mjs TEMPLATE SITE_DIR NAME...');
    process.exit(2);
  }
  writeServiceWorker(template, site, names);
}
