// The site works offline once visited: sw.js keeps its files.
export function registerOffline() {
  if (!('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('sw.js').catch((error) => console.warn('mirax: no offline copy:', error.message));
}
