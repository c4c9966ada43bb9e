// Every section loads with content from the program, at the first window size and at the
// minimum one, without horizontal overflow; a screenshot of each is kept as an artifact.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, showSection, artifact, SECTIONS } from '../lib.mjs';

// What shows that a section has loaded from the program, not just its empty frame.
const LOADED = {
  hardware: async (page) => {
    await page.locator('#hardware-body .card').nth(2).waitFor({ timeout: 60000 });
    assert.notEqual((await page.locator('.hero-title').innerText()).trim(), '');
  },
  live: async (page) => {
    await page.waitForFunction(() => {
      const v = document.querySelector('.stat-cpu .stat-value');
      return v && /\d/.test(v.textContent);
    });
    await page.locator('.disk-row').first().waitFor();
  },
  cleaner: async (page) => {
    await page.getByRole('button', { name: /Skanuj/ }).waitFor();
  },
  startup: async (page) => {
    await page.locator('.startup-item').first().waitFor();
  },
  tools: async (page) => {
    assert.equal(await page.locator('.tile[data-tool]').count(), 9);
  },
};

const SIZES = [
  { width: 1440, height: 900 },
  { width: 1120, height: 720 },
];

let context;
before(async () => {
  context = await launch();
});
after(async () => {
  await context?.close();
});

for (const size of SIZES) {
  test(`each section loads at ${size.width}x${size.height}`, async () => {
    const { page, problems } = await openPage(context, size);
    for (const section of SECTIONS) {
      await showSection(page, section);
      const nav = page.locator(`#nav-${section.id}`);
      assert.equal(await nav.getAttribute('aria-current'), 'page', section.name);
      await LOADED[section.id](page);
      await page.screenshot({ path: artifact(`${section.id}-${size.width}x${size.height}.png`) });
      if (size.width === 1120) {
        const widths = await page.evaluate(() => {
          const content = document.getElementById('content');
          return {
            page: document.scrollingElement.scrollWidth,
            inner: window.innerWidth,
            content: content.scrollWidth,
            contentClient: content.clientWidth,
          };
        });
        assert.ok(widths.page <= widths.inner, `${section.name}: page ${widths.page} > ${widths.inner}`);
        assert.ok(
          widths.content <= widths.contentClient,
          `${section.name}: content ${widths.content} > ${widths.contentClient}`
        );
      }
    }
    assert.deepEqual(problems, []);
    await page.close();
  });
}
