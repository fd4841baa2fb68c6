"""The page as assistive technology meets it: axe-core finds nothing on any
screen, the keyboard reaches the game first and stays in the help while it is
open, and the mute button is a toggle that keeps its name.

axe-core comes from the npm registry at the version and hash
tests/web/package-lock.json pins; tests/web/run installs it into build/web-tests
and passes its path as PICOTAM_AXE.
"""

import contextlib
import os
import pathlib
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import ROOT, close_browser, open_browser, wait_until  # noqa: E402

AXE = pathlib.Path(os.environ.get('PICOTAM_AXE',
                                  ROOT / 'build' / 'web-tests' / 'node_modules' / 'axe-core' / 'axe.min.js'))

# The start button at start-up, in board pixels (app/form1.h): left, top,
# width, height.
START_BUTTON = (252, 296, 56, 41)
# A window where the board takes one CSS pixel for each board pixel: the
# menu's text at its smallest, where contrast counts most.
SMALL_WINDOW = (800, 600)

page = None
axe_source = None


def setUpModule():
    global page, axe_source
    if not AXE.is_file():
        raise RuntimeError(f'{AXE} is missing: tests/web/run installs axe-core (npm ci of tests/web/package.json)')
    axe_source = AXE.read_text()
    page = open_browser(SMALL_WINDOW)


def tearDownModule():
    close_browser(page)


def violations():
    """What axe-core finds on the page as it stands, with every rule it runs by
    default: each violation's id, impact and the elements it names."""
    if not page.js('return Boolean(window.axe)'):
        page.js(axe_source)
    found = page.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document, { resultTypes: ['violations'] }).then(
            (results) => done(results.violations.map((v) => [v.id, v.impact, v.nodes.map((n) => n.target.join(' '))])),
            (error) => done(String(error)));
    """)
    if isinstance(found, str):
        raise AssertionError(f'axe-core did not run: {found}')
    return found


def focused():
    """What has the focus: its id, or its accessible name (aria-label), or its tag."""
    return page.js("""
        const e = document.activeElement;
        return e ? e.id || e.getAttribute('aria-label') || e.tagName.toLowerCase() : null;
    """)


def help_open():
    return page.js("return !document.getElementById('help').hidden")


def in_help():
    return page.js("return document.getElementById('help').contains(document.activeElement)")


def shift_tab():
    ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()


# ------------------------------------------------------------ the screens

def start_board():
    page.open_game()


def meter_running():
    page.open_game()
    page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
    wait_until('the hit button is in play', lambda: page.button_in_play(1))


def drop_down_open():
    # The one title with a caption (得点リセット) and its drop-down, by the
    # keys: the title and the entry with the focus both highlighted.
    page.open_game()
    page.keys(Keys.F10, Keys.ARROW_DOWN)
    wait_until('the drop-down is open', lambda: page.js(
        "return [...document.querySelectorAll('#menubar .dropdown')].some((d) => d.offsetHeight > 0)"))


def help_shown():
    page.open_game()
    page.driver.find_element(By.ID, 'help-button').click()
    wait_until('the help is open', help_open)


def mini_game():
    page.open_game()
    page.watch()
    page.strike_into(0)
    wait_until('a stage is named for screen readers', lambda: page.js(
        "return document.getElementById('screen').getAttribute('aria-label')") != 'ハンマーゲーム')


def splash_loading():
    # The data stalls: the splash and its progress bar stay.
    page.open()
    wait_until('the progress bar runs', lambda: page.js(
        "return document.getElementById('progress').classList.contains('running')"))


def slow_load():
    # The data trickles: the splash says how long it will take.
    page.open()
    wait_until('the slow load said', lambda: page.driver.find_element(By.ID, 'slow').is_displayed())


def load_failure():
    page.open()
    wait_until('the message of the failure', page.message)


def error_box_and_the_end(check):
    # A picture gone before the program starts: the error box, and after its
    # OK the message of the end.
    page.open("window.Module = { onRuntimeInitialized() { picotamPage.dataFiles.delete('borg3.bmp'); } };")
    wait_until('the error box', lambda: page.js("return document.getElementById('error').open"))
    check('the error box')
    page.driver.find_element(By.ID, 'error-ok').click()
    wait_until('the message of the end', lambda: page.driver.find_element(By.ID, 'ended').is_displayed())
    check('the end')


def sound_refused():
    # No audio context: the notice at the foot of the page says so.
    page.open('window.AudioContext = undefined; window.webkitAudioContext = undefined;')
    page.wait_shown()
    wait_until('the notice', lambda: page.driver.find_element(By.ID, 'note').is_displayed())


# name, the site's faults, how the page gets there.
SCREENS = [
    ('the start board', {}, start_board),
    ('the meter running', {}, meter_running),
    ('the drop-down of 得点リセット open', {}, drop_down_open),
    ('the help open', {}, help_shown),
    ('a mini-game', {}, mini_game),
    ('the splash while the data loads', {'picotam.data.gz': ('stall', 0.3)}, splash_loading),
    ('a slow load', {'picotam.data.gz': ('trickle', 1)}, slow_load),
    ('a load failure', {'picotam.data.gz': ('status', 404)}, load_failure),
    ('a sound output refused', {}, sound_refused),
]


class Axe(unittest.TestCase):
    def check(self, screen):
        found = violations()
        if found:
            self.fail(f'axe-core finds violations on {screen} (id, impact, targets): ' + '; '.join(
                f'{id} ({impact}) at {", ".join(targets)}' for id, impact, targets in found))

    def test_no_screen_has_a_violation(self):
        for name, faults, reach in SCREENS:
            with self.subTest(screen=name), page.served(faults=faults) if faults else contextlib.nullcontext():
                reach()
                self.check(name)
        with self.subTest(screen='the error box and the end'):
            error_box_and_the_end(self.check)


# ------------------------------------------------------------ the keyboard

class Keyboard(unittest.TestCase):
    def test_the_first_tab_stop_is_the_start_button_and_no_tabindex_is_positive(self):
        page.open_game()
        positive = page.js("return [...document.querySelectorAll('[tabindex]')].filter((e) => e.tabIndex > 0)"
                           ".map((e) => e.outerHTML.slice(0, 80))")
        self.assertEqual(positive, [], 'no element takes a positive tabindex (the order is the page\'s own)')
        self.assertEqual(focused(), 'body')
        page.keys(Keys.TAB)
        self.assertEqual(focused(), 'スタート', 'the first Tab stop on the start board is the start button')
        # The menu bar is out of the Tab order; F10 reaches it.
        page.keys(Keys.F10)
        self.assertTrue(page.js("return document.getElementById('menubar').contains(document.activeElement)"),
                        'F10 goes into the menu bar')
        page.keys(Keys.ESCAPE)
        self.assertEqual(focused(), 'スタート', 'Escape leaves the menu bar for where the focus was')

    def test_the_help_keeps_the_focus_until_it_closes_and_gives_it_back(self):
        left, top, width, height = START_BUTTON
        # Each way out: Escape, the help's own button, a press on the start
        # button behind it (which closes the help and starts nothing).
        closers = [
            ('Escape', lambda: page.keys(Keys.ESCAPE)),
            ('its close button', lambda: page.driver.find_element(By.ID, 'help-close').click()),
            ('a press outside it', lambda: page.press(left + width // 2, top + height // 2)),
        ]
        for name, close in closers:
            with self.subTest(closed_by=name):
                page.open_game()
                page.js("document.querySelector('.picture-button').focus()")
                page.keys('?')
                self.assertTrue(help_open(), 'the ? key opens the help')
                for presses, press in (('Tab', lambda: page.keys(Keys.TAB)), ('Shift+Tab', shift_tab)):
                    for i in range(4):
                        press()
                        self.assertTrue(in_help(), f'{presses} number {i + 1} took the focus out of the open help '
                                                   f'(to {focused()}): Tab stays in the help until it closes')
                close()
                self.assertFalse(help_open())
                self.assertEqual(focused(), 'スタート', 'the focus goes back to what had it before the help')
                page.settle_queue()
                self.assertTrue(page.button_in_play(0), 'a press that closed the help started the game')
        self.assertEqual(page.js("return document.getElementById('help').getAttribute('aria-modal')"), 'true',
                         'the help is a modal dialog')


# ------------------------------------------------------- the mute button

class MuteButton(unittest.TestCase):
    def test_the_mute_button_keeps_its_name_and_flips_only_aria_pressed(self):
        page.open_game()

        def mute_as_heard():
            """The mute button as a screen reader finds it: its name and whether it is pressed."""
            node = page.driver.execute_cdp_cmd('Accessibility.getPartialAXTree', {
                'backendNodeId': page.driver.execute_cdp_cmd('DOM.describeNode', {
                    'objectId': page.driver.execute_cdp_cmd('Runtime.evaluate', {
                        'expression': "document.getElementById('mute')"})['result']['objectId'],
                })['node']['backendNodeId'],
                'fetchRelatives': False,
            })['nodes'][0]
            pressed = {p['name']: p['value'].get('value') for p in node.get('properties', [])}.get('pressed')
            return node['name']['value'], pressed, page.js("return document.getElementById('mute').title")

        page.audible()
        self.assertEqual(mute_as_heard(), ('音を消す', 'false', '音を消す (M)'))
        mute = page.driver.find_element(By.ID, 'mute')
        for press, pressed in ((mute.click, 'true'), (lambda: page.keys('m'), 'false'), (lambda: page.keys('M'), 'true')):
            press()
            self.assertEqual(mute_as_heard(), ('音を消す', pressed, '音を消す (M)'),
                             'the mute button is a toggle: its name stays 音を消す, aria-pressed says whether it is on')
        self.assertTrue(page.js('return picotamPage.muted'))


if __name__ == '__main__':
    unittest.main()
