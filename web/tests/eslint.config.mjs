// ESLint's flat configuration for the web page and its checks: the
// recommended rules, with each file's globals (the page's modules run in a
// window, sw.js in a service worker, the worklet in an AudioWorklet, the
// build's scripts and the checks under node, web_imports.js as an
// emscripten library). Run from web/ (web/tests/lint_test.sh does):
//
//   tests/node_modules/.bin/eslint --config tests/eslint.config.mjs .
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['tests/node_modules/**', 'lighthouse/node_modules/**'] },
  js.configs.recommended,
  {
    rules: {
      // A test's callback takes the context whether it uses it or not.
      'no-unused-vars': ['error', { args: 'none' }],
      // The page's errors carry the original's message in their own text,
      // which is what the visitor is shown.
      'preserve-caught-error': 'off',
    },
  },
  {
    files: ['site/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    files: ['site/sw.js'],
    languageOptions: { sourceType: 'script', globals: globals.serviceworker },
  },
  {
    files: ['site/sound-worklet.js'],
    languageOptions: { sourceType: 'script', globals: globals.audioWorklet },
  },
  {
    // The build's scripts and the checks run under node; the checks hand
    // functions to page.evaluate, which runs them in the page.
    files: ['*.mjs', 'tests/**/*.mjs', 'lighthouse/*.mjs'],
    languageOptions: { globals: { ...globals.node, ...globals.browser } },
  },
  {
    files: ['web_imports.js'],
    languageOptions: {
      sourceType: 'script',
      globals: { mergeInto: 'readonly', LibraryManager: 'readonly', Asyncify: 'readonly', Module: 'readonly' },
    },
  },
];
