// Runs before the chart library. A web view started without a locale (LANG unset, "C") reports
// navigator.language as "C", which Intl rejects; the chart library formats with that tag when it
// loads and would fail to load at all. The page is Polish, so fall back to that tag.
(function () {
  'use strict';
  try {
    new Intl.NumberFormat(navigator.language);
  } catch (_) {
    try {
      Object.defineProperty(navigator, 'language', { value: 'pl-PL', configurable: true });
      Object.defineProperty(navigator, 'languages', { value: ['pl-PL'], configurable: true });
    } catch (_) {
      // Nothing more to do: the chart then stays empty and the figures still show.
    }
  }
})();
