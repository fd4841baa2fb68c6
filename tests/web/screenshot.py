"""Saves the README's picture of the game in a browser: the page in headless
Chromium at start-up, the window at twice the board's size (the menu bar, the
board and the start button) on the page's background.

    scripts/web && /usr/bin/python3 tests/web/screenshot.py [OUT]

OUT defaults to docs/pictures/browser.png.
"""

import io
import pathlib
import sys

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import PICTURES, Chromium, Page, Site, wait_until  # noqa: E402

VIEWPORT = (720, 840)  # the largest whole scale that fits is 2


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else PICTURES / 'browser.png'
    site = Site()
    chromium = Chromium()
    try:
        driver = chromium.driver
        driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': VIEWPORT[0], 'height': VIEWPORT[1], 'deviceScaleFactor': 1, 'mobile': False})
        page = Page(chromium, site)
        page.open_game()
        wait_until('the board on the screen', lambda: page.js(
            "return performance.getEntriesByName('picotam-board').length > 0"))
        if page.js('return picotamPage.scale') != 2:
            raise RuntimeError('the page did not take scale 2')
        picture = Image.open(io.BytesIO(driver.get_screenshot_as_png())).convert('RGB')
        picture.save(out, optimize=True)
        print(f'{out}: {picture.size[0]} x {picture.size[1]}')
    finally:
        chromium.quit()
        site.close()


if __name__ == '__main__':
    main()
