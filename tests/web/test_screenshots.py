"""The committed pictures of the page (docs/pictures/browser.png and
docs/pictures/phones/) are what the page shows now: the board pixel for
pixel, and the page's parts (the menu bar, the picture buttons, the mute and
help buttons and what they show) where the committed boxes say. A change to
what the page shows at start-up (the mute button's state, say) fails here
until scripts/screenshots makes the pictures anew.
"""

import json
import pathlib
import shutil
import tempfile
import unittest

from PIL import ImageChops

from game_page import PICTURES, ROOT, Image, Site, make_site
from screenshot import BOXES, SHOTS, board_place, take_all

# Room for the browser's rounding of a box, in CSS pixels.
SLACK = 0.5


def differences(shot, picture, boxes):
    """What differs between a fresh shot and the committed one, said."""
    committed_picture = PICTURES / shot.name
    committed_boxes = committed_picture.with_suffix('.boxes.json')
    if not committed_picture.is_file() or not committed_boxes.is_file():
        return [f'{shot.name}: no committed picture or boxes']
    said = []
    want = json.loads(committed_boxes.read_text())
    for selector in BOXES:
        got, expected = boxes.get(selector, []), want.get(selector, [])
        if len(got) != len(expected):
            said.append(f'{shot.name}: {len(got)} of {selector} on the page, {len(expected)} committed')
            continue
        for i, (g, e) in enumerate(zip(got, expected)):
            if g[4] != e[4] or any(abs(a - b) > SLACK for a, b in zip(g[:4], e[:4])):
                said.append(f'{shot.name}: {selector} #{i} stands at {g}, committed {e} (left, top, width, '
                            'height, shown)')
    place = board_place(boxes, shot.ratio)
    if place != board_place(want, shot.ratio):
        return said
    with Image.open(committed_picture) as committed:
        board, committed_board = picture.crop(place), committed.convert('RGB').crop(place)
    changed = ImageChops.difference(board, committed_board).getbbox()
    if changed:
        said.append(f'{shot.name}: the board differs from the committed picture within {changed} '
                    '(board screen pixels)')
    return said


def all_differences(site=None):
    said = []
    for shot, picture, boxes in take_all(site=site):
        said += differences(shot, picture, boxes)
    return said


class CommittedScreenshots(unittest.TestCase):
    def test_the_committed_pictures_are_what_the_page_shows(self):
        said = all_differences()
        self.assertEqual(said, [], 'the committed pictures of the page are not what it shows now; after a change '
                         'on purpose, scripts/screenshots makes them anew:\n' + '\n'.join(said))

    def test_a_page_that_starts_muted_is_told_from_the_committed_pictures(self):
        # index.html says whether the page starts muted; the pictures show the
        # button's speaker with its waves, the muted one with a cross.
        with tempfile.TemporaryDirectory() as folder:
            shell = pathlib.Path(folder) / 'shell'
            shutil.copytree(ROOT / 'platform' / 'web' / 'shell', shell)
            index = shell / 'index.html'
            text = index.read_text()
            self.assertIn('id="mute" type="button" aria-pressed="false"', text)
            index.write_text(text.replace('id="mute" type="button" aria-pressed="false"',
                                          'id="mute" type="button" aria-pressed="true"'))
            made = make_site(pathlib.Path(folder) / 'site', shell=shell)
            self.assertEqual(made.returncode, 0, made.stderr)
            site = Site(pathlib.Path(folder) / 'site')
            try:
                said = all_differences(site)
            finally:
                site.close()
        for shot in SHOTS:
            self.assertTrue(any(line.startswith(f'{shot.name}: #mute .waves') for line in said),
                            f'{shot.name}: a page that starts muted went unnoticed: {said}')


if __name__ == '__main__':
    unittest.main()
