// A server of the site that can break its files on purpose: a file may
// answer with an HTTP error, come back empty or cut short, arrive slowly or
// never, or be changed; a fault may hold for the first few requests only.
// cut() ends every connection and refuses new ones, as a network gone.
// Answers are not to be kept (no-store) unless `cacheControl` says what a
// static host would, such as 'max-age=600'.
import { createServer } from 'node:http';
import { siteFile } from './launch.mjs';

// faults: { 'page.js': { status: 404 } | { body: 'empty' | 'half' | Buffer | (Buffer) => Buffer }
//           | { hang: true } | { slow: ms between 8 parts }, times: N (default: always) }
export async function serveFaulty(root, faults = {}, { cacheControl = 'no-store' } = {}) {
  const sockets = new Set();
  const served = new Map();
  const server = createServer((request, response) => {
    const found = siteFile(root, request.url);
    if (!found) {
      response.writeHead(404).end();
      return;
    }
    const { name } = found;
    let { body } = found;
    const count = (served.get(name) || 0) + 1;
    served.set(name, count);
    const fault = faults[name];
    const active = fault && (fault.times === undefined || count <= fault.times);
    const headers = { 'Content-Type': found.type, 'Cache-Control': cacheControl };
    if (active && fault.hang) return; // never answered
    if (active && fault.status) {
      response.writeHead(fault.status, headers).end();
      return;
    }
    if (active && fault.body !== undefined) {
      if (fault.body === 'empty') body = Buffer.alloc(0);
      else if (fault.body === 'half') body = body.subarray(0, body.length >> 1);
      else if (typeof fault.body === 'function') body = Buffer.from(fault.body(body));
      else body = Buffer.from(fault.body);
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers);
    if (active && fault.slow) {
      const part = Math.ceil(body.length / 8);
      let at = 0;
      const next = () => {
        response.write(body.subarray(at, at + part));
        at += part;
        if (at < body.length) setTimeout(next, fault.slow);
        else response.end();
      };
      next();
      return;
    }
    response.end(body);
  });
  server.on('connection', (socket) => {
    sockets.add(socket);
    socket.on('close', () => sockets.delete(socket));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  let open = true;
  const cut = () => {
    if (!open) return Promise.resolve();
    open = false;
    const closed = new Promise((resolve) => server.close(resolve));
    for (const socket of sockets) socket.destroy();
    return closed;
  };
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    served: (name) => served.get(name) || 0,
    cut,
    close: cut,
  };
}
