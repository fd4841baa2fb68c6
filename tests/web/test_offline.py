"""The service worker and the hosts in front of it: what a player gets while a
new version is being uploaded, from a host that answers a missing file with a
page of its own, from two copies of the game on one origin, from a download
that trickles, from a browser that will not store the site.

Each test serves a folder of its own on a port of its own (another origin,
with nothing kept from the other tests) and drives Debian's Chromium
(tests/web/game_page.py), as tests/web/run does.
"""

import collections
import functools
import pathlib
import shutil
import sys
import tempfile
import unittest

from selenium.webdriver.common.by import By

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import ROOT, SITE, SITE_FILES, close_browser, make_site, open_browser, same_but, wait_until  # noqa: E402

page = None
folders = None


def setUpModule():
    global page, folders
    folders = tempfile.TemporaryDirectory(prefix='picotam-hosts-')
    page = open_browser()


def tearDownModule():
    try:
        close_browser(page)
    finally:
        folders.cleanup()


def folder(name, *copies):
    """A folder of the test's own holding a site at each path of copies
    (path, site folder): '' is its top."""
    top = pathlib.Path(folders.name) / name
    for at, site in copies:
        shutil.copytree(site, top / at, dirs_exist_ok=True)
    return top


# The next version of the page, as a new build brings one: an element of
# index.html renamed, and the page's script and style that use it. Either
# half without the other fails.
NEXT_VERSION = {'index.html': ('id="progress-bar"', 'id="progress-fill"'),
                'page.css': ('#progress-bar', '#progress-fill'),
                'page/dialogs.js': ("getElementById('progress-bar')", "getElementById('progress-fill')")}


@functools.cache
def next_build():
    """The site of the next version: the same program and pictures, a page
    that changed."""
    shell = pathlib.Path(folders.name) / 'next-shell'
    shutil.copytree(ROOT / 'platform' / 'web' / 'shell', shell)
    for name, (old, new) in NEXT_VERSION.items():
        text = (shell / name).read_text()
        if old not in text:
            raise RuntimeError(f'{name} no longer holds {old}: change NEXT_VERSION with it')
        (shell / name).write_text(text.replace(old, new))
    out = pathlib.Path(folders.name) / 'next-build'
    made = make_site(out, shell=shell)
    if made.returncode != 0:
        raise RuntimeError('make_site.py failed: ' + made.stderr)
    return out


def upload(names, source, to):
    for name in names:
        shutil.copyfile(source / name, to / name)


def shown_build():
    return page.js("return document.getElementById('progress-fill') ? 'next' : 'first'")


def plays(self, what):
    """The board is there and a press on START spins the column; no message."""
    page.wait_shown()
    self.assertIsNone(page.message(), what)
    board = page.board()
    page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
    wait_until(f'the column spins ({what})', lambda: not same_but(page.board(), board))


def offline(site):
    """The host gone, and the browser's own cache emptied (it evicts at will):
    only the service worker's copy is left."""
    site.close()
    page.driver.execute_cdp_cmd('Network.clearBrowserCache', {})


def update_done():
    """Asks the browser to look for a new service worker now, as it does at a
    visit, and returns once it has installed it or given it up."""
    page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        navigator.serviceWorker.getRegistration().then((r) => r.update()).then(() => done(), () => done());
    """)
    try:
        wait_until('the new worker installed or given up', lambda: page.js("""
            return navigator.serviceWorker.getRegistration().then((r) => !r.installing && !r.waiting);
        """))
    except AssertionError as failure:
        workers = page.js("""
            const state = (w) => w ? w.state + ' ' + new URL(w.scriptURL).pathname : 'none';
            return navigator.serviceWorker.getRegistration().then((r) =>
                `installing ${state(r.installing)}, waiting ${state(r.waiting)}, active ${state(r.active)}`);
        """)
        raise AssertionError(f'{failure} (the workers: {workers})') from None


class Uploads(unittest.TestCase):
    def test_a_mixed_upload_keeps_the_old_version_and_the_whole_new_one_takes_over(self):
        new = next_build()
        top = folder('mixed', ('', SITE))
        with page.served(directory=top) as site:
            page.open_game()
            wait_until('the first version kept offline', lambda: page.kept_offline() and page.kept_whole())
            # The new sw.js and page.js are up, the old index.html and the rest still there.
            upload(['sw.js', 'page.js'], new, top)
            for visit in (1, 2):
                page.driver.refresh()
                update_done()
                plays(self, f'visit {visit} during the upload')
                self.assertEqual(shown_build(), 'first', 'a new worker keeps only a whole version')
            # The whole new version is up: the visit that finds it keeps it,
            # the next one plays it. The files both versions share come from
            # the old copy, not the host.
            upload(sorted(set(SITE_FILES) - {'sw.js', 'page.js'}), new, top)
            page.driver.execute_cdp_cmd('Network.clearBrowserCache', {})
            since = len(site.requests)
            page.driver.refresh()
            plays(self, 'the visit that finds the new version')
            update_done()
            page.driver.refresh()
            plays(self, 'the visit after it')
            self.assertEqual(shown_build(), 'next')
            fetched = site.requests[since:]
            for name in ('picotam.wasm.gz', 'picotam.data.gz', 'splash.png'):
                self.assertNotIn(name, fetched, 'a file the new version shares with the old is copied, not fetched')

    def test_a_first_visit_during_an_upload_says_so_and_plays_once_it_is_done(self):
        new = next_build()
        top = folder('first-visit', ('', SITE))
        upload(['sw.js', 'page.js'], new, top)
        with page.served(directory=top):
            page.open()
            text = wait_until('the message', page.message)
            self.assertIn('index.html がほかのファイルと別の版です', text)
            self.assertFalse(page.driver.find_element(By.ID, 'window').is_displayed())
            upload(SITE_FILES, new, top)
            page.driver.find_element(By.CSS_SELECTOR, '#stuck a').click()
            plays(self, 'once the upload is done')
            self.assertEqual(shown_build(), 'next')


class Hosts(unittest.TestCase):
    def test_a_page_for_a_missing_file_is_never_kept_and_the_game_recovers_once_the_host_is_fixed(self):
        with page.served(faults={'sound-output.js': ('page',)}) as site:
            page.open_game()
            wait_until('the worker asked for the site', lambda: 'sw.js' in site.requests)
            wait_until('its install given up', lambda: page.js(
                'return navigator.serviceWorker.getRegistration().then((r) => r === undefined)'))
            self.assertIsNone(page.kept_bytes('sound-output.js'), "the host's page is kept as sound-output.js")
            site.faults.clear()
            page.driver.refresh()
            wait_until('the site kept offline', lambda: page.kept_offline() and page.kept_whole())
            self.assertEqual(page.kept_bytes('sound-output.js'), (SITE / 'sound-output.js').read_bytes())
            offline(site)
            page.driver.refresh()
            plays(self, 'offline, once the host was fixed')

    def test_two_copies_on_one_origin_both_play_offline(self):
        # Two versions: each copy's new worker lets only its own old versions go.
        top = folder('two-copies', ('', SITE), ('games/picotam', next_build()))
        required = SITE_FILES + ['games/picotam/' + name for name in SITE_FILES]
        with page.served(directory=top, required=required) as site:
            for path in ('', 'games/picotam/'):
                page.open(path=path)
                page.wait_shown()
                wait_until(f'/{path} kept offline', lambda: page.kept_offline() and page.kept_whole())
            offline(site)
            for path in ('', 'games/picotam/'):
                page.open(path=path)
                plays(self, f'/{path} offline')

    def test_a_cleared_copy_is_filled_again_at_the_next_start(self):
        with page.served() as site:
            page.open_game()
            wait_until('the site kept offline', lambda: page.kept_offline() and page.kept_whole())
            page.driver.execute_async_script("""
                const done = arguments[arguments.length - 1];
                caches.keys().then((names) => Promise.all(names.map((name) => caches.delete(name)))).then(done);
            """)
            self.assertFalse(page.kept_whole())
            page.driver.refresh()
            page.wait_shown()
            wait_until('the copy filled again', page.kept_whole)
            offline(site)
            page.driver.refresh()
            plays(self, 'offline after the copy was cleared')

    def test_a_first_visit_sends_each_file_once_to_a_host_that_revalidates_in_full(self):
        with page.served(always_200=True) as site:
            page.open_game()
            wait_until('the site kept offline', lambda: page.kept_offline() and page.kept_whole())
            sent = collections.Counter(site.requests)
            self.assertEqual(sorted(sent), SITE_FILES)
            self.assertEqual([name for name, times in sent.items() if times > 1], [],
                             f'files sent more than once: {sent}')


# Every value the bar takes, and whether it is shown.
RECORD_PROGRESS = """
    window.picotamBar = [];
    document.addEventListener('DOMContentLoaded', () => {
        const bar = document.getElementById('progress');
        new MutationObserver(() => picotamBar.push([Number(bar.getAttribute('aria-valuenow')),
                                                     bar.classList.contains('running')]))
            .observe(bar, { attributes: true });
    });
"""


class SlowHosts(unittest.TestCase):
    def test_the_bar_counts_against_the_files_sizes_whatever_length_the_host_sends(self):
        for host in ({'chunked': True}, {'compress': True}):
            with self.subTest(host=host), page.served(faults={'picotam.data.gz': ('held', 0.5)}, **host) as site:
                page.open(RECORD_PROGRESS)
                wait_until('half the archive in', lambda: page.js('return picotamBar.length > 0'))
                midway = page.js("return Number(document.getElementById('progress').getAttribute('aria-valuenow'))")
                self.assertTrue(0 < midway < 100, f'the bar at {midway}% with half the archive still to come')
                site.proceed.set()
                page.wait_shown()
                values = [value for value, running in page.js('return picotamBar') if running]
                self.assertEqual(values, sorted(values), 'the bar goes back')
                self.assertEqual(values[-1], 100)

    def test_a_trickling_download_says_how_long_it_takes(self):
        slow = (By.ID, 'slow')
        for button in ('slow-wait', 'slow-retry'):
            with self.subTest(button=button), page.served(faults={'picotam.data.gz': ('trickle', 1)}) as site:
                page.open()
                focused = page.js('return document.activeElement')
                wait_until('the slow load said', lambda: page.driver.find_element(*slow).is_displayed(), limit=30)
                text = page.driver.find_element(By.ID, 'slow-text').text
                self.assertRegex(text, r'通信が遅いため、読み込みにあと約 \d+ 時間かかります')
                self.assertEqual(page.js('return document.activeElement'), focused, 'the focus moved')
                if button == 'slow-wait':
                    page.driver.find_element(By.ID, button).click()
                    self.assertFalse(page.driver.find_element(*slow).is_displayed())
                    self.assertTrue(page.js("return document.getElementById('progress').classList.contains('running')"))
                else:
                    site.faults.clear()
                    page.driver.find_element(By.ID, button).click()
                    plays(self, 'loaded again on a good line')


class Storage(unittest.TestCase):
    def test_a_browser_that_will_not_store_the_site_is_said_once_without_a_dialog(self):
        with page.served() as site:
            origin = site.url.rstrip('/')
            page.driver.execute_cdp_cmd('Storage.overrideQuotaForOrigin', {'origin': origin, 'quotaSize': 20_000})
            try:
                page.open_game()
                note = wait_until('the note', lambda: page.js(
                    "const note = document.getElementById('note'); return !note.hidden && note.textContent"))
                self.assertIn('保存できる容量が足りません', note)
                self.assertIn('ネットワークにつながっていないときは起動しません', note)
                self.assertEqual(page.js('return document.activeElement === document.body'), True)
                self.assertFalse(page.js("return document.getElementById('error').open"))
                plays(self, 'with the site not kept')
                self.assertFalse(page.kept_whole())
            finally:
                page.driver.execute_cdp_cmd('Storage.overrideQuotaForOrigin', {'origin': origin})


if __name__ == '__main__':
    unittest.main()
