// Shared page pieces: element building (text only, never markup), icons, toasts, failure blocks
// with "Szczegóły", the confirmation dialog and the working state of controls.
(function () {
  'use strict';

  const SVG_NS = 'http://www.w3.org/2000/svg';

  // Builds an element. Strings among the children become text nodes, so data from the program
  // can never turn into markup. Attributes named on* are refused for the same reason.
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    const p = props || {};
    if (p.className) node.className = p.className;
    if (p.text !== undefined && p.text !== null) node.textContent = String(p.text);
    if (p.attrs) {
      for (const [name, value] of Object.entries(p.attrs)) {
        if (/^on/i.test(name) || name.toLowerCase() === 'style') continue;
        if (value === false || value === null || value === undefined) continue;
        node.setAttribute(name, value === true ? '' : String(value));
      }
    }
    if (p.dataset) Object.assign(node.dataset, p.dataset);
    if (p.on) {
      for (const [type, handler] of Object.entries(p.on)) node.addEventListener(type, handler);
    }
    append(node, children);
    return node;
  }

  function append(node, children) {
    for (const child of children.flat(Infinity)) {
      if (child === null || child === undefined || child === false) continue;
      node.appendChild(child instanceof Node ? child : document.createTextNode(String(child)));
    }
    return node;
  }

  function clear(node) {
    while (node.firstChild) node.removeChild(node.firstChild);
    return node;
  }

  function icon(name, extraClass) {
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('class', 'icon' + (extraClass ? ' ' + extraClass : ''));
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const use = document.createElementNS(SVG_NS, 'use');
    use.setAttribute('href', '#i-' + name);
    svg.appendChild(use);
    return svg;
  }

  function spinner() {
    return el('span', { className: 'spinner', attrs: { 'aria-hidden': 'true' } });
  }

  // The technical diagnostic, folded away, in monospace, selectable and copyable.
  function detailsBlock(detail) {
    if (!detail) return null;
    const pre = el('pre', { className: 'detail-text', text: detail, attrs: { tabindex: '0' } });
    const copy = el('button', { className: 'btn btn-ghost btn-small', attrs: { type: 'button' } }, icon('copy'), 'Kopiuj');
    copy.addEventListener('click', function () {
      copyText(detail, pre).then(function (done) {
        copy.lastChild.textContent = done ? 'Skopiowano' : 'Zaznaczono — naciśnij Ctrl+C';
        window.setTimeout(function () {
          copy.lastChild.textContent = 'Kopiuj';
        }, 2500);
      });
    });
    return el('details', { className: 'details' }, el('summary', { text: 'Szczegóły' }), pre, el('div', { className: 'details-actions' }, copy));
  }

  async function copyText(text, fallbackNode) {
    try {
      if (navigator.clipboard && window.isSecureContext) {
        await navigator.clipboard.writeText(text);
        return true;
      }
    } catch (_) {
      // fall through to selecting the text
    }
    const range = document.createRange();
    range.selectNodeContents(fallbackNode);
    const sel = window.getSelection();
    sel.removeAllRanges();
    sel.addRange(range);
    try {
      return document.execCommand('copy');
    } catch (_) {
      return false;
    }
  }

  // ---- toasts ------------------------------------------------------------------------------

  const MAX_TOASTS = 5;
  const SUCCESS_MS = 6000;

  function toastRegion() {
    return document.getElementById('toasts');
  }

  function toast(kind, title, text, detail) {
    const region = toastRegion();
    const isError = kind === 'error';
    const node = el(
      'div',
      { className: 'toast toast-' + kind, attrs: { role: isError ? 'alert' : 'status' } },
      el('div', { className: 'toast-icon' }, icon(isError ? 'alert' : kind === 'warning' ? 'alert' : 'check')),
      el(
        'div',
        { className: 'toast-body' },
        title ? el('div', { className: 'toast-title', text: title }) : null,
        text ? el('div', { className: 'toast-text', text: text }) : null,
        detailsBlock(detail)
      )
    );
    const close = el('button', { className: 'icon-btn toast-close', attrs: { type: 'button', 'aria-label': 'Zamknij powiadomienie' } }, icon('close'));
    node.appendChild(close);
    let timer = 0;
    function dismiss() {
      window.clearTimeout(timer);
      if (node.contains(document.activeElement)) {
        const main = document.getElementById('content');
        if (main) main.focus({ preventScroll: true });
      }
      node.remove();
    }
    close.addEventListener('click', dismiss);
    if (!isError) {
      const arm = function () {
        window.clearTimeout(timer);
        timer = window.setTimeout(dismiss, SUCCESS_MS);
      };
      node.addEventListener('mouseenter', function () { window.clearTimeout(timer); });
      node.addEventListener('focusin', function () { window.clearTimeout(timer); });
      node.addEventListener('mouseleave', arm);
      node.addEventListener('focusout', function (e) {
        if (!node.contains(e.relatedTarget)) arm();
      });
      arm();
    }
    region.appendChild(node);
    while (region.children.length > MAX_TOASTS) region.firstElementChild.remove();
    return node;
  }

  // Shows the outcome of a call: its `message` on success, its error with details on failure.
  function report(envelope, fallbackSuccess) {
    if (envelope.ok) {
      const data = envelope.data;
      const msg = data && typeof data.message === 'string' ? data.message : fallbackSuccess;
      if (msg) toast('success', null, msg);
    } else {
      toast('error', 'Błąd', envelope.error || 'Operacja nie powiodła się.', envelope.detail);
    }
  }

  // A failure shown in place of content, with a way to try again.
  function failureBlock(envelope, onRetry, title) {
    const retry = onRetry
      ? el('button', { className: 'btn btn-secondary', attrs: { type: 'button' }, on: { click: onRetry } }, icon('refresh'), 'Spróbuj ponownie')
      : null;
    return el(
      'div',
      { className: 'banner banner-error', attrs: { role: 'alert' } },
      el('div', { className: 'banner-icon' }, icon('alert')),
      el(
        'div',
        { className: 'banner-body' },
        el('div', { className: 'banner-title', text: title || 'Nie udało się wczytać danych' }),
        el('div', { className: 'banner-text', text: envelope.error || 'Operacja nie powiodła się.' }),
        detailsBlock(envelope.detail),
        retry ? el('div', { className: 'banner-actions' }, retry) : null
      )
    );
  }

  function loadingBlock(text) {
    return el('div', { className: 'loading', attrs: { role: 'status' } }, spinner(), el('span', { text: text || 'Wczytywanie…' }));
  }

  // ---- working state of a control -------------------------------------------------------------

  // Disables the control, shows a spinner in it and marks it busy until `work` settles.
  async function busy(control, work) {
    if (control.dataset.busy === '1') return undefined;
    control.dataset.busy = '1';
    control.disabled = true;
    control.setAttribute('aria-busy', 'true');
    control.classList.add('is-busy');
    const spin = spinner();
    control.insertBefore(spin, control.firstChild);
    try {
      return await work();
    } finally {
      spin.remove();
      control.classList.remove('is-busy');
      control.removeAttribute('aria-busy');
      control.disabled = false;
      delete control.dataset.busy;
    }
  }

  // ---- confirmation dialog ------------------------------------------------------------------------

  // Resolves true when the user confirms. `body` is a node (built with el) or text.
  function confirmDialog(options) {
    const dialog = document.getElementById('confirm-dialog');
    const title = document.getElementById('confirm-title');
    const body = document.getElementById('confirm-body');
    const ok = document.getElementById('confirm-ok');
    const cancel = document.getElementById('confirm-cancel');
    const opener = document.activeElement;

    title.textContent = options.title;
    clear(body);
    append(body, [options.body]);
    ok.textContent = options.confirmLabel || 'Potwierdź';
    ok.className = 'btn ' + (options.danger ? 'btn-danger' : 'btn-primary');

    return new Promise(function (resolve) {
      function finish(result) {
        ok.removeEventListener('click', onOk);
        cancel.removeEventListener('click', onCancel);
        dialog.removeEventListener('close', onClose);
        if (dialog.open) dialog.close();
        if (opener && typeof opener.focus === 'function' && document.contains(opener)) opener.focus();
        resolve(result);
      }
      function onOk() { finish(true); }
      function onCancel() { finish(false); }
      function onClose() { finish(false); }
      ok.addEventListener('click', onOk);
      cancel.addEventListener('click', onCancel);
      dialog.addEventListener('close', onClose);
      dialog.showModal();
      // Safe choice first: a stray Enter cancels.
      cancel.focus();
    });
  }

  window.VelmoUI = Object.freeze({
    el: el,
    append: append,
    clear: clear,
    icon: icon,
    spinner: spinner,
    detailsBlock: detailsBlock,
    toast: toast,
    report: report,
    failureBlock: failureBlock,
    loadingBlock: loadingBlock,
    busy: busy,
    confirmDialog: confirmDialog,
  });
})();
