"""The page's start in headless Chromium: nothing holds the page up for long
on the way to the first frame with the board, and the audio output is made
only when it is wanted.

Each test makes a first visit, as a new player's: a Chromium of its own
with a fresh profile (nothing cached, no service worker). Run through
tests/web/run.
"""

import sys
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import BOARD_MARK, Chromium, Page, Site, wait_until  # noqa: E402

# The start is in slices: no stretch of the page's thread without a turn for
# the browser (input, drawing) lasts more than this share of the way from
# the navigation to the first frame with the board. A start in one piece
# holds the thread for most of it. (A share rather than milliseconds: the
# machine's other work stretches the whole way alike. The milliseconds on a
# slow phone's processor are scripts/bench's: bench/web_page.py.)
LONGEST_SHARE = 1 / 3

# Run before the page's first script: a heartbeat that takes a turn on the
# page's thread whenever the browser gives it one (every stretch between two
# beats is one the thread was held, by tasks, their promises' callbacks or
# drawing), until the first frame with the board; and when each audio
# context is made.
WATCH_START = """
window.picotamBeats = [performance.now()];
(function beat() {
    picotamBeats.push(performance.now());
    if (performance.getEntriesByName('picotam-board').length === 0)
        setTimeout(beat, 0);
})();
window.picotamAudioMade = [];
const Made = window.AudioContext;
window.AudioContext = class extends Made {
    constructor(...options) {
        super(...options);
        picotamAudioMade.push(performance.now());
    }
};
"""

site = None


def setUpModule():
    global site
    site = Site()


def tearDownModule():
    site.close()


class FirstVisit:
    """A fresh Chromium with the page opened in it (WATCH_START first)."""

    def __init__(self, prepare=''):
        self.chromium = Chromium()
        try:
            self.page = Page(self.chromium, site)
            self.page.open(WATCH_START + prepare)
        except Exception:
            self.chromium.quit()
            raise

    def board(self, limit=60):
        """When the first frame with the board was drawn (the page's clock), once it was."""
        return wait_until('the first frame with the board', lambda: self.page.js(BOARD_MARK), limit=limit)

    def close(self):
        self.chromium.quit()


class Slices(unittest.TestCase):
    def test_nothing_on_the_way_to_the_first_board_frame_holds_the_page_up_for_long(self):
        visit = FirstVisit()
        try:
            board = visit.board()
            beats = visit.page.js('return picotamBeats')
        finally:
            visit.close()
        held, since = max((later - earlier, earlier) for earlier, later in zip(beats, beats[1:]))
        self.assertLess(held, LONGEST_SHARE * board,
                        f'the page was held {held:.0f} ms from {since:.0f} ms on, of {board:.0f} ms to the first '
                        f'board frame: the start is not in slices')


class AudioOutput(unittest.TestCase):
    def test_no_audio_context_before_the_first_board_frame_and_the_first_press_sounds(self):
        visit = FirstVisit()
        try:
            page = visit.page
            board = visit.board()
            page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
            wait_until('the output runs', lambda: page.js('return picotamPage.audioState') == 'running')
            made = page.js('return picotamAudioMade')
            self.assertEqual(len(made), 1, 'one audio context for the page')
            self.assertGreaterEqual(made[0], board, 'the audio context is made after the first board frame')
            # The spin's loop sounds from the press on.
            wait_until('the spin sounds', lambda: page.js("""
                const at = Module._picotam_fill_audio(2048);
                return Module.HEAPF32.subarray(at >> 2, (at >> 2) + 2048).some((s) => Math.abs(s) > 0.1);
            """))
        finally:
            visit.close()

    def test_a_key_before_the_board_frame_makes_the_audio_context_at_once(self):
        # The browser never gets to a frame: the program starts and shows its
        # window, but the first board frame never comes.
        visit = FirstVisit(prepare='window.requestAnimationFrame = () => 0;')
        try:
            page = visit.page
            page.wait_shown()
            self.assertEqual(page.js('return picotamAudioMade.length'), 0, 'no audio context before the key')
            page.keys(Keys.SPACE)
            self.assertEqual(page.js('return picotamAudioMade.length'), 1, 'the first key makes the audio context')
            wait_until('the output runs', lambda: page.js('return picotamPage.audioState') == 'running')
            self.assertIsNone(page.js(BOARD_MARK))
        finally:
            visit.close()


if __name__ == '__main__':
    unittest.main()
