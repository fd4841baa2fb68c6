"""A blind player's game in the page, heard through Orca: Chromium's window
(not headless: only a window has an accessibility tree on the AT-SPI bus)
under a virtual X server, the site from a real web server, keys alone.
tests/screen_reader/orca_play.py does the playing and the checking."""
import os
import pathlib
import subprocess
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]


class ScreenReader(unittest.TestCase):
    def test_orca_speaks_the_news_and_the_keys_reach_the_game_in_browse_mode(self):
        site = os.environ.get('PICOTAM_WEB_SITE', str(ROOT / 'build' / 'web' / 'site'))
        run = subprocess.run(['/usr/bin/python3', str(ROOT / 'tests' / 'screen_reader' / 'orca_play.py'), 'page',
                              site, '-'], capture_output=True, text=True, timeout=1500)
        self.assertEqual(run.returncode, 0, run.stderr + '\nheard:\n' + run.stdout[-4000:])


if __name__ == '__main__':
    unittest.main()
