// Navigation between the five sections and their life cycle: each section is built once, told when
// it is shown and when it is hidden (so it can start and stop polling), and the whole page pauses
// while the window or tab is not visible.
(function () {
  'use strict';

  const ORDER = ['hardware', 'live', 'cleaner', 'startup', 'tools'];
  const sections = window.VelmoSections || {};
  const started = new Set();
  let current = null;

  function sectionNode(name) {
    return document.getElementById('section-' + name);
  }

  function navButton(name) {
    return document.getElementById('nav-' + name);
  }

  function pageVisible() {
    return document.visibilityState !== 'hidden';
  }

  function show(name, focusContent) {
    if (!ORDER.includes(name)) return;
    if (current === name) return;
    const previous = current;
    if (previous) {
      sectionNode(previous).hidden = true;
      navButton(previous).removeAttribute('aria-current');
      const prevSection = sections[previous];
      if (prevSection && prevSection.hide) prevSection.hide();
    }
    current = name;
    sectionNode(name).hidden = false;
    navButton(name).setAttribute('aria-current', 'page');
    const section = sections[name];
    if (section) {
      if (!started.has(name)) {
        started.add(name);
        section.init(sectionNode(name));
      }
      if (section.show && pageVisible()) section.show();
    }
    const content = document.getElementById('content');
    content.scrollTop = 0;
    if (focusContent) content.focus({ preventScroll: true });
  }

  function setConnection(state, text) {
    const node = document.getElementById('conn-status');
    node.dataset.state = state;
    document.getElementById('conn-text').textContent = text;
  }


  function init() {
    for (const name of ORDER) {
      navButton(name).addEventListener('click', function () {
        show(name, true);
      });
    }

    // Arrow keys move along the navigation as well as Tab does.
    document.querySelector('.nav-list').addEventListener('keydown', function (e) {
      if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp' && e.key !== 'Home' && e.key !== 'End') return;
      const idx = ORDER.findIndex(function (n) { return navButton(n) === document.activeElement; });
      if (idx < 0) return;
      e.preventDefault();
      let next = idx;
      if (e.key === 'ArrowDown') next = (idx + 1) % ORDER.length;
      if (e.key === 'ArrowUp') next = (idx + ORDER.length - 1) % ORDER.length;
      if (e.key === 'Home') next = 0;
      if (e.key === 'End') next = ORDER.length - 1;
      navButton(ORDER[next]).focus();
    });

    document.addEventListener('visibilitychange', function () {
      const section = current ? sections[current] : null;
      if (!section) return;
      if (pageVisible()) {
        if (section.show) section.show();
      } else if (section.hide) {
        section.hide();
      }
    });

    // The sidebar tells at a glance whether the program answers.
    window.VelmoBridge.onContact(function (reached) {
      if (reached) setConnection('ok', 'Połączono');
      else setConnection('error', 'Brak połączenia');
    });
    if (window.VelmoBridge.transport() === 'none') setConnection('error', 'Brak połączenia');
    show('hardware', false);
  }

  window.VelmoApp = Object.freeze({ show: show, current: function () { return current; } });

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', init);
  else init();
})();
