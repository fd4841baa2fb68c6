"""The browser build in headless Chromium: the page as the player meets it.

Serves the built site (build/web, or PICOTAM_WEB_SITE) on a free port of
127.0.0.1 and drives Debian's Chromium (tests/web/game_page.py). Run through
tests/web/run, which builds the site first; scripts/test runs it after the
desktop build's tests.
"""

import gzip
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
from game_page import (BOARD, CLICK, COMMAND, KEY, ROOT, SCORE_PLACE, SITE, SITE_FILES, WINDOW, Chromium,  # noqa: E402
                       Page, Site, asset, close_browser, holds, make_site, open_browser, reference, same_but,
                       score, wait_until, which)
from PIL import Image  # noqa: E402

# What the headless backend presents, saved by tools/screenshots in
# docs/pictures (a CTest keeps these equal to what the tool makes of the
# committed assets).
STAGES = ['ring-roulette.png', 'janken.png', 'picture-reel.png', 'plane-launch.png', 'high-low.png',
          'dice-track.png']

# The two picture buttons at start-up: the start button in play, the hit
# button parked below the board (app/form1.h).
START_BUTTON = (252, 296, 56, 41)
HIT_PARKED_TOP = 392

page = None


def setUpModule():
    global page
    page = open_browser()


def tearDownModule():
    close_browser(page)


def differences(a, b, outside=None):
    """How many pixels of two boards differ, and the first that does, outside a
    rectangle (left, top, width, height)."""
    width, height = a.size
    a, b = a.tobytes(), b.tobytes()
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


class StartBoard(unittest.TestCase):
    def setUp(self):
        page.open_game()

    def test_the_board_is_the_headless_board_pixel_for_pixel(self):
        shown = page.board()
        self.assertEqual(shown.size, BOARD)
        self.assertEqual(reference('board.png').size, BOARD)
        # The reference has the start button drawn in; the page has a button
        # of its own over the canvas.
        self.assertEqual(differences(shown, reference('board.png'), outside=START_BUTTON), (0, None))
        start, hit = page.buttons()
        self.assertEqual(start, [*START_BUTTON, True, True])
        self.assertEqual(hit[1], HIT_PARKED_TOP)  # out of sight below the board

    def test_title_and_menu_bar_read_as_on_the_desktop(self):
        self.assertEqual(page.driver.title, 'ピコタム Ver1.2')
        menu = page.js("""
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
        right = page.js("""
            const titles = [...document.querySelectorAll('#menubar > .menu-title')];
            return titles.map((t) => t.getBoundingClientRect().left / picotamPage.scale);
        """)
        self.assertEqual(right, sorted(right))
        # (At a scale of uneven blocks, layout keeps each filler to 1/64 of a
        # CSS pixel.)
        self.assertGreaterEqual(right[-1] - right[0], 15 * 8 - 0.5)

    def test_the_window_fits_afresh_as_it_is_resized(self):
        sizes = [(800, 600), (1280, 1000), (1900, 1400)]
        try:
            for window in sizes:
                with self.subTest(window=window):
                    before = page.js('return [innerWidth, innerHeight]')
                    page.driver.set_window_size(*window)
                    wait_until('the viewport takes the new size',
                               lambda: page.js('return [innerWidth, innerHeight]') != before)
                    page.next_frame()  # the page has laid out for it
                    box, view_width, view_height, rendering = page.js("""
                        const box = document.getElementById('window').getBoundingClientRect();
                        return [[box.left, box.top, box.right, box.bottom], innerWidth, innerHeight,
                                getComputedStyle(document.getElementById('screen')).imageRendering];
                    """)
                    self.assertEqual(rendering, 'pixelated')
                    self.assertTrue(box[0] >= 0 and box[1] >= 0 and box[2] <= view_width + 0.01
                                    and box[3] <= view_height + 0.01, f'the window {box} is cut off')
                    # Nearly as large as the viewport allows (test_layout.py
                    # has the rule).
                    fits = min(view_width / BOARD[0], view_height / (BOARD[1] + 21))
                    self.assertGreaterEqual(box[2] - box[0], 0.9 * BOARD[0] * fits - 0.01,
                                            f'the window {box} is small for {view_width} x {view_height}')
        finally:
            page.driver.set_window_size(*WINDOW)

    def test_a_disabled_window_drops_presses_clicks_and_menus(self):
        before = page.board()
        page.js('picotamPage.setEnabled(false)')
        start = page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0]
        start.click()
        page.driver.find_element(By.CSS_SELECTOR, '#menubar > .menu-title:last-child').click()
        self.assertEqual(page.js("return document.querySelectorAll('#menubar .open').length"), 0)
        self.assertEqual(page.js('return picotamPage.eventsPending()'), False)
        page.settle_queue()  # the program has had whatever came through
        self.assertTrue(page.button_in_play(0))  # no spin started
        self.assertTrue(same_but(page.board(), before))
        page.js('picotamPage.setEnabled(true)')
        start.click()
        wait_until('the column spins', lambda: not same_but(page.board(), before))

    def test_an_entry_under_the_greyed_title_takes_no_choice(self):
        # The page's menu asks the program whether an entry takes a choice (the
        # rule every backend keeps: it and every entry above it are enabled).
        # The practice entries stand under a title the game never enables.
        asked = page.js("""
            const entry = [...document.querySelectorAll('#menubar .dropdown > *')]
                .find((e) => e.textContent === 'ピピの？');
            entry.click();
            return [Module._picotam_menu_chain_enabled(Number(entry.dataset.index)), picotamPage.eventsPending()];
        """)
        self.assertEqual(asked, [0, False], 'the program refuses the entry, and no command is sent')


class HammerTurn(unittest.TestCase):
    def test_a_turn_by_clicks(self):
        page.open_game()
        buttons = page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')
        start_board = page.board()
        buttons[0].click()
        # The column spins for a second, then the meter runs and the hit
        # button takes the start button's place.
        wait_until('the column spins', lambda: not same_but(page.board(), start_board))
        wait_until('the hit button is in play', lambda: page.button_in_play(1))
        self.assertFalse(page.button_in_play(0))
        meter = page.board()
        wait_until('the meter moves', lambda: not same_but(page.board(), meter))
        buttons[1].click()
        wait_until('the hit button is parked', lambda: not page.button_in_play(1))
        # Either the puck lit a mini-game, whose stage opens as the headless
        # backend shows it (the high-low cards with a first card of their
        # own), or a miss, after which the next spin brings the hit button
        # back.
        first_card = (21, 72, 101, 192)

        def outcome():
            if page.button_in_play(1):
                return 'a miss'
            shown = page.board()
            return next((name for name in STAGES
                         if same_but(shown, reference(name), [first_card] if name == 'high-low.png' else [])), None)

        self.assertIsNotNone(wait_until('a stage or the next spin', outcome))


# ----------------------------------------------------------- the mini-games
#
# Each is entered the way a player gets there: a strike on its face. The
# practice menu's entries are there, greyed as on the desktop, under a title
# the game never enables. The page strikes at the meter frame that sends the
# puck to the face wanted (game_page.WATCH); everything on the stage is real
# clicks on the board. The draws are the game's own, so each press is judged
# by what the board shows when it is over.

def prize_change(f):
    """The shared prize face: 0..2 win 10, 50, 90; 3..5 lose 10, 50, 90."""
    return 10 + 40 * f if f <= 2 else -(10 + 40 * (f - 3))


PRIZE_FACES = [(80 + 40 * f, 360, 120 + 40 * f, 400) for f in range(6)]


def ring_field(p):
    if p <= 6:
        left, top = 20 + 40 * p, 41
    elif p <= 9:
        left, top = 260, 41 + 40 * (p - 6)
    elif p <= 15:
        left, top = 260 - 40 * (p - 9), 161
    else:
        left, top = 20, 161 - 40 * (p - 15)
    return (left, top, left + 40, top + 40)


def track_place(p):
    if p <= 3:
        left, top = 260, 81 + 40 * (p - 1)
    elif p <= 9:
        left, top = 260 - 40 * (p - 3), 161
    else:
        left, top = 20, 161 - 40 * (p - 9)
    return (left, top, left + 40, top + 40)


def prize_on(board, places):
    """The change of the prize face shown on one of the places, if any."""
    for place in places:
        f = which(board, place, 'borg1.bmp', PRIZE_FACES)
        if f is not None:
            return prize_change(f)
    return None


# Each result: the change of score the board shows, and whether the game is
# over; None when the board shows no result.

def ring_result(board):
    change = prize_on(board, [ring_field(p) for p in range(18)])
    return None if change is None else (change, True)


def janken_result(board):
    # Hand 0 was played: the opponent's hand 0 ties (a replay), its hand 1
    # is beaten (+10), its hand 2 wins (-10).
    opponent = (120, 41, 200, 121)
    if holds(board, opponent, 'borg2.bmp', (320, 0, 400, 80)):
        return 0, False
    if holds(board, opponent, 'borg2.bmp', (400, 80, 480, 160)):
        return 10, True
    if holds(board, opponent, 'borg2.bmp', (320, 160, 400, 240)):
        return -10, True
    return None


REEL_PAYOUTS = [0, 30, 0, -10, 0, 20, 0, 10, 0]  # minigames/picture_reel.h


def reel_result(board):
    a = which(board, (19, 65, 299, 145), 'borg33.bmp', [(0, 80 * a, 280, 80 * a + 80) for a in range(9)])
    return None if a is None else (REEL_PAYOUTS[a], True)


PLANE_LANE = 2


def plane_result(board):
    # The result tile 80 + f (f = 0..4) over the plane at the top of its lane;
    # the tile's white lets the stage through.
    left = 20 + 40 * PLANE_LANE
    shown = board.crop((left, 46, left + 40, 86)).load()
    for f in range(5):
        tile = asset('borg4.bmp').crop((40 * f, 400, 40 * f + 40, 440)).load()
        if all(tile[x, y] == (255, 255, 255) or tile[x, y] == shown[x, y] for x in range(40) for y in range(40)):
            return prize_change(f), True
    return None


def high_low_result(board):
    # "Higher" was guessed: right +30, wrong -10.
    cards = [(320 + 80 * (v % 3), 120 * (v // 3), 400 + 80 * (v % 3), 120 + 120 * (v // 3)) for v in range(6)]
    first = which(board, (21, 72, 101, 192), 'borg5.bmp', cards)
    second = which(board, (219, 72, 299, 192), 'borg5.bmp', cards)
    if first is None or second is None:
        return None
    return (30 if second > first else -10), True


def dice_result(board):
    # At the goal the game is over and pays nothing; short of it, the prize
    # face on the piece's field.
    if holds(board, (20, 41, 100, 81), 'borg1.bmp', (320, 360, 400, 400)):
        return 0, True
    change = prize_on(board, [track_place(p) for p in range(1, 12)])
    return None if change is None else (change, False)


# face, stage, places the stage picture does not fix (the score; the first
# card), a press just outside the start area, a press inside it, the result.
GAMES = [
    ('ring roulette', 1, 'ring-roulette.png', [], (126, 120), (160, 120), ring_result),
    ('rock-paper-scissors', 2, 'janken.png', [], (21, 160), (60, 160), janken_result),
    ('picture reel', 3, 'picture-reel.png', [], (122, 180), (150, 180), reel_result),
    ('plane launch', 4, 'plane-launch.png', [], (60, 324), (20 + 40 * PLANE_LANE + 20, 324), plane_result),
    ('high-low cards', 5, 'high-low.png', [(21, 72, 101, 192)], (160, 110), (160, 88), high_low_result),
    ('dice track', 6, 'dice-track.png', [], (140, 120), (160, 120), dice_result),
]
# Presses enough to end any game: ties in a row, or rolls of one to the goal.
MOST_PRESSES = 12


def enter_stage(test, face, stage, loose, by_key=False):
    """Strikes into face (by_key: with Space) and waits for its stage; returns
    the stage as it stands."""
    test.assertEqual(page.strike_into(face, by_key)[-1], face)

    def standing():
        board = page.board()
        return board if same_but(board, reference(stage), [SCORE_PLACE, *loose]) else None

    return wait_until(f'the stage of {stage}', standing)


class MiniGames(unittest.TestCase):
    def test_each_game_plays_out_by_clicks_on_the_board(self):
        for name, face, stage, loose, outside, inside, result in GAMES:
            with self.subTest(game=name):
                page.open_game()
                page.watch()
                board = enter_stage(self, face, stage, loose)
                point = score(board)
                self.assertIsNotNone(point)

                # Just outside the start area: nothing starts.
                since = page.seq()
                page.press(*outside)
                shown, meter = page.settled(since)
                self.assertFalse(meter)
                self.assertTrue(same_but(shown, board), f'a press at {outside} changed the board')

                # Inside it: the window is disabled until the result shows,
                # and the score changes by what the board shows.
                for _ in range(MOST_PRESSES):
                    since = page.seq()
                    page.press(*inside)
                    shown, meter = page.settled(since)
                    outcome = result(shown)
                    self.assertIsNotNone(outcome, f'no result on the board after a press at {inside}')
                    change, over = outcome
                    self.assertEqual(score(shown), point + change)
                    self.assertEqual(meter, over, 'the hammer comes back when, and only when, the game is over')
                    point += change
                    if over:
                        break
                else:
                    self.fail(f'not over after {MOST_PRESSES} presses')
                self.assertTrue(page.js('return picotamPage.enabled'))
                self.assertEqual(score(page.board()), point)


# ------------------------------------------------------------- the keyboard

SPACE, ENTER = 0, 1


def digit(d):
    return 1 + d


# The focus is back where it was before the menu, or on the game's toolbar
# (the board itself, or a picture button in view).
GAME_HAS_THE_FOCUS = ("return (document.activeElement === picotamBefore"
                      " || document.activeElement === document.getElementById('board')"
                      " || (document.activeElement.classList.contains('picture-button')"
                      "     && !document.activeElement.hidden && document.activeElement.tabIndex === 0))")


def spoken():
    """The lines the page's live region holds, the latest last."""
    return page.js("return [...document.getElementById('spoken').children].map((line) => line.textContent)")


def in_the_menu():
    """Where the focus is in the menu bar: a title or an entry, its caption,
    and whether its title's menu item says it is open (aria-expanded); None
    outside."""
    return page.js("""
        const item = document.activeElement.closest('#menubar [data-index]');
        if (!item)
            return null;
        const title = item.closest('.menu-title');
        return [item === title ? 'title' : 'entry', item.querySelector(':scope > span').textContent,
                title.querySelector(':scope > [role=menuitem]').getAttribute('aria-expanded')];
    """)


def heard():
    """What a screen reader finds on the page (Chromium's accessibility tree):
    role, name, description and properties of each node it does not pass by."""
    nodes = page.driver.execute_cdp_cmd('Accessibility.getFullAXTree', {})['nodes']
    return [(n['role'].get('value'), n.get('name', {}).get('value', ''), n.get('description', {}).get('value', ''),
             {p['name']: p['value'].get('value') for p in n.get('properties', [])})
            for n in nodes if not n.get('ignored')]


def held_key(key, code, virtual):
    """A key the keyboard repeats while it is held: the repeat alone."""
    for kind in ('keyDown', 'keyUp'):
        page.driver.execute_cdp_cmd('Input.dispatchKeyEvent', {
            'type': kind, 'key': key, 'code': code, 'windowsVirtualKeyCode': virtual, 'autoRepeat': kind == 'keyDown'})


# face, stage, what a screen reader calls it, the key that plays it, the
# result (each as the clicks play it: the first hand).
KEY_GAMES = [
    ('ring roulette', 1, 'ring-roulette.png', 'ルーレット', Keys.SPACE, ring_result),
    ('rock-paper-scissors', 2, 'janken.png', 'じゃんけん', '1', janken_result),
]


class Keyboard(unittest.TestCase):
    def setUp(self):
        page.open_game()
        page.log_taken()

    def test_a_hammer_turn_by_keys_alone(self):
        page.js("""
            window.picotamKeys = [];
            addEventListener('keydown', (e) => picotamKeys.push([e.key, e.defaultPrevented]));
        """)
        # Enter on the focused start button is one press: the game's key, and
        # not a click of the button besides.
        page.js("document.querySelectorAll('.picture-button')[0].focus()")
        board = page.board()
        page.keys(Keys.ENTER)
        wait_until('the column spins', lambda: not same_but(page.board(), board))
        self.assertEqual(page.taken(), [[KEY, ENTER]])
        wait_until('the hit button is in play', lambda: page.button_in_play(1))
        held_key(' ', 'Space', 32)
        self.assertEqual(page.taken(1), [], 'a repeat of a held key reached the game')
        page.keys(Keys.SPACE)
        wait_until('the strike', lambda: not page.button_in_play(1))
        self.assertEqual(page.taken(1), [[KEY, SPACE]])
        # The page took every one of them for itself: none scrolled the page
        # or pressed a button.
        self.assertEqual(page.js('return picotamKeys'), [['Enter', True], [' ', True], [' ', True]])

    def test_which_keys_reach_the_game_and_when(self):
        # The hammer board waits at start-up, and no digit plays there: every
        # key the game takes is queued as its own, by what it types or by
        # where it is.
        strokes = [
            ('1', lambda: page.keys('1'), [digit(1)]),
            ('9', lambda: page.keys('9'), [digit(9)]),
            ('7 on the number pad', lambda: page.keys(Keys.NUMPAD7), [digit(7)]),
            ('Shift and 3', lambda: ActionChains(page.driver).key_down(Keys.SHIFT).send_keys('3')
             .key_up(Keys.SHIFT).perform(), [digit(3)]),
            ('0', lambda: page.keys('0'), []),
            ('a letter', lambda: page.keys('a'), []),
            # The key table (platform/keys.h): Shift goes with a digit, not
            # with Space or Enter; Ctrl with none of them.
            ('Shift and Space', lambda: ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.SPACE)
             .key_up(Keys.SHIFT).perform(), []),
            ('Ctrl and 2', lambda: ActionChains(page.driver).key_down(Keys.CONTROL).send_keys('2')
             .key_up(Keys.CONTROL).perform(), []),
        ]
        for name, stroke, wanted in strokes:
            with self.subTest(key=name):
                since = len(page.taken())
                stroke()
                self.assertEqual(page.taken(since), [[KEY, k] for k in wanted])

        # Nothing reaches the game while the help or the menu has the
        # keyboard, or while the window is disabled; afterwards keys do again.
        title = page.driver.find_element(By.CSS_SELECTOR, '#menubar > .menu-title:last-child')
        gates = [
            ('the help open', lambda: page.driver.find_element(By.ID, 'help-button').click(),
             lambda: page.keys(Keys.ESCAPE)),
            ('the menu entered by F10', lambda: page.keys(Keys.F10), lambda: page.keys(Keys.ESCAPE)),
            ('a drop-down the pointer opened', title.click, lambda: page.keys(Keys.ESCAPE)),
            ('the window disabled', lambda: page.js('picotamPage.setEnabled(false)'),
             lambda: page.js('picotamPage.setEnabled(true)')),
        ]
        for name, enter, leave in gates:
            with self.subTest(while_=name):
                enter()
                since = len(page.taken())
                page.keys('2', Keys.SPACE)
                self.assertEqual(page.taken(since), [])
                leave()
                page.keys('2')
                self.assertEqual(page.taken(since), [[KEY, digit(2)]])
                self.assertIsNone(in_the_menu())

        # The page's own buttons keep Space and Enter for themselves.
        page.js("document.getElementById('mute').focus()")
        since = len(page.taken())
        before = page.js('return picotamPage.muted')
        page.keys(Keys.ENTER)
        self.assertEqual(page.js('return picotamPage.muted'), not before, 'Enter presses the focused mute button')
        page.keys(Keys.SPACE)
        self.assertEqual(page.js('return picotamPage.muted'), before, 'Space presses the focused mute button')
        self.assertEqual(page.taken(since), [])

    def test_mini_games_by_keys_and_the_score_reset_from_the_menu(self):
        for name, face, stage, said, key, result in KEY_GAMES:
            with self.subTest(game=name):
                page.open_game()
                page.watch()
                board = enter_stage(self, face, stage, [], by_key=True)
                strikes = len(page.js('return picotamWatch.strikes'))
                wait_until(f'the board called {said}',
                           lambda: page.js("return document.getElementById('screen').getAttribute('aria-label')")
                           == said)
                point = score(board)
                for _ in range(MOST_PRESSES):
                    since = page.seq()
                    page.keys(key)
                    shown, meter = page.settled(since)
                    outcome = result(shown)
                    self.assertIsNotNone(outcome, f'no result on the board after the key {key!r}')
                    change, over = outcome
                    self.assertEqual(score(shown), point + change)
                    point += change
                    if over:
                        break
                else:
                    self.fail(f'not over after {MOST_PRESSES} keys')
                # Back on the hammer board: the score and the hits are said,
                # in the utterance that ends with the hit button ready.
                wait_until('the hits said', lambda: any(line.endswith(f'ヒット {strikes}。打てます')
                                                        for line in spoken()))
                self.assertEqual(re.findall(r'得点 (-?\d+)', '。'.join(spoken()))[-1], str(point))

        # The menu by keys alone. F10 goes to its one title with a caption: the
        # greyed practice title and the fillers are passed by, by the arrows
        # too, and so are the separators of its drop-down.
        self.assertNotEqual(point, 200)
        page.js('window.picotamBefore = document.activeElement')
        page.keys(Keys.F10)
        self.assertEqual(in_the_menu(), ['title', '得点リセット', 'false'])
        page.keys(Keys.ARROW_RIGHT)
        self.assertEqual(in_the_menu(), ['title', '得点リセット', 'false'])
        page.keys(Keys.ARROW_DOWN)
        self.assertEqual(in_the_menu(), ['entry', '得点リセット', 'true'])
        page.keys(Keys.ARROW_UP)
        self.assertEqual(in_the_menu(), ['entry', '得点リセット', 'true'])
        # Escape leaves, and the focus is back where it was, or, if that
        # takes no keys now, on the game (the button in view, or the board).
        page.keys(Keys.ESCAPE)
        self.assertIsNone(in_the_menu())
        self.assertTrue(page.js(GAME_HAS_THE_FOCUS + " && !document.querySelector('#menubar .open')"))
        # Enter opens the drop-down and chooses the reset.
        page.keys(Keys.F10, Keys.ENTER, Keys.ENTER)
        wait_until('the score reset', lambda: score(page.board()) == 200)
        wait_until('the reset said', lambda: spoken()[-1] == 'ヒット 0。得点 200')
        self.assertTrue(page.js(GAME_HAS_THE_FOCUS))

    def test_screen_readers_hear_the_board_the_buttons_and_the_menu(self):
        def nodes(role):
            return [(name, description, properties) for r, name, description, properties in heard() if r == role]

        (name, description, _), = nodes('image')
        self.assertEqual(name, 'ハンマーゲーム')
        self.assertIn('スペースかエンター', description)
        # The hit button parked below the board is out of reach: not heard.
        buttons = [name for name, _, _ in nodes('button')]
        self.assertIn('スタート', buttons)
        self.assertNotIn('打つ', buttons)
        self.assertIn('キー操作', buttons)
        # The menu: its one title with a caption (the fillers and the greyed
        # practice title are passed by), named by its caption alone also when
        # its drop-down is open.
        def menu():
            return [(name, properties.get('hasPopup'), properties.get('expanded'))
                    for name, _, properties in nodes('menuitem')]

        self.assertEqual(menu(), [('得点リセット', 'menu', False)])
        page.keys(Keys.F10, Keys.ARROW_DOWN)
        self.assertEqual(menu(), [('得点リセット', 'menu', True), ('得点リセット', None, None)])
        self.assertEqual(len(nodes('separator')), 2)
        page.keys(Keys.ESCAPE)
        # The live region is there for screen readers, and takes no room.
        self.assertTrue(any(properties.get('live') == 'polite' for _, _, _, properties in heard()))
        self.assertLessEqual(page.js("return document.getElementById('spoken').getBoundingClientRect().width"), 1)

        page.keys(Keys.SPACE)
        wait_until('the hit button is in play', lambda: page.button_in_play(1))
        buttons = [name for name, _, _ in nodes('button')]
        self.assertIn('打つ', buttons)
        self.assertNotIn('スタート', buttons)


# ---------------------------------------------------------------- a phone

# A phone's screen in CSS pixels and its device pixels per CSS pixel.
PHONES = [(390, 844, 3), (412, 915, 2.625)]


class Phone(unittest.TestCase):
    def tearDown(self):
        page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': False})
        page.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_touches_on_the_right_board_pixel(self):
        for width, height, ratio in PHONES:
            with self.subTest(phone=f'{width} x {height} at {ratio}'):
                page.open_game()
                page.watch()
                # The window is turned into the phone's screen.
                page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                    'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': True})
                page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                            {'enabled': True, 'maxTouchPoints': 5})
                wait_until('the phone screen', lambda: page.js('return [innerWidth, devicePixelRatio]')
                           == [width, ratio])
                page.next_frame()

                # A touch on the board beside the start button does nothing;
                # one on the button's edge starts a spin. (A touch a few
                # pixels off a button goes to the button: Chromium moves taps
                # onto what they nearly hit, as on a phone.)
                left, top = START_BUTTON[:2]
                since = page.seq()
                page.touch(left - 12, top + 20)
                self.assertFalse(page.settled(since)[1])
                self.assertTrue(page.button_in_play(0), 'a touch beside the start button started a spin')
                page.touch(left, top + 20)
                wait_until('the spin', lambda: not page.button_in_play(0))

                # On the board a touch counts to the pixel: the hands of
                # rock-paper-scissors take presses from x = 22 on.
                board = enter_stage(self, 2, 'janken.png', [])
                since = page.seq()
                page.touch(21, 160)
                shown_board, meter = page.settled(since)
                self.assertTrue(same_but(shown_board, board), 'a touch at x = 21 played')
                since = page.seq()
                page.touch(22, 160)
                shown_board, meter = page.settled(since)
                self.assertIsNotNone(janken_result(shown_board), 'a touch at x = 22 did not play')


# ------------------------------------------------------------------ sound

def loudest(frames):
    """The loudest of the next frames of output the program mixes."""
    return page.js("""
        const at = Module._picotam_fill_audio(arguments[0]);
        let loudest = 0;
        for (const sample of Module.HEAPF32.subarray(at >> 2, (at >> 2) + arguments[0]))
            loudest = Math.max(loudest, Math.abs(sample));
        return loudest;
    """, frames)


# Keeps the page's output node in reach of the test, with an analyser on it.
TAP_OUTPUT = """
    window.AudioWorkletNode = class extends AudioWorkletNode {
        constructor(...args) {
            super(...args);
            window.picotamTap = this.context.createAnalyser();
            window.picotamTap.fftSize = 2048;
            this.connect(window.picotamTap);
        }
    };
"""


def loudest_heard():
    """The loudest sample of the last 2048 the page's output node played."""
    return page.js("""
        if (!window.picotamTap)
            return 0;
        const samples = new Float32Array(picotamTap.fftSize);
        picotamTap.getFloatTimeDomainData(samples);
        return samples.reduce((loudest, sample) => Math.max(loudest, Math.abs(sample)), 0);
    """)


class Sound(unittest.TestCase):
    def test_the_first_press_lets_the_output_run_and_the_spin_sounds(self):
        page.open(TAP_OUTPUT)
        page.wait_shown()
        page.audible()
        # Nothing runs before the press: no output yet, or one the browser holds.
        self.assertIn(page.js('return picotamPage.audioState'), ('none', 'suspended'))
        self.assertEqual(loudest(2048), 0)
        page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
        wait_until('the output runs', lambda: page.js('return picotamPage.audioState') == 'running')
        # The spin's loop, then the meter's: something sounds from the press
        # on, in the mix and out of the page's output node.
        self.assertGreater(loudest(2048), 0.1)
        wait_until('the output node plays the sound', lambda: loudest_heard() > 0.1)

    def test_the_output_rests_while_the_game_is_silent_and_wakes_for_the_next_sound(self):
        page.open_game()
        page.watch()
        # A stage waits in silence once the strike's sounds are over.
        enter_stage(self, 2, 'janken.png', [])
        wait_until('the output rests', lambda: page.js('return picotamPage.audioState') == 'suspended')
        # A press that sounds nothing leaves it resting; a hand's click wakes it.
        since = page.seq()
        page.press(21, 160)
        page.settled(since)
        self.assertEqual(page.js('return picotamPage.audioState'), 'suspended')
        page.press(60, 160)
        wait_until('the output runs', lambda: page.js('return picotamPage.audioState') == 'running')

    def test_a_refused_output_leaves_the_game_silent_but_playing(self):
        refusals = {
            'no audio context': 'window.AudioContext = undefined; window.webkitAudioContext = undefined;',
            'a context that cannot be made': 'window.AudioContext = function () { throw new Error("refused"); };',
            'a context that will not run': """
                window.AudioContext = class extends AudioContext {
                    resume() { return Promise.reject(new Error('refused')); }
                };""",
            'no AudioWorklet (a page not served from a secure origin)': """
                Object.defineProperty(BaseAudioContext.prototype, 'audioWorklet', { get: () => undefined });""",
            'an output module that will not load': """
                AudioWorklet.prototype.addModule = () => Promise.reject(new Error('refused'));""",
        }
        for refusal, source in refusals.items():
            with self.subTest(refusal=refusal):
                page.open(source)
                wait_until('the window is shown', lambda: page.driver.find_element(By.ID, 'window').is_displayed())
                start_board = page.board()
                page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
                wait_until('the column spins', lambda: not same_but(page.board(), start_board))
                wait_until('the hit button is in play', lambda: page.button_in_play(1))
                # The player is told why it is silent, and the game is not stopped.
                note = page.driver.find_element(By.ID, 'note')
                self.assertTrue(note.is_displayed())
                self.assertIn('音', note.text)
                self.assertIsNone(page.message())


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
                change = (f"picotamPage.dataFiles.set('{name}', new TextEncoder().encode('{content}'))" if content
                          else f"picotamPage.dataFiles.delete('{name}')")
                page.open(f"window.Module = {{ onRuntimeInitialized() {{ {change}; }} }};")
                wait_until('the error box', lambda: page.js("return document.getElementById('error').open"))
                self.assertEqual(page.driver.find_element(By.ID, 'error-caption').text, 'ピコタム')
                self.assertEqual(page.driver.find_element(By.ID, 'error-text').text, message)
                self.assertFalse(page.driver.find_element(By.ID, 'window').is_displayed())
                page.driver.find_element(By.ID, 'error-ok').click()
                wait_until('the end of the game', lambda: page.driver.find_element(By.ID, 'ended').is_displayed())
                self.assertFalse(page.js("return document.getElementById('error').open"))


# ------------------------------------------------------------- the site

class SiteFolder(unittest.TestCase):
    def test_the_folder_holds_the_site_alone_and_two_builds_are_the_same(self):
        self.assertEqual(sorted(os.listdir(SITE)), SITE_FILES)
        # A second build of the same sources, from nothing, in another folder.
        with tempfile.TemporaryDirectory(prefix='picotam-web-') as other:
            environment = dict(os.environ, NODE_PATH='/usr/share/nodejs')
            for command in (['cmake', '--preset', 'web', '-B', other], ['cmake', '--build', other]):
                subprocess.run(command, cwd=ROOT, env=environment, check=True, stdout=subprocess.DEVNULL)
            again = pathlib.Path(other) / 'site'
            self.assertEqual(sorted(os.listdir(again)), SITE_FILES)
            for name in SITE_FILES:
                with self.subTest(file=name):
                    self.assertEqual((again / name).read_bytes(), (SITE / name).read_bytes())


    def test_a_program_linked_without_asyncify_is_refused(self):
        # Without -sASYNCIFY the program links without a word and the page
        # fails as it opens: making the site fails instead.
        program = SITE.parent / 'program'
        script = (program / 'picotam.js').read_bytes()
        self.assertIn(b'_asyncify_start_unwind', script)
        with tempfile.TemporaryDirectory(prefix='picotam-web-') as other:
            other = pathlib.Path(other)
            (other / 'program').mkdir()
            (other / 'program' / 'picotam.js').write_bytes(script.replace(b'asyncify', b'a'))
            shutil.copy(program / 'picotam.wasm', other / 'program')
            made = make_site(other / 'site', program=other / 'program')
            self.assertNotEqual(made.returncode, 0)
            self.assertIn('linked without -sASYNCIFY', made.stderr)
            self.assertFalse((other / 'site').exists())


def first_visit(**site_options):
    """Every byte a first visit takes from a host (headers too): the page up to
    its first frame with the board, and what the service worker fetches to
    keep the site. A browser with an empty profile of its own."""
    site = Site(**site_options)
    browser = Chromium()
    try:
        visit = Page(browser, site)
        visit.open_game()
        wait_until('the site is kept for offline play', visit.kept_offline)
        return site.bytes_sent, site.requests
    finally:
        browser.quit()
        site.close()


class OnTheWire(unittest.TestCase):
    def test_a_first_visit_is_small_whatever_the_host_does(self):
        for compress, most in ((False, 400_000), (True, 230_000)):
            with self.subTest(host='compresses on the fly' if compress else 'compresses nothing'):
                sent, requests = first_visit(compress=compress)
                self.assertLessEqual(sent, most, f'{sent} bytes for {requests}')
                self.assertIn('picotam.data.gz', requests)


# A page that did not load: where its message shows and words it holds.
CORRUPT_WASM = gzip.compress(b'\0asm\x01\0\0\0' + bytes(range(256)) * 4, mtime=0)
LOAD_FAILURES = [
    ('the data missing', {'picotam.data.gz': ('status', 404)}, None, 'picotam.data.gz が届きませんでした (HTTP 404'),
    ('the data refused', {'picotam.data.gz': ('status', 500)}, None, 'picotam.data.gz が届きませんでした (HTTP 500'),
    ('the program missing', {'picotam.wasm.gz': ('status', 404)}, None, 'picotam.wasm.gz が届きませんでした (HTTP 404'),
    ('its script missing', {'picotam.js': ('status', 404)}, None, 'picotam.js が届きませんでした'),
    ('the page style missing', {'page.css': ('status', 404)}, None, 'page.css が届きませんでした'),
    ('the page script missing', {'page.js': ('status', 404)}, None, 'ページの一部が届いていません'),
    ('the data cut off', {'picotam.data.gz': ('truncate', 0.5)}, None, 'picotam.data.gz が壊れています'),
    ('the program cut off', {'picotam.wasm.gz': ('truncate', 0.5)}, None, 'picotam.wasm.gz が壊れています'),
    ('the program corrupt', {'picotam.wasm.gz': ('body', CORRUPT_WASM)}, None, 'picotam.wasm.gz が壊れています'),
    ('the data stalls', {'picotam.data.gz': ('stall', 0.3)}, 'window.picotamStallSeconds = 3;',
     'picotam.data.gz が 3 秒のあいだ届きません'),
    ('no WebAssembly', {}, 'window.WebAssembly = undefined;', 'WebAssembly が使えない'),
]


class LoadFailures(unittest.TestCase):
    def failed_with(self, words, limit=30):
        text = wait_until(f'a message that says "{words}"', page.message, limit=limit)
        self.assertIn(words, text)
        self.assertIn('もう一度読み込む', text)
        self.assertFalse(page.driver.find_element(By.ID, 'ended').is_displayed())
        self.assertFalse(page.driver.find_element(By.ID, 'window').is_displayed())

    def test_each_failure_ends_in_a_message_that_says_what(self):
        for what, faults, prepare, words in LOAD_FAILURES:
            with self.subTest(what), page.served(faults=faults):
                page.open(prepare)
                self.failed_with(words)

    def test_a_page_opened_as_a_file_says_to_serve_it(self):
        page.driver.get((SITE / 'index.html').as_uri())
        self.failed_with('ウェブサーバーから開いてください')

    def test_files_the_game_does_without_leave_it_playing(self):
        for name in ('splash.png', 'sw.js', 'manifest.webmanifest', 'icon.png'):
            with self.subTest(file=name), page.served(faults={name: ('status', 404)}):
                page.open_game()
                self.assertIsNone(page.message())

    def test_try_again_starts_the_game_afresh_once_the_file_comes(self):
        with page.served(faults={'picotam.data.gz': ('status', 503)}) as site:
            page.open()
            self.failed_with('HTTP 503')
            site.faults.clear()
            page.driver.find_element(By.ID, 'retry').click()
            page.wait_shown()
            self.assertIsNone(page.message())

    def test_an_error_after_start_up_is_said_and_not_taken_for_the_end(self):
        # The page's drawing, or the program's mixing, breaks on demand (set
        # up as a script of the page: the browser reports no errors of a
        # script the test runs itself). The press on START then fails inside
        # the game, which draws the spin and starts its sound.
        breaks = {
            'the drawing': """
                const present = picotamPage.present;
                picotamPage.present = (...picture) => {
                    if (window.picotamBroken)
                        throw new Error('the board cannot be drawn');
                    present(...picture);
                };""",
            'the sound mix': """
                const wrap = setInterval(() => {
                    const fill = Module._picotam_fill_audio;
                    if (!fill)
                        return;  // the program is not in yet
                    clearInterval(wrap);
                    Module._picotam_fill_audio = (frames) => {
                        if (window.picotamBroken)
                            throw new Error('the sound cannot be mixed');
                        return fill(frames);
                    };
                }, 5);""",
        }
        for what, source in breaks.items():
            with self.subTest(broken=what):
                page.open("document.addEventListener('DOMContentLoaded', () => {" + source + "});")
                page.wait_shown()
                page.js('window.picotamBroken = true')
                page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
                self.failed_with('ピコタムが止まりました')
                self.assertIn('cannot be drawn' if what == 'the drawing' else 'cannot be mixed', page.message())


# ------------------------------------------------------------ any window

def emulate(width, height, ratio):
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': width, 'height': height, 'deviceScaleFactor': ratio, 'mobile': False})


def open_small(width, height):
    """The game opened, then its window made width x height CSS pixels (at one
    screen pixel to the CSS pixel) and drawn once at that size."""
    page.open_game()
    emulate(width, height, 1)
    wait_until('the viewport', lambda: boxes()[4] == [width, height])
    page.next_frame()


def boxes():
    """The window, the canvas, the start button and the mute button, in CSS pixels
    (left, top, right, bottom), and the viewport's size."""
    return page.js("""
        const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        return [box(document.getElementById('window')), box(document.getElementById('screen')),
                box(document.querySelectorAll('.picture-button')[0]), box(document.getElementById('mute')),
                [innerWidth, innerHeight]];
    """)


def inside(box, width, height):
    return box[0] >= 0 and box[1] >= 0 and box[2] <= width + 0.01 and box[3] <= height + 0.01


class AnyWindow(unittest.TestCase):
    def tearDown(self):
        page.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def test_a_small_window_shows_the_whole_game_and_the_mute_button_beside_or_below_it(self):
        for width, height in ((700, 257), (320, 200)):
            with self.subTest(window=f'{width} x {height}'):
                open_small(width, height)
                window, canvas, start, mute, _ = boxes()
                for name, box in (('window', window), ('start', start), ('mute', mute)):
                    self.assertTrue(inside(box, width, height), f'{name} {box} is not all in view')
                self.assertTrue(mute[0] >= window[2] - 0.01 or mute[1] >= window[3] - 0.01, 'mute covers the window')
                # Shrunk, but still played by a press on what shows.
                board = page.board()
                page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
                wait_until('the column spins', lambda: not same_but(page.board(), board))

    def test_the_help_on_the_keys_fits_a_small_window_and_goes_away(self):
        def help_shown():
            return page.js("""
                const help = document.getElementById('help');
                const r = help.getBoundingClientRect();
                return help.hidden ? null : [[r.left, r.top, r.right, r.bottom], help.scrollWidth <= help.clientWidth
                    && help.scrollHeight <= help.clientHeight, help.innerText, help.contains(document.activeElement),
                    document.getElementById('help-button').getAttribute('aria-expanded')];
            """)

        for width, height in ((700, 257), (320, 200)):
            with self.subTest(window=f'{width} x {height}'):
                open_small(width, height)
                window = boxes()[0]
                button = page.driver.find_element(By.ID, 'help-button')
                place = page.js('const r = arguments[0].getBoundingClientRect();'
                                'return [r.left, r.top, r.right, r.bottom]', button)
                self.assertTrue(inside(place, width, height), f'the help button {place} is not all in view')
                self.assertTrue(place[0] >= window[2] - 0.01 or place[1] >= window[3] - 0.01,
                                'the help button covers the window')
                button.click()
                box, whole, text, focused, expanded = help_shown()
                self.assertTrue(inside(box, width, height), f'the help {box} is not all in view')
                self.assertTrue(whole, 'the help needs scrolling')
                for words in ('スペース', '1〜3', '1〜7', 'F10', 'M'):
                    self.assertIn(words, text)
                self.assertEqual((focused, expanded), (True, 'true'))
                # Escape closes it, and so does its own button.
                page.keys(Keys.ESCAPE)
                self.assertIsNone(help_shown())
                self.assertEqual(button.get_attribute('aria-expanded'), 'false')
                button.click()
                page.driver.find_element(By.ID, 'help-close').click()
                self.assertIsNone(help_shown())


# --------------------------------------------------- a host with rules, offline

# A strict policy as a careful host sends it.
STRICT_POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self'; "
                 "connect-src 'self'; worker-src 'self'; manifest-src 'self'; media-src 'self'")
RECORD_VIOLATIONS = """
    window.picotamViolations = [];
    document.addEventListener('securitypolicyviolation',
        (e) => picotamViolations.push(e.violatedDirective + ' ' + e.blockedURI));
"""


class Hosting(unittest.TestCase):
    def test_under_a_strict_content_security_policy_nothing_is_refused(self):
        with page.served(headers={'Content-Security-Policy': STRICT_POLICY}):
            page.open(RECORD_VIOLATIONS)
            page.wait_shown()
            page.watch()
            page.strike_into(0)  # a whole turn: sound, drawing, a stage
            wait_until('the site is kept for offline play', page.kept_offline)
            self.assertEqual(page.js('return picotamViolations'), [])
            self.assertIsNone(page.message())
            # The policy is in force: a picture from a data: address is refused.
            page.js("document.body.appendChild(new Image()).src = 'data:image/png;base64,'")
            wait_until('the refusal', lambda: page.js('return picotamViolations').count('img-src data') == 1)

    def test_the_browser_finds_the_game_installable(self):
        page.open_game()
        wait_until('the site is kept for offline play', page.kept_offline)
        manifest = page.driver.execute_cdp_cmd('Page.getAppManifest', {})
        self.assertEqual(manifest.get('errors'), [])
        data = json.loads(manifest['data'])
        self.assertEqual((data['name'], data['display'], data['orientation']), ('ピコタム', 'standalone', 'any'))
        for icon in data['icons']:
            with self.subTest(icon=icon['src']):
                size = int(icon['sizes'].split('x')[0])
                with Image.open(SITE / icon['src']) as picture:
                    self.assertEqual(picture.size, (size, size))
        self.assertEqual(sorted(icon['purpose'] for icon in data['icons']), ['any', 'any', 'maskable'])
        self.assertEqual(page.driver.execute_cdp_cmd('Page.getInstallabilityErrors', {})['installabilityErrors'], [])

    def test_after_one_visit_the_game_starts_and_plays_with_the_server_gone(self):
        with page.served() as other:
            page.open_game()
            wait_until('the site is kept for offline play', page.kept_offline)
            other.close()
            page.driver.refresh()
            page.wait_shown()
            self.assertIsNone(page.message())
            board = page.board()
            page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
            wait_until('the column spins', lambda: not same_but(page.board(), board))
            wait_until('the hit button is in play', lambda: page.button_in_play(1))


# ------------------------------------------------- hidden, and the mute button

# Records, while the page is hidden, what the game draws and mixes, and the
# game's clock and the sound output's state when it is hidden and shown.
WATCH_HIDDEN = """
    const log = window.picotamHidden = { presents: 0, mixes: 0, states: [], clocks: [], meter: [] };
    const present = picotamPage.present;
    picotamPage.present = (...picture) => {
        if (document.hidden)
            ++log.presents;
        present(...picture);
    };
    const fill = Module._picotam_fill_audio;
    Module._picotam_fill_audio = (frames) => {
        if (document.hidden)
            ++log.mixes;
        return fill(frames);
    };
    const meter = () => Array.from(picotamPage.boardCanvas.getContext('2d').getImageData(260, 237, 40, 40).data).join();
    // Before the page's own listener (the window's capture comes first): what
    // stood at the moment the page was hidden or shown.
    addEventListener('visibilitychange', () => {
        log.clocks.push([document.visibilityState, picotamPage.clock(), performance.now()]);
        log.meter.push(meter());
        setTimeout(() => log.states.push([document.visibilityState, picotamPage.audioState]), 500);
    }, true);
"""


class PauseAndMute(unittest.TestCase):
    def test_a_hidden_page_stops_the_clock_and_the_sound_and_goes_on_where_it_was(self):
        page.open(TAP_OUTPUT)
        page.wait_shown()
        page.audible()
        page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
        wait_until('the meter runs', lambda: page.button_in_play(1))
        wait_until('the meter sounds', lambda: loudest_heard() > 0.1)
        page.js(WATCH_HIDDEN)
        game = page.driver.current_window_handle
        page.driver.switch_to.new_window('tab')  # another tab over the game's
        page.driver.get('about:blank')
        time.sleep(10)
        page.driver.close()
        page.driver.switch_to.window(game)
        wait_until('the page is shown again', lambda: len(page.js('return picotamHidden.clocks')) == 2)
        log = page.js('return picotamHidden')
        (hidden, clock_hidden, wall_hidden), (shown, clock_shown, wall_shown) = log['clocks']
        self.assertEqual((hidden, shown), ('hidden', 'visible'))
        self.assertGreaterEqual(wall_shown - wall_hidden, 10_000)
        self.assertLess(clock_shown - clock_hidden, 100, "the game's clock ran while hidden")
        self.assertEqual((log['presents'], log['mixes']), (0, 0), 'drawn or mixed while hidden')
        self.assertIn(['hidden', 'suspended'], log['states'])
        self.assertEqual(log['meter'][0], log['meter'][1], 'the meter moved while hidden')
        # Shown again, the meter runs on and its loop sounds again.
        meter = page.board().crop((260, 237, 300, 277))
        wait_until('the meter moves on', lambda: page.board().crop((260, 237, 300, 277)) != meter)
        wait_until('the meter sounds again', lambda: loudest_heard() > 0.1)

    def test_the_mute_button_and_the_m_key_silence_the_output_and_bring_it_back(self):
        page.open(TAP_OUTPUT)
        page.wait_shown()
        page.audible()
        mute = page.driver.find_element(By.ID, 'mute')
        self.assertEqual(mute.get_attribute('aria-pressed'), 'false')
        ActionChains(page.driver).send_keys('m').perform()
        self.assertTrue(page.js('return picotamPage.muted'))
        self.assertEqual(mute.get_attribute('aria-pressed'), 'true')
        page.driver.find_elements(By.CSS_SELECTOR, '.picture-button')[0].click()
        wait_until('the output runs', lambda: page.js('return picotamPage.audioState') == 'running')
        # The game mixes its sounds on; none of them is heard.
        self.assertGreater(loudest(2048), 0.1)
        end = time.monotonic() + 2
        while time.monotonic() < end:
            self.assertEqual(loudest_heard(), 0)
            time.sleep(0.1)
        mute.click()
        self.assertFalse(page.js('return picotamPage.muted'))
        wait_until('the sound is heard again', lambda: loudest_heard() > 0.1)


if __name__ == '__main__':
    unittest.main()
