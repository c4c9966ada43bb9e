// The page's one door to the program. Every call goes through `call(op, ...args)` and always
// settles with an envelope: `{ok: true, data}` or `{ok: false, error, detail}`. Transport,
// time-outs and malformed answers are turned into failure envelopes here, so no caller needs a
// try/catch and every failure reaches the user as a Polish sentence.
(function () {
  'use strict';

  const ORDINARY_TIMEOUT_MS = 30000;
  // Calls that may wait for the user (consent prompt), for Windows (emptying the bins) or for a
  // long walk over the disk (cleaning) get far more time before the page gives up on them.
  const LONG_TIMEOUT_MS = {
    run_tool: 10 * 60000,
    clean_categories: 30 * 60000,
    empty_recycle_bin: 10 * 60000,
    scan_cleaner: 30 * 60000,
  };
  // The first inventory runs a system query with its own 8-second limit and then a fallback.
  const FIRST_INVENTORY_TIMEOUT_MS = 90000;

  // Read the web host's token once, then drop it from the visible address so it does not end up
  // in screenshots, history entries or copied links.
  let token = '';
  (function takeToken() {
    const hash = window.location.hash || '';
    const match = /(?:^#|&)token=([^&]*)/.exec(hash);
    if (!match) return;
    try {
      token = decodeURIComponent(match[1]);
    } catch (_) {
      token = match[1];
    }
    try {
      window.history.replaceState(null, '', window.location.pathname + window.location.search);
    } catch (_) {
      // A page that cannot rewrite its address still works; the token just stays visible.
    }
  })();

  // Failures made here (no answer from the program) are remembered so the page can tell "the
  // program said no" from "the program could not be reached".
  const unreachable = new WeakSet();
  const listeners = new Set();

  function failure(error, detail) {
    return { ok: false, error: error, detail: detail || '' };
  }

  function lostContact(error, detail) {
    const envelope = failure(error, detail);
    unreachable.add(envelope);
    return envelope;
  }

  function notify(envelope) {
    const reached = !unreachable.has(envelope);
    for (const listener of listeners) {
      try {
        listener(reached);
      } catch (_) {
        // a listener's fault must not break the call
      }
    }
  }

  function describe(err) {
    if (err === undefined || err === null) return '';
    if (typeof err === 'string') return err;
    const name = err.name ? err.name + ': ' : '';
    return name + (err.message !== undefined ? err.message : String(err));
  }

  // Accept only the two envelope shapes; anything else is a broken answer, not data.
  function normalise(op, value) {
    if (value && typeof value === 'object' && typeof value.ok === 'boolean') {
      if (value.ok) return { ok: true, data: value.data === undefined ? null : value.data };
      return failure(
        typeof value.error === 'string' ? value.error : String(value.error ?? ''),
        typeof value.detail === 'string' ? value.detail : value.detail == null ? '' : JSON.stringify(value.detail)
      );
    }
    return failure('Program zwrócił nieprawidłową odpowiedź.', 'Operacja: ' + op + '\nOdpowiedź: ' + clip(safeText(value)));
  }

  function safeText(value) {
    if (typeof value === 'string') return value;
    try {
      return JSON.stringify(value);
    } catch (_) {
      return String(value);
    }
  }

  function clip(text) {
    return text.length > 2000 ? text.slice(0, 2000) + '…' : text;
  }

  function parseEnvelope(op, payload) {
    if (typeof payload !== 'string') return normalise(op, payload);
    try {
      return normalise(op, JSON.parse(payload));
    } catch (err) {
      return failure('Program zwrócił nieprawidłową odpowiedź.', 'Operacja: ' + op + '\n' + describe(err) + '\nOdpowiedź: ' + clip(payload));
    }
  }

  function webkitHandler() {
    const wk = window.webkit;
    return wk && wk.messageHandlers && wk.messageHandlers.velmo ? wk.messageHandlers.velmo : null;
  }

  function transportName() {
    if (webkitHandler()) return 'window';
    if (window.location.protocol === 'http:' || window.location.protocol === 'https:') return 'web';
    return 'none';
  }

  async function viaWindow(op, args) {
    const reply = await webkitHandler().postMessage(JSON.stringify({ op: op, args: args }));
    return parseEnvelope(op, reply);
  }

  async function viaWeb(op, args, signal) {
    if (!token) {
      return lostContact(
        'Brak klucza dostępu do programu. Otwórz stronę pod pełnym adresem, który wypisał program.',
        'Operacja: ' + op + '\nAdres strony nie zawierał fragmentu #token=… przy wczytaniu.'
      );
    }
    const response = await fetch('/api/call', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Velmo-Token': token },
      body: JSON.stringify({ op: op, args: args }),
      cache: 'no-store',
      credentials: 'omit',
      signal: signal,
    });
    const text = await response.text();
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (_) {
      parsed = undefined;
    }
    if (parsed && typeof parsed === 'object' && typeof parsed.ok === 'boolean') {
      const envelope = normalise(op, parsed);
      // A refusal by the web host itself (wrong token, foreign origin) means no call got through.
      if (!response.ok && !envelope.ok) unreachable.add(envelope);
      return envelope;
    }
    if (!response.ok) {
      return lostContact(
        response.status === 401 || response.status === 403
          ? 'Program odrzucił żądanie strony (brak uprawnień). Otwórz stronę ponownie pod adresem podanym przez program.'
          : 'Program odpowiedział błędem HTTP ' + response.status + '.',
        'Operacja: ' + op + '\nHTTP ' + response.status + ' ' + response.statusText + '\n' + clip(text)
      );
    }
    return parseEnvelope(op, text);
  }

  const firstCallDone = new Set();

  function timeoutFor(op) {
    if (op === 'get_hardware_info' && !firstCallDone.has(op)) return FIRST_INVENTORY_TIMEOUT_MS;
    return LONG_TIMEOUT_MS[op] || ORDINARY_TIMEOUT_MS;
  }

  /**
   * Calls one operation of the program. Never rejects.
   * @param {string} op operation name
   * @param {...*} args JSON arguments
   * @returns {Promise<{ok: boolean, data?: *, error?: string, detail?: string}>}
   */
  function call(op, ...args) {
    const limit = timeoutFor(op);
    const transport = transportName();
    const controller = typeof AbortController === 'function' ? new AbortController() : null;
    let timer = 0;

    const timeout = new Promise(function (resolve) {
      timer = window.setTimeout(function () {
        if (controller) controller.abort();
        resolve(
          lostContact(
            'Program nie odpowiedział w wyznaczonym czasie.',
            'Operacja: ' + op + '\nLimit czasu: ' + Math.round(limit / 1000) + ' s\nPołączenie: ' + transport
          )
        );
      }, limit);
    });

    let work;
    if (transport === 'window') {
      work = viaWindow(op, args);
    } else if (transport === 'web') {
      work = viaWeb(op, args, controller ? controller.signal : undefined);
    } else {
      work = Promise.resolve(
        lostContact(
          'Brak połączenia z programem. Strona działa tylko w oknie Velmorastine lub pod adresem podanym przez program.',
          'Operacja: ' + op + '\nAdres strony: ' + window.location.protocol + '//…'
        )
      );
    }

    const guarded = work.then(
      function (envelope) {
        firstCallDone.add(op);
        return envelope;
      },
      function (err) {
        return lostContact('Nie udało się połączyć z programem.', 'Operacja: ' + op + '\nPołączenie: ' + transport + '\n' + describe(err));
      }
    );

    return Promise.race([guarded, timeout]).then(function (envelope) {
      window.clearTimeout(timer);
      notify(envelope);
      return envelope;
    });
  }

  /** Registers fn(reached: boolean), told after every call whether the program answered. */
  function onContact(fn) {
    listeners.add(fn);
  }

  window.VelmoBridge = Object.freeze({ call: call, transport: transportName, onContact: onContact });
})();
