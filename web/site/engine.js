// The browser engine, for the few places where the page must do a thing
// differently in Gecko (Firefox) than in Blink (Chromium); each place says
// why.
export const GECKO = /\bGecko\/\d/.test(navigator.userAgent);
