"""The page's layout in headless Chromium: the board as large as the window
allows on any screen, held either way; the page's own buttons in reach; each
board pixel a block of screen pixels, drawn and pressed by the same edges;
and nothing that moves while the page loads.

Run through tests/web/run, with the other browser tests.
"""

import base64
import io
import sys
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import BOARD, PRESS, close_browser, open_browser, wait_until  # noqa: E402
from PIL import Image  # noqa: E402

# The window is the board under its menu bar: this many board pixels high.
WINDOW_HEIGHT = 381
# A control a finger presses on a touch screen is at least this large, in
# CSS pixels.
FINGER = 44
# The board takes at least this share of the largest size that fits the
# window.
LEAST_SHARE = 0.9

# Screens as CSS pixels and screen pixels for each, and whether they are
# touch screens: phones held sideways and upright, and a desktop.
SCREENS = [
    (667, 343, 2, True),
    (320, 568, 2, True),
    (844, 340, 3, True),
    (915, 360, 2.625, True),
    (360, 640, 3, True),
    (390, 844, 3, True),
    (1280, 1000, 1, False),
]

# Board pixels pressed at the first and the last screen pixel of their
# blocks: the corners and two neighbours on the column, away from every
# picture button. (Pressed by the mouse: a finger's press so near the menu
# bar or a button is moved onto it, as phones do.)
PRESSED = [(100, 150), (101, 151), (319, 359), (0, 0)]

# The whole layout as it stands: the window and canvas, every control that
# shows (menu titles with a caption, picture buttons on the board, the
# page's own buttons) as [name, left, top, right, bottom] in CSS pixels, the
# viewport and the ratio.
LAYOUT = """
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const controls = [];
    for (const title of document.querySelectorAll('#menubar > .menu-title'))
        if (title.textContent.trim() !== '')
            controls.push(['menu ' + title.textContent.trim(), ...box(title)]);
    for (const [i, button] of [...document.querySelectorAll('.picture-button')].entries())
        if (!button.hidden && button.getAttribute('aria-hidden') !== 'true')
            controls.push(['picture button ' + i, ...box(button)]);
    for (const id of ['mute', 'help-button'])
        controls.push([id, ...box(document.getElementById(id))]);
    return {window: box(document.getElementById('window')), canvas: box(document.getElementById('screen')),
            controls, view: [innerWidth, innerHeight], ratio: devicePixelRatio, blocks: picotamPage.blocks,
            edges: [...Array(Math.max(...arguments[0]) + 2).keys()].map((i) => picotamPage.edge(i))};
"""

# The layout shifts from the navigation to the first frame with the board.
SHIFTS = """
    const done = arguments[arguments.length - 1];
    const board = performance.getEntriesByName('picotam-board')[0].startTime;
    new PerformanceObserver((list, observer) => {
        observer.disconnect();
        done(list.getEntries().filter((e) => e.startTime <= board)
             .map((e) => [e.value, e.sources.map((s) => s.node ? s.node.id || s.node.nodeName : '?')]));
    }).observe({type: 'layout-shift', buffered: true});
    setTimeout(() => done([]), 1000);  // none at all: the observer is never called
"""

page = None


def setUpModule():
    global page
    page = open_browser()


def tearDownModule():
    close_browser(page)


def emulate(width, height, ratio, touch):
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': touch})
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': touch, 'maxTouchPoints': 5})


def largest_fit(width, height):
    """CSS pixels for each board pixel at the largest size at which the window fits."""
    return min(width / BOARD[0], height / WINDOW_HEIGHT)


def inside(box, width, height):
    return box[0] >= -0.01 and box[1] >= -0.01 and box[2] <= width + 0.01 and box[3] <= height + 0.01


def overlap(a, b):
    return min(a[2], b[2]) - max(a[0], b[0]) > 0.01 and min(a[3], b[3]) - max(a[1], b[1]) > 0.01


def device_screenshot():
    """The page as the screen shows it, one picture pixel for each screen pixel."""
    shot = page.driver.execute_cdp_cmd('Page.captureScreenshot', {'format': 'png'})
    return Image.open(io.BytesIO(base64.b64decode(shot['data']))).convert('RGB')


def click(x, y):
    """A click of the mouse's left button at (x, y) CSS pixels (fractions allowed)."""
    for kind in ('mousePressed', 'mouseReleased'):
        page.driver.execute_cdp_cmd('Input.dispatchMouseEvent', {
            'type': kind, 'x': x, 'y': y, 'button': 'left', 'clickCount': 1})


class Screens(unittest.TestCase):
    def tearDown(self):
        page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
        page.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_on_every_screen_the_board_is_nearly_as_large_as_fits_and_every_control_in_reach(self):
        for width, height, ratio, touch in SCREENS:
            with self.subTest(screen=f'{width} x {height} at {ratio}' + (', touch' if touch else '')):
                emulate(width, height, ratio, touch)
                page.open_game()
                wait_until('the board on the screen',
                           lambda: page.js("return performance.getEntriesByName('picotam-board').length > 0"))
                shifts = page.driver.execute_async_script(SHIFTS)
                self.assertEqual(shifts, [], 'something moved on the page before the first frame with the board')
                page.next_frame()
                layout = page.js(LAYOUT, BOARD)
                view = layout['view']
                self.assertEqual(view, [width, height])

                board_width = layout['canvas'][2] - layout['canvas'][0]
                self.assertGreaterEqual(board_width, LEAST_SHARE * BOARD[0] * largest_fit(width, height) - 0.01,
                                        f'the board is {board_width:.1f} CSS px wide: less than '
                                        f'{LEAST_SHARE:.0%} of the largest size that fits')
                self.assertTrue(inside(layout['window'], width, height), f"the window {layout['window']} is cut off")
                for name, *box in layout['controls']:
                    self.assertTrue(inside(box, width, height), f'{name} {box} is not all in view')
                    if name in ('mute', 'help-button'):
                        self.assertFalse(overlap(box, layout['window']), f'{name} {box} covers the window')
                        size = min(box[2] - box[0], box[3] - box[1])
                        if touch:
                            self.assertGreaterEqual(size, FINGER - 0.01,
                                                    f'{name} is {size:.1f} CSS px: too small for a finger')

                # Each board pixel is pressed at the first and the last screen
                # pixel of its block, and the press lands on it.
                page.log_taken()
                edges = layout['edges']
                left, top = layout['canvas'][:2]
                wanted = []
                for x, y in PRESSED:
                    for px, py in ((edges[x], edges[y]), (edges[x + 1] - 1, edges[y + 1] - 1)):
                        click(left + (px + 0.5) / ratio, top + (py + 0.5) / ratio)
                        wanted.append([PRESS, x, y])
                self.assertEqual(page.taken(), wanted, 'a press at the edge of a block went to another board pixel')

    def test_whole_screen_pixels_where_they_cost_little_and_even_blocks_elsewhere(self):
        page.open_game()
        for width, height, ratio in ((800, 900, 1), (800, 900, 1.5), (800, 900, 2), (800, 900, 2.625),
                                     (800, 900, 3), (720, 840, 1), (700, 257, 1)):
            with self.subTest(window=f'{width} x {height} at {ratio}'):
                # The ratio changes alone: no resize comes with it.
                emulate(width, height, ratio, False)
                wait_until('the page fits the screen', lambda: page.js('return [picotamPage.ratio, innerWidth]')
                           == [ratio, width])
                page.next_frame()
                layout = page.js(LAYOUT, BOARD)
                blocks, edges = layout['blocks'], layout['edges']
                whole = int(blocks + 1e-9)
                # Whole screen pixels where the largest whole number that fits
                # is within a tenth of the largest size; the largest size
                # that fits (beside the page's buttons) where it is not.
                fits = largest_fit(width, height) * ratio
                self.assertGreaterEqual(blocks, LEAST_SHARE * fits - 1e-6, 'the board is smaller than it need be')
                self.assertLessEqual(blocks, fits + 1e-6, 'the board is larger than the window')
                if abs(blocks - round(blocks)) > 1e-9:
                    self.assertLess(whole, LEAST_SHARE * blocks,
                                    f'{whole} whole screen pixels fit within a tenth of {blocks:.3f}')
                sizes = {edges[i + 1] - edges[i] for i in range(max(BOARD))}
                self.assertLessEqual(max(sizes) - min(sizes), 1, f'blocks of {sorted(sizes)} screen pixels')

                # The screen shows each board pixel as its block: nearest
                # neighbour by the same edges.
                left, top = layout['canvas'][:2]
                x0, y0 = left * ratio, top * ratio
                self.assertAlmostEqual(x0, round(x0), delta=0.05, msg='the board is off the screen pixels')
                self.assertAlmostEqual(y0, round(y0), delta=0.05, msg='the board is off the screen pixels')
                x0, y0 = round(x0), round(y0)
                shown = device_screenshot().crop((x0, y0, x0 + edges[BOARD[0]], y0 + edges[BOARD[1]]))
                board = page.board()
                columns = [i for i in range(BOARD[0]) for _ in range(edges[i + 1] - edges[i])]
                rows = [j for j in range(BOARD[1]) for _ in range(edges[j + 1] - edges[j])]
                wanted = Image.new('RGB', shown.size)
                wanted.putdata([board.getpixel((i, j)) for j in rows for i in columns])
                # The picture buttons stand over the board: their places are
                # blocked out in both.
                for button in page.js("""
                        return [...document.querySelectorAll('.picture-button')].filter((b) => !b.hidden)
                            .map((b) => [b.offsetLeft, b.offsetTop, b.offsetLeft + b.offsetWidth,
                                         b.offsetTop + b.offsetHeight]);"""):
                    for picture in (shown, wanted):
                        picture.paste((0, 0, 0), tuple(button))
                wrong = [(x, y) for y in range(shown.height) for x in range(shown.width)
                         if shown.getpixel((x, y)) != wanted.getpixel((x, y))]
                self.assertEqual(wrong[:5], [], f'{len(wrong)} screen pixels do not show their board pixel')


if __name__ == '__main__':
    unittest.main()
