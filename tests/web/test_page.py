"""The browser build in headless Chromium: the page as the player meets it.

Serves the built site (build/web, or PICOTAM_WEB_SITE) on a free port of
127.0.0.1 and drives Debian's Chromium through its WebDriver. Run through
tests/web/run, which builds the site first.
"""

import base64
import functools
import http.server
import os
import pathlib
import tempfile
import threading
import time
import unittest

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

ROOT = pathlib.Path(__file__).resolve().parents[2]
SITE = pathlib.Path(os.environ.get('PICOTAM_WEB_SITE', ROOT / 'build' / 'web'))
# What the headless backend presents, saved by tools/screenshots (a CTest
# keeps these equal to what the tool makes of the committed assets).
PICTURES = ROOT / 'docs' / 'pictures'
STAGES = ['ring-roulette.png', 'janken.png', 'picture-reel.png', 'plane-launch.png', 'high-low.png',
          'dice-track.png']

BOARD = (320, 360)
# The two picture buttons at start-up: the start button in play, the hit
# button parked below the board (app/form1.h).
START_BUTTON = (252, 296, 56, 41)
HIT_PARKED_TOP = 392

server = None
browser = None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def setUpModule():
    global server, browser
    for name in ['index.html', 'page.js', 'picotam.js', 'picotam.wasm', 'picotam.data']:
        if not (SITE / name).is_file():
            raise RuntimeError(f'{SITE / name} is missing: build the site with scripts/web')
    handler = functools.partial(QuietHandler, directory=str(SITE))
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for argument in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                     '--disable-background-networking', '--disable-component-update', '--disable-sync',
                     '--user-data-dir=' + tempfile.mkdtemp(prefix='picotam-chromium-'), '--window-size=1280,1000']:
        options.add_argument(argument)
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


def tearDownModule():
    if browser:
        browser.quit()
    if server:
        server.shutdown()
        server.server_close()


def url():
    return f'http://127.0.0.1:{server.server_port}/'


def wait_until(what, predicate, limit=10.0):
    """Polls predicate until it holds; fails naming what was awaited."""
    end = time.monotonic() + limit
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError(f'not within {limit} s: {what}')
        time.sleep(0.05)


def open_game():
    browser.get(url())
    wait_until('the window is shown',
               lambda: browser.execute_script("return document.getElementById('window').classList.contains('shown')"))


def board_pixels():
    """The board canvas as RGB bytes, one board pixel each."""
    width, height, data = browser.execute_script("""
        const canvas = document.getElementById('screen');
        const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let text = '';
        for (let i = 0; i < rgba.length; i += 0x8000)
            text += String.fromCharCode.apply(null, rgba.subarray(i, i + 0x8000));
        return [canvas.width, canvas.height, btoa(text)];
    """)
    rgba = base64.b64decode(data)
    return (width, height), bytes(b for i, b in enumerate(rgba) if i % 4 != 3)


def picture(name):
    image = Image.open(PICTURES / name).convert('RGB')
    return image.size, image.tobytes()


def differences(a, b, size, outside=None):
    """How many pixels differ, and the first that does, outside a rectangle."""
    width, height = size
    count, first = 0, None
    for y in range(height):
        for x in range(width):
            if outside and outside[0] <= x < outside[0] + outside[2] and outside[1] <= y < outside[1] + outside[3]:
                continue
            i = 3 * (y * width + x)
            if a[i:i + 3] != b[i:i + 3]:
                count += 1
                first = first or (x, y)
    return count, first


def button_places():
    """Each picture button in board pixels: left, top, width, height, shown, enabled."""
    return browser.execute_script("""
        const k = picotamPage.scale;
        return [...document.querySelectorAll('.picture-button')].map((b) => [
            parseFloat(b.style.left) / k, parseFloat(b.style.top) / k,
            parseFloat(b.style.width) / k, parseFloat(b.style.height) / k, !b.hidden, !b.disabled]);
    """)


def in_play(place):
    left, top, width, height, shown, enabled = place
    return shown and enabled and top + height <= BOARD[1]


class StartBoard(unittest.TestCase):
    def setUp(self):
        open_game()

    def test_the_board_is_the_headless_board_pixel_for_pixel(self):
        size, shown = board_pixels()
        reference_size, reference = picture('board.png')
        self.assertEqual(size, BOARD)
        self.assertEqual(reference_size, BOARD)
        # The reference has the start button drawn in; the page has a button
        # of its own over the canvas.
        self.assertEqual(differences(shown, reference, size, outside=START_BUTTON), (0, None))
        start, hit = button_places()
        self.assertEqual(start, [*START_BUTTON, True, True])
        self.assertEqual(hit[1], HIT_PARKED_TOP)  # out of sight below the board

    def test_title_and_menu_bar_read_as_on_the_desktop(self):
        self.assertEqual(browser.title, 'ピコタム Ver1.2')
        menu = browser.execute_script("""
            const entry = (e) => e.classList.contains('menu-separator') ? '-' : e.textContent;
            return [...document.querySelectorAll('#menubar > .menu-title')].map((t) => [
                t.querySelector(':scope > span') ? t.querySelector(':scope > span').textContent : '',
                t.classList.contains('disabled'),
                [...t.querySelectorAll(':scope > .dropdown > *')].map(entry)]);
        """)
        practice = ['-', 'ピピの？', 'ソノハの？', 'オヤジの？', '飛行機野郎', 'ユリカの？', 'ナエとサユの？', '-',
                    'ハンマーゲーム', '-']
        self.assertEqual(menu, [['', True, practice]] + [['', False, []]] * 14
                         + [['得点リセット', False, ['-', '得点リセット', '-']]])
        # The caption-less entries take room: the last one stands to their right.
        right = browser.execute_script("""
            const titles = [...document.querySelectorAll('#menubar > .menu-title')];
            return titles.map((t) => t.getBoundingClientRect().left / picotamPage.scale);
        """)
        self.assertEqual(right, sorted(right))
        self.assertGreaterEqual(right[-1] - right[0], 15 * 8)

    def test_the_window_takes_the_largest_whole_scale_that_fits(self):
        sizes = [(800, 600), (1280, 1000), (1900, 1400)]
        try:
            for window in sizes:
                with self.subTest(window=window):
                    browser.set_window_size(*window)
                    layout = wait_until('the page has laid out', lambda: browser.execute_script("""
                        const canvas = document.getElementById('screen').getBoundingClientRect();
                        const box = document.getElementById('window').getBoundingClientRect();
                        return [picotamPage.scale, canvas.width, canvas.height, box.height, innerWidth,
                                innerHeight, getComputedStyle(document.getElementById('screen')).imageRendering];
                    """))
                    k, width, height, window_height, view_width, view_height, rendering = layout
                    self.assertEqual((width, height), (320 * k, 360 * k))
                    self.assertEqual(rendering, 'pixelated')
                    self.assertLessEqual(width, view_width)
                    self.assertLessEqual(window_height, view_height)
                    bar = window_height - height
                    self.assertTrue(320 * (k + 1) > view_width or (360 + bar / k) * (k + 1) > view_height,
                                    f'scale {k} in {view_width} x {view_height}: {k + 1} fits too')
        finally:
            browser.set_window_size(1280, 1000)

    def test_a_disabled_window_drops_presses_clicks_and_menus(self):
        before = board_pixels()
        browser.execute_script('picotamPage.setEnabled(false)')
        start = browser.find_elements(By.CSS_SELECTOR, '.picture-button')[0]
        start.click()
        browser.find_element(By.CSS_SELECTOR, '#menubar > .menu-title:last-child').click()
        time.sleep(0.3)
        self.assertEqual(board_pixels(), before)  # no spin started
        self.assertEqual(browser.execute_script("return document.querySelectorAll('#menubar .open').length"), 0)
        self.assertEqual(browser.execute_script('return picotamPage.eventsPending()'), False)
        browser.execute_script('picotamPage.setEnabled(true)')
        start.click()
        wait_until('the column spins', lambda: board_pixels() != before, limit=2)


class HammerTurn(unittest.TestCase):
    def test_a_turn_by_clicks(self):
        open_game()
        buttons = browser.find_elements(By.CSS_SELECTOR, '.picture-button')
        start_board = board_pixels()
        buttons[0].click()
        # The column spins for a second, then the meter runs and the hit
        # button takes the start button's place.
        wait_until('the column spins', lambda: board_pixels() != start_board, limit=2)
        wait_until('the hit button is in play', lambda: in_play(button_places()[1]), limit=3)
        self.assertFalse(in_play(button_places()[0]))
        meter = board_pixels()
        wait_until('the meter moves', lambda: board_pixels() != meter, limit=1)
        buttons[1].click()
        wait_until('the hit button is parked', lambda: not in_play(button_places()[1]), limit=1)
        # Either the puck lit a mini-game, whose stage opens as the headless
        # backend shows it, or a miss, after which the next spin brings the
        # hit button back.
        stages = {name: picture(name)[1] for name in STAGES}

        def outcome():
            if in_play(button_places()[1]):
                return 'a miss'
            shown = board_pixels()[1]
            return next((name for name, stage in stages.items() if stage == shown), None)

        self.assertIsNotNone(wait_until('a stage or the next spin', outcome, limit=10))


def loudest(frames):
    """The loudest of the next frames of output the program mixes."""
    return browser.execute_script("""
        const at = Module._picotam_fill_audio(arguments[0]);
        let loudest = 0;
        for (const sample of Module.HEAPF32.subarray(at >> 2, (at >> 2) + arguments[0]))
            loudest = Math.max(loudest, Math.abs(sample));
        return loudest;
    """, frames)


def open_game_with(source):
    """Opens the game with source run first in every new page, then forgets it."""
    script = browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': source})
    try:
        browser.get(url())
    finally:
        browser.execute_cdp_cmd('Page.removeScriptToEvaluateOnNewDocument', {'identifier': script['identifier']})


class Sound(unittest.TestCase):
    def test_the_first_press_lets_the_output_run_and_the_spin_sounds(self):
        open_game()
        self.assertEqual(browser.execute_script('return picotamPage.audioState'), 'suspended')
        self.assertEqual(loudest(2048), 0)
        browser.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
        wait_until('the output runs', lambda: browser.execute_script('return picotamPage.audioState') == 'running')
        self.assertGreater(loudest(2048), 0.1)

    def test_a_refused_output_leaves_the_game_silent_but_playing(self):
        refusals = {
            'no audio context': 'window.AudioContext = undefined; window.webkitAudioContext = undefined;',
            'a context that cannot be made': 'window.AudioContext = function () { throw new Error("refused"); };',
            'a context that will not run': """
                window.AudioContext = class extends AudioContext {
                    resume() { return Promise.reject(new Error('refused')); }
                };""",
        }
        for refusal, source in refusals.items():
            with self.subTest(refusal=refusal):
                open_game_with(source)
                wait_until('the window is shown', lambda: browser.find_element(By.ID, 'window').is_displayed())
                start_board = board_pixels()
                browser.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
                wait_until('the column spins', lambda: board_pixels() != start_board, limit=2)
                wait_until('the hit button is in play', lambda: in_play(button_places()[1]), limit=3)


class StartUpErrors(unittest.TestCase):
    """A picture that cannot be read ends start-up in the error box."""

    CASES = [
        ('borg3.bmp', None, 'ﾌｧｲﾙ borg3.bmp は開けません.'),
        ('seg.bmp', 'BM this is no bitmap', 'ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です.'),
    ]

    def test_the_error_box_shows_the_desktop_message_and_ends_the_game(self):
        for name, content, message in self.CASES:
            with self.subTest(name=name):
                # Before the program starts, the file goes (or is replaced)
                # in its folder.
                replace = f"Module.FS_createDataFile('/', '{name}', '{content}', true, true);" if content else ''
                open_game_with(f"""
                    window.Module = {{ onRuntimeInitialized() {{ Module.FS_unlink('/{name}'); {replace} }} }};
                """)
                wait_until('the error box', lambda: browser.execute_script(
                    "return document.getElementById('error').open"))
                self.assertEqual(browser.find_element(By.ID, 'error-caption').text, 'ピコタム')
                self.assertEqual(browser.find_element(By.ID, 'error-text').text, message)
                self.assertFalse(browser.find_element(By.ID, 'window').is_displayed())
                browser.find_element(By.ID, 'error-ok').click()
                wait_until('the end of the game', lambda: browser.find_element(By.ID, 'ended').is_displayed())
                self.assertFalse(browser.execute_script("return document.getElementById('error').open"))


if __name__ == '__main__':
    unittest.main()
