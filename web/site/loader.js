// Fetches the site's files whole, with progress, and gives up on a file
// that fails, comes back empty or short, or stops arriving.

// A file from which no byte has come for this long is given up.
export const STALL_TIMEOUT_MS = 10000;

// Fetches `names` together; `onProgress(received, total)` is called as bytes
// arrive (total is 0 until every file's length is known). Resolves to an
// object of ArrayBuffers by name; rejects with an Error naming the first
// file that failed, and stops fetching the others.
export async function fetchAll(names, onProgress) {
  const all = new AbortController();
  let failed = false;
  const received = new Map(names.map((name) => [name, 0]));
  const lengths = new Map();
  const report = () => {
    if (failed) return;
    let done = 0;
    for (const bytes of received.values()) done += bytes;
    const total = lengths.size === names.length ? [...lengths.values()].reduce((a, b) => a + b, 0) : 0;
    onProgress(done, total);
  };
  const files = await Promise.all(names.map((name) => fetchOne(name, all.signal, {
    length: (bytes) => { lengths.set(name, bytes); report(); },
    bytes: (bytes) => { received.set(name, bytes); report(); },
  }))).catch((error) => {
    failed = true;
    all.abort();
    throw error;
  });
  return Object.fromEntries(names.map((name, i) => [name, files[i]]));
}

async function fetchOne(name, stopAll, on) {
  const abort = new AbortController();
  stopAll.addEventListener('abort', () => abort.abort());
  let timer = 0;
  let stalled = false;
  const watch = () => {
    clearTimeout(timer);
    timer = setTimeout(() => { stalled = true; abort.abort(); }, STALL_TIMEOUT_MS);
  };
  watch();
  try {
    const response = await fetch(name, { signal: abort.signal });
    if (!response.ok) throw new Error(`${name} could not be loaded (HTTP ${response.status})`);
    const header = response.headers.get('Content-Length');
    const expected = header !== null && /^[0-9]+$/.test(header) && !response.headers.get('Content-Encoding')
      ? Number(header) : null;
    on.length(expected || 0);
    const parts = [];
    let size = 0;
    const reader = response.body.getReader();
    for (;;) {
      watch();
      const { done, value } = await reader.read();
      if (done) break;
      parts.push(value);
      size += value.length;
      on.bytes(size);
    }
    if (size === 0) throw new Error(`${name} is empty`);
    if (expected !== null && size !== expected) throw new Error(`${name} is incomplete (${size} of ${expected} bytes)`);
    const whole = new Uint8Array(size);
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole.buffer;
  } catch (error) {
    if (stalled) throw new Error(`${name} did not arrive (nothing for ${STALL_TIMEOUT_MS / 1000} s)`);
    if (error.name === 'TypeError' || error.name === 'AbortError') throw new Error(`${name} could not be loaded (${error.message})`);
    throw error;
  } finally {
    clearTimeout(timer);
  }
}

// Runs a classic script from its bytes.
export function runScript(name, bytes) {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([bytes], { type: 'text/javascript' }));
    const script = document.createElement('script');
    script.src = url;
    script.onload = () => { URL.revokeObjectURL(url); resolve(); };
    script.onerror = () => { URL.revokeObjectURL(url); reject(new Error(`${name} could not be run`)); };
    document.head.appendChild(script);
  });
}
