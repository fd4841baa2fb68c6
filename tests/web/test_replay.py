"""Recorded games on the page: the golden games of tests/data/replays replay in
headless Chromium to the frames and sounds of their logs, a difference planted
in the page's backend alone is caught and named by its frame, a game played on
the page by real clicks and keys replays on the headless backend to the same
log, and a damaged recording is refused.

The page is the hooked build's (build/web/hook-site: the same program and page
with the test hook, platform/web/test_hook.h, docs/recording.md); the
headless backend's side is tools/replay's picotam_replay (build/dev). Where a
golden game parts from its log, the page's log and the pictures of the first
frame that differs, the page's and the headless backend's, are written to
build/web-tests/replays.
"""

import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import ROOT, TIME_SCALE, Chromium, Page, Site, wait_until  # noqa: E402
from PIL import Image  # noqa: E402

HOOK_SITE = pathlib.Path(os.environ.get('PICOTAM_WEB_HOOK_SITE', ROOT / 'build' / 'web' / 'hook-site'))
GOLDEN = ROOT / 'tests' / 'data' / 'replays'
REPLAY_TOOL = pathlib.Path(os.environ.get('PICOTAM_REPLAY_TOOL',
                                          ROOT / 'build' / 'dev' / 'tools' / 'replay' / 'picotam_replay'))
OUT = ROOT / 'build' / 'web-tests' / 'replays'
# A whole golden game replays in a few seconds: a replay that takes this
# long (times TIME_SCALE) has hung.
REPLAY_LIMIT = 120
# The desktop's program, for a game played on the page replayed in its window.
DESKTOP = pathlib.Path(os.environ.get('PICOTAM_DESKTOP', ROOT / 'build' / 'dev' / 'picotam'))

page = None
# Seconds each golden game took to replay on the page, for the report at the end.
took = {}


def setUpModule():
    global page
    for needed, target in ((REPLAY_TOOL, 'picotam_replay'), (DESKTOP, 'picotam')):
        if not needed.is_file():
            raise RuntimeError(f'{needed} is missing: build it first (cmake --build --preset dev --target {target})')
    site = Site(HOOK_SITE)
    try:
        page = Page(Chromium(), site)
    except Exception:
        site.close()
        raise


def tearDownModule():
    try:
        if page:
            page.chromium.quit()
    finally:
        if page:
            page.site.close()
    if took:
        print('\nreplays on the page: ' + ', '.join(f'{name} {seconds:.1f} s' for name, seconds in took.items())
              + f'; in all {sum(took.values()):.1f} s', file=sys.stderr)


def open_hooked(**asked):
    """Opens the hooked page with what the test asks of its hook
    (window.picotamHook: record, replay, picture, plantedButton)."""
    page.open(prepare='window.picotamHook = ' + json.dumps(asked) + ';')


def hook_state():
    return page.js('return window.picotamPage && picotamPage.hookState ? picotamPage.hookState() : null')


def replay_on_page(text, **asked):
    """Replays a recording's text on the page to its end: the hook's state
    (ended, failure, presents) and the page's log."""
    open_hooked(replay=text, **asked)
    state = wait_until('the replay on the page ends', lambda: (hook_state() or {}).get('ended') and hook_state(),
                       limit=REPLAY_LIMIT)
    return state, page.js('return picotamPage.replayLog()')


def lines(path):
    return pathlib.Path(path).read_text().splitlines()


def compare(expected, got, recording, pictures=None, backend='the page'):
    """picotam_replay --compare: its exit status and what it says of the first
    difference of backend's log (got) from the expected one."""
    command = [REPLAY_TOOL, '--compare', expected, got, recording, '--assets', ROOT / 'assets', '--backend', backend]
    if pictures:
        command += ['--pictures', pictures]
    done = subprocess.run(command, capture_output=True, text=True, timeout=REPLAY_LIMIT * TIME_SCALE)
    return done.returncode, (done.stdout + done.stderr).strip()


def report_difference(recording, log, out):
    """Where the page's log of a recording parts from the expected one:
    picotam_replay's word on it (None where they are the same); the page's
    log and both backends' pictures of that frame go to out
    (NAME.page.log, page-frame-N.png, headless-frame-N.png)."""
    out.mkdir(parents=True, exist_ok=True)
    got = out / (recording.stem + '.page.log')
    got.write_text(''.join(line + '\n' for line in log))
    status, said = compare(recording.with_suffix('.log'), got, recording, out)
    if status == 0:
        return None
    frame = int(re.search(r' at frame (\d+) ', said).group(1))
    replay_on_page(recording.read_text(), picture=frame)
    page.picture('picotamPage.picture()').save(out / f'page-frame-{frame}.png')
    return f'{said}\n(the page\'s log: {got}; the pictures of frame {frame}: {out})'


class GoldenGames(unittest.TestCase):
    def test_every_golden_game_replays_on_the_page_as_its_log_says(self):
        games = sorted(GOLDEN.glob('*.rec'))
        self.assertTrue(games, f'no recordings in {GOLDEN}')
        for recording in games:
            with self.subTest(game=recording.stem):
                started = time.monotonic()
                state, log = replay_on_page(recording.read_text())
                took[recording.stem] = time.monotonic() - started
                self.assertIsNone(state['failure'], f'the page refused or parted from {recording.name}')
                if log != lines(recording.with_suffix('.log')):
                    self.fail(report_difference(recording, log, OUT))


class PlantedDifference(unittest.TestCase):
    def test_a_button_a_pixel_off_on_the_page_fails_its_replay_naming_the_frame(self):
        recording = sorted(GOLDEN.glob('*.rec'))[0]
        want = lines(recording.with_suffix('.log'))
        # The hit button (the window's second) first moves into play at the
        # first present whose controls put it anywhere but where it was.
        tops = [(i, int(m.group(1))) for i, line in enumerate(want)
                if (m := re.search(r'; buttons [^|]*\| \d \d \d+ (\d+) ', line))]
        moved = next(i for i, top in tops if top != tops[0][1])
        frame = sum(1 for line in want[:moved + 1] if ' present ' in line)

        state, log = replay_on_page(recording.read_text(), plantedButton=1)
        self.assertIsNone(state['failure'], 'a button a pixel off changes no rule of the game')
        with tempfile.TemporaryDirectory(prefix='picotam-planted-') as folder:
            said = report_difference(recording, log, pathlib.Path(folder))
            self.assertIsNotNone(said, 'the planted difference went unseen')
            self.assertIn(f"the page's replay of {recording.name} parts from the expected log at frame {frame} ", said,
                          'the message names the frame where the hit button moved into play')
            # Both pictures of that frame, as a failure leaves them.
            for backend in ('page', 'headless'):
                with Image.open(pathlib.Path(folder) / f'{backend}-frame-{frame}.png') as picture:
                    self.assertEqual(picture.size, (320, 360))


class RecordedOnThePage(unittest.TestCase):
    def waiting_for_the_player(self):
        """Waits until the game waits for the player: the hit button is in play,
        or the program rests until the next input with the window enabled."""
        wait_until('the game waits for the player', lambda: page.js("""
            const hit = document.querySelectorAll('.picture-button')[1];
            const meter = !hit.hidden && !hit.disabled && parseFloat(hit.style.top) / picotamPage.blocks < 360;
            return meter || (picotamWatch.rest.ms < 0 && picotamPage.enabled);
        """), limit=120)

    def test_a_game_played_on_the_page_replays_on_the_headless_backend_and_the_desktop_to_the_same_log(self):
        open_hooked(record=True)
        page.wait_shown()
        page.watch()
        # A real click on the start button, then a strike by Space when the
        # hit button is in play, and whatever the stage it opens asks for.
        page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
        wait_until('the hit button in play', lambda: page.button_in_play(1), limit=60)
        page.keys(Keys.SPACE)
        for keys in (['1'], [Keys.SPACE], ['2']):
            self.waiting_for_the_player()
            page.keys(*keys)
        self.waiting_for_the_player()
        page.press(160, 200)
        self.waiting_for_the_player()
        page.js('picotamPage.endRecording()')
        wait_until('the recorded game ends', lambda: hook_state()['ended'], limit=60)
        self.assertIsNone(hook_state()['failure'])
        recording = page.js('return picotamPage.recording()')
        log = page.js('return picotamPage.replayLog()')
        for taken in (' click 0', ' key space', ' tick ', ' random '):
            self.assertIn(taken, recording, f'the game taken down has a "{taken.strip()}"')

        # The same game replayed on the headless backend (the reference) and
        # in the desktop's real window (offscreen) gives the page's log.
        with tempfile.TemporaryDirectory(prefix='picotam-recorded-') as folder:
            path = pathlib.Path(folder) / 'played.rec'
            path.write_text(recording)
            backends = [('the headless backend', [REPLAY_TOOL, path, '--assets', ROOT / 'assets', '--log']),
                        ('the desktop', [DESKTOP, '--replay', path, '--log'])]
            for backend, command in backends:
                with self.subTest(backend=backend):
                    replayed = pathlib.Path(folder) / 'replayed.log'
                    done = subprocess.run(command + [replayed], capture_output=True, text=True, cwd=ROOT / 'assets',
                                          env=dict(os.environ, QT_QPA_PLATFORM='offscreen', SDL_AUDIODRIVER='dummy'),
                                          timeout=REPLAY_LIMIT * TIME_SCALE)
                    self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
                    if lines(replayed) != log:
                        (pathlib.Path(folder) / 'page.log').write_text(''.join(line + '\n' for line in log))
                        _, said = compare(pathlib.Path(folder) / 'page.log', replayed, path, backend=backend)
                        self.fail('a game played on the page, its log as expected: ' + said)


class Refused(unittest.TestCase):
    def test_a_recording_the_page_cannot_replay_is_refused_naming_the_line(self):
        golden = sorted(GOLDEN.glob('*.rec'))[0].read_text().splitlines(keepends=True)
        draw = next(i for i, line in enumerate(golden) if ' random ' in line)
        at, _, range_, use, value = golden[draw].split()
        other_range = golden[:draw] + [f'{at} random {int(range_) + 1} {use} {value}\n'] + golden[draw + 1:]
        cases = [
            ('another version', 'picotam-recording 2\n0 clock\n', 'line 1: a recording of version "2"'),
            ('no recording', 'hello\n', 'line 1: not a recording of ピコタム'),
            ('a damaged line', 'picotam-recording 1\n0 clock\n# a comment\n5 jump 3\n', 'line 4: unknown event "jump"'),
            ('a draw the game does not make', ''.join(other_range), f'line {draw + 1} ('),
        ]
        for what, text, said in cases:
            with self.subTest(what):
                state, _ = replay_on_page(text)
                self.assertIsNotNone(state['failure'], 'the page took it without a word')
                self.assertIn(said, state['failure'])


if __name__ == '__main__':
    unittest.main()
