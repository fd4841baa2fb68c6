"""Saves the README's picture of the game in a browser: the page in headless
Chromium at start-up, the window at twice the board's size (the menu bar, the
board and the start button) on the page's background.

    scripts/web && /usr/bin/python3 tests/web/screenshot.py [OUT]
    scripts/web && /usr/bin/python3 tests/web/screenshot.py --phones DIR

OUT defaults to docs/pictures/browser.png. With --phones, the start board on
each of the phones' screens of PHONES (a touch screen, held either way), one
picture pixel for each of the screen's pixels, into DIR.
"""

import base64
import io
import pathlib
import sys

from PIL import Image

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import PICTURES, Chromium, Page, Site, wait_until  # noqa: E402

VIEWPORT = (720, 840)  # the largest whole scale that fits is 2
# Phones' screens: CSS pixels and screen pixels for each.
PHONES = [(667, 343, 2), (320, 568, 2), (844, 340, 3), (915, 360, 2.625), (360, 640, 3)]


def phones(folder):
    folder.mkdir(parents=True, exist_ok=True)
    site = Site()
    chromium = Chromium()
    try:
        driver = chromium.driver
        page = Page(chromium, site)
        for width, height, ratio in PHONES:
            driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': True})
            driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
            page.open_game()
            wait_until('the board on the screen', lambda: page.js(
                "return performance.getEntriesByName('picotam-board').length > 0"))
            page.next_frame()
            shot = driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
            picture = Image.open(io.BytesIO(base64.b64decode(shot['data']))).convert('RGB')
            out = folder / f'{width}x{height}@{ratio}.png'
            picture.save(out, optimize=True)
            print(f'{out}: {picture.size[0]} x {picture.size[1]}, board {page.js("return picotamPage.scale"):.3f} '
                  'CSS px a board pixel')
    finally:
        chromium.quit()
        site.close()


def main():
    if sys.argv[1:2] == ['--phones']:
        phones(pathlib.Path(sys.argv[2]))
        return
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
