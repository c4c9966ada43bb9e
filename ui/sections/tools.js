// Narzędzia: the nine Windows tools, settings pages and folders as tiles.
(function () {
  'use strict';

  const { el, clear, icon, busy, report } = window.VelmoUI;
  const call = window.VelmoBridge.call;

  // id, icon, label, description, whether it may ask for administrator rights.
  const TOOLS = [
    ['flush_dns', 'globe', 'Wyczyść pamięć DNS', 'Usuwa zapamiętane adresy stron (ipconfig /flushdns). Pomaga, gdy strony nie chcą się otworzyć.', true],
    ['task_manager', 'tasks', 'Menedżer zadań', 'Uruchomione programy, procesy i wydajność komputera.', true],
    ['device_manager', 'plug', 'Menedżer urządzeń', 'Podzespoły komputera i ich sterowniki.', true],
    ['storage_settings', 'pie', 'Ustawienia pamięci', 'Zajętość dysków i Czujnik pamięci systemu Windows.', false],
    ['startup_settings', 'toggle', 'Aplikacje autostartu', 'Ustawienia systemu Windows dla programów uruchamianych przy starcie.', false],
    ['windows_update', 'download', 'Windows Update', 'Sprawdzanie i instalowanie aktualizacji systemu.', false],
    ['system_about', 'info', 'Informacje o systemie', 'Nazwa urządzenia, wersja systemu Windows i specyfikacja.', false],
    ['network_settings', 'wifi', 'Stan sieci', 'Połączenia sieciowe i ich ustawienia.', false],
    ['temp_folder', 'folder', 'Katalog TEMP', 'Otwiera folder plików tymczasowych bieżącego użytkownika.', false],
  ];

  function tile(tool) {
    const [id, iconName, label, description, admin] = tool;
    const button = el(
      'button',
      { className: 'tile', attrs: { type: 'button', 'aria-describedby': 'tool-desc-' + id }, dataset: { tool: id } },
      el('span', { className: 'tile-icon' }, icon(iconName)),
      el(
        'span',
        { className: 'tile-text' },
        el('span', { className: 'tile-label' }, el('span', { text: label }), admin ? el('span', { className: 'tag tag-admin', attrs: { title: 'Może poprosić o uprawnienia administratora' } }, icon('shield'), el('span', { text: 'Administrator' })) : null),
        el('span', { className: 'tile-desc', text: description, attrs: { id: 'tool-desc-' + id } })
      )
    );
    button.addEventListener('click', async function () {
      const envelope = await busy(button, function () { return call('run_tool', id); });
      if (envelope) report(envelope);
    });
    return button;
  }

  window.VelmoSections = window.VelmoSections || {};
  window.VelmoSections.tools = {
    init: function (node) {
      const grid = el('div', { className: 'tile-grid' }, TOOLS.map(tile));
      const note = el('p', { className: 'note', text: 'Narzędzia oznaczone jako „Administrator” mogą wyświetlić monit Kontroli konta użytkownika. Operacja kończy się po Twojej odpowiedzi.' });
      clear(node.querySelector('#tools-body')).append(grid, note);
    },
  };
})();
