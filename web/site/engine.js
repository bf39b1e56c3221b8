// The browser engine, for the few places where the page must do a thing
// differently in Gecko (Firefox) or Blink (Chromium and the browsers built
// on it) than elsewhere; each place says why.
export const GECKO = /\bGecko\/\d/.test(navigator.userAgent);
// Blink names itself among the brands of its user-agent data (given in a
// secure context only); no other engine has that data.
export const BLINK = Boolean(navigator.userAgentData && navigator.userAgentData.brands &&
  navigator.userAgentData.brands.some((entry) => entry.brand === 'Chromium'));
