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
from game_page import Chromium, Page, Site, wait_until  # noqa: E402

# A task longer than this holds up input and drawing enough for a player
# to feel (the Long Tasks API reports nothing shorter).
LONG_TASK_MS = 50
# A phone's processor, as Lighthouse's mobile run assumes one: the page's
# thread four times slower than this machine's.
SLOWDOWN = 4
# The machine's other work now and then stretches a task that is not long
# by itself: the start passes if one of this many first visits shows no
# long task. A start that is not in slices has a long task in every one.
VISITS = 3

BOARD_MARK = "const m = performance.getEntriesByName('picotam-board'); return m.length ? m[0].startTime : null"

# Run before the page's first script: every long task from then on, and
# when each audio context is made.
WATCH_START = """
window.picotamLongTasks = [];
window.picotamLongTaskWatch = new PerformanceObserver((list) => {
    for (const task of list.getEntries())
        picotamLongTasks.push([task.startTime, task.duration]);
});
picotamLongTaskWatch.observe({ type: 'longtask' });
window.picotamAudioMade = [];
const Made = window.AudioContext;
window.AudioContext = class extends Made {
    constructor(...options) {
        super(...options);
        picotamAudioMade.push(performance.now());
    }
};
"""

LONG_TASKS = """
for (const task of picotamLongTaskWatch.takeRecords())
    picotamLongTasks.push([task.startTime, task.duration]);
return picotamLongTasks;
"""

site = None


def setUpModule():
    global site
    site = Site()


def tearDownModule():
    site.close()


class FirstVisit:
    """A fresh Chromium with the page opened in it (WATCH_START first), at
    the processor's speed divided by slowdown."""

    def __init__(self, slowdown=1, prepare=''):
        self.chromium = Chromium()
        try:
            self.page = Page(self.chromium, site)
            if slowdown != 1:
                self.page.driver.execute_cdp_cmd('Emulation.setCPUThrottlingRate', {'rate': slowdown})
            self.page.open(WATCH_START + prepare)
        except Exception:
            self.chromium.quit()
            raise

    def board(self, limit=60):
        """When the first frame with the board was drawn (the page's clock), once it was."""
        return wait_until('the first frame with the board', lambda: self.page.js(BOARD_MARK), limit=limit)

    def close(self):
        self.chromium.quit()


class LongTasks(unittest.TestCase):
    def test_nothing_before_the_first_board_frame_holds_a_slow_phone_up_for_long(self):
        seen = []
        for _ in range(VISITS):
            visit = FirstVisit(slowdown=SLOWDOWN)
            try:
                board = visit.board(limit=120)
                long = [(round(start), round(length)) for start, length in visit.page.js(LONG_TASKS)
                        if start < board and length > LONG_TASK_MS]
            finally:
                visit.close()
            if not long:
                return
            seen.append(long)
        self.fail(f'every first visit at {SLOWDOWN}x slowdown had tasks over {LONG_TASK_MS} ms before the first '
                  f'board frame (start, ms), so the start is not in slices: {seen}')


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
