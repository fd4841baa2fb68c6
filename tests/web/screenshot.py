"""Saves the committed pictures of the game in a browser (docs/pictures/):
the page in headless Chromium at start-up on a desktop's window, the window
at twice the board's size (browser.png), and on each of the phones' screens
of PHONES, a touch screen held either way (phones/WxH@RATIO.png), one picture
pixel for each of the screen's pixels. Beside each picture, NAME.boxes.json
holds where the page's parts stand (BOXES): test_screenshots.py compares a
fresh picture's board with the committed one pixel for pixel, and the rest
by these boxes (text is drawn a little differently from one machine's fonts
to another's).

    scripts/screenshots        (every committed picture, the game's own too)
    scripts/web && /usr/bin/python3 tests/web/screenshot.py [DIR]

DIR defaults to docs/pictures/.
"""

import base64
import io
import json
import pathlib
import sys

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import PICTURES, Chromium, Page, Site, wait_until  # noqa: E402


class Shot:
    def __init__(self, name, width, height, ratio, touch):
        self.name, self.width, self.height, self.ratio, self.touch = name, width, height, ratio, touch


# The desktop's: the largest whole scale that fits is 2.
DESKTOP = Shot('browser.png', 720, 840, 1, False)
# Phones' screens: CSS pixels and screen pixels for each.
PHONES = [Shot(f'phones/{w}x{h}@{r}.png', w, h, r, True)
          for w, h, r in [(667, 343, 2), (320, 568, 2), (844, 340, 3), (915, 360, 2.625), (360, 640, 3)]]
SHOTS = [DESKTOP] + PHONES

# The page's parts whose places the boxes keep: the window, its menu bar and
# its entries, the board and the picture buttons on it, the page's own
# buttons and what their pictures show (the mute button's waves or cross).
BOXES = ['#window', '#menubar', '#menubar .menu-title', '#screen', '.picture-button', '#tools', '#mute',
         '#mute .speaker', '#mute .waves', '#mute .cross', '#help-button']

PLACES = """
return arguments[0].map((selector) => [...document.querySelectorAll(selector)].map((element) => {
  const box = element.getBoundingClientRect();
  const style = getComputedStyle(element);
  const shown = box.width > 0 && box.height > 0 && style.visibility === 'visible' && style.display !== 'none';
  return [box.left, box.top, box.width, box.height].map((v) => Math.round(v * 100) / 100).concat([shown]);
}));
"""


def take(page, shot):
    """The picture of the page at start-up on shot's screen, and its boxes:
    {selector: [[left, top, width, height, shown], ...]} in CSS pixels."""
    driver = page.driver
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': shot.width, 'height': shot.height, 'deviceScaleFactor': shot.ratio, 'mobile': shot.touch})
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': shot.touch, 'maxTouchPoints': 5})
    page.open_game()
    wait_until('the board on the screen', lambda: page.js(
        "return performance.getEntriesByName('picotam-board').length > 0"))
    page.next_frame()
    data = driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})['data']
    picture = Image.open(io.BytesIO(base64.b64decode(data))).convert('RGB')
    boxes = dict(zip(BOXES, page.js(PLACES, BOXES)))
    return picture, boxes


def board_place(boxes, ratio):
    """The board's place in the picture (screen pixels): left, top, right, bottom."""
    left, top, width, height, _ = boxes['#screen'][0]
    return tuple(round(v * ratio) for v in (left, top, left + width, top + height))


def take_all(folder=PICTURES, site=None):
    """Takes every shot into folder; yields (shot, picture, boxes)."""
    own_site = site is None
    site = site or Site()
    chromium = Chromium()
    try:
        page = Page(chromium, site)
        for shot in SHOTS:
            picture, boxes = take(page, shot)
            yield shot, picture, boxes
    finally:
        chromium.quit()
        if own_site:
            site.close()


def main():
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else PICTURES
    for shot, picture, boxes in take_all():
        out = folder / shot.name
        out.parent.mkdir(parents=True, exist_ok=True)
        picture.save(out, optimize=True)
        out.with_suffix('.boxes.json').write_text(json.dumps(boxes, indent=1) + '\n')
        print(f'{out}: {picture.size[0]} x {picture.size[1]}')


if __name__ == '__main__':
    main()
