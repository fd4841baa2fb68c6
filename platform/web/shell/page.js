// The page around ピコタム: the window (menu bar, board, picture buttons),
// the keys, what screen readers say, the splash, the error box, the help on
// the keys, the sound output (with sound-output.js) and the loading of the
// program built with Emscripten (platform/web). The program calls
// picotamPage's methods (platform/web/page.cpp); the player's input waits in
// a queue until the program takes it, as window events wait for a desktop
// program's event loop.
//
// The page fetches the program (picotam.wasm.gz) and its pictures and sounds
// (picotam.data.gz, one archive) itself, gzipped whatever the host does, and
// unpacks them with the browser's DecompressionStream. Whatever keeps the
// game from starting or running ends in a message that says what, with a
// button to try again.
'use strict';

// Settings for Emscripten's runtime; whatever was set before stays.
var Module = typeof Module === 'object' && Module !== null ? Module : {};

var picotamPage = (function () {
  const root = document.documentElement;
  const windowBox = document.getElementById('window');
  const menubar = document.getElementById('menubar');
  const board = document.getElementById('board');
  const canvas = document.getElementById('screen');
  const screenContext = canvas.getContext('2d', { alpha: false });
  // The board as the game draws it, one pixel for each board pixel. The
  // canvas on the page holds it enlarged to the screen's own pixels (each
  // board pixel a whole block of them), drawn here rather than stretched by
  // the browser, whose stretching lands a fraction of a pixel off at some
  // ratios (2.625, 3) and makes blocks of uneven size.
  const boardCanvas = document.createElement('canvas');
  boardCanvas.width = canvas.width;
  boardCanvas.height = canvas.height;
  const context = boardCanvas.getContext('2d', { alpha: false });
  // The picture buttons stand in a layer over the board that is laid out in
  // screen pixels and brought down to CSS pixels as the canvas is, so that
  // their edges, too, fall on the board's blocks.
  const buttonLayer = document.createElement('div');
  buttonLayer.id = 'buttons';
  board.appendChild(buttonLayer);
  const splash = document.getElementById('splash');
  let splashPicture = document.getElementById('splash-picture');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const errorBox = document.getElementById('error');
  const errorCaption = document.getElementById('error-caption');
  const errorText = document.getElementById('error-text');
  const endedNote = document.getElementById('ended');
  const failedNote = document.getElementById('failed');
  const failedText = document.getElementById('failed-text');
  const tools = document.getElementById('tools');
  const muteButton = document.getElementById('mute');
  const helpButton = document.getElementById('help-button');
  const help = document.getElementById('help');
  const boardKeys = document.getElementById('board-keys');
  const spoken = document.getElementById('spoken');
  const note = document.getElementById('note');

  // The page's script runs: the message for a page that never got this far
  // goes.
  document.getElementById('stuck').remove();

  // The kinds of event the program takes (page.h).
  const PRESS = 1, CLICK = 2, COMMAND = 3, PAINT = 4, ERROR_CLOSED = 5, KEY = 6;
  // The menu bar's height at scale 1 (page.css).
  const MENU_BAR = 21;

  let clientWidth = canvas.width;
  let clientHeight = canvas.height;
  let scale = 1;
  let blocks = 1;  // screen pixels for each board pixel: scale times the ratio
  let enabled = true;
  let boardImage = null;

  // --------------------------------------------------------------- scale

  // The column beside the window for the page's own controls (the mute
  // button, the help on the keys), in CSS pixels (page.css).
  const TOOLS = 32;

  // How many CSS pixels a picture pixel takes for a picture of width x height
  // to fit in room x roomHeight (CSS pixels): the largest whole number of the
  // screen's own pixels that fits, so that every picture pixel is a block of
  // the same size on the screen; where not even one fits, whatever does
  // (blocks of uneven size, but nothing cut off).
  function fitScale(width, height, room, roomHeight, ratio) {
    const pixels = Math.floor(Math.min((room * ratio) / width, (roomHeight * ratio) / height));
    return pixels >= 1 ? pixels / ratio : Math.max(0.01, Math.min(room / width, roomHeight / height));
  }

  // A length in CSS pixels rounded to a place that is a whole number of the
  // screen's own pixels and that layout keeps exactly (it keeps 1/64 of a
  // CSS pixel): at a ratio of 2.625 that is every 8 CSS pixels (21 screen
  // pixels), at 1.5 every 2. A place layout can only come near would draw
  // the board a fraction of a screen pixel off, and every block of it
  // uneven. A ratio with no such step (none up to 64 CSS pixels) takes the
  // nearest screen pixel.
  function snap(length, ratio) {
    let step = 1 / ratio;
    for (let sixtyFourths = 1; sixtyFourths <= 64 * 64; ++sixtyFourths) {
      const pixels = (sixtyFourths * ratio) / 64;
      if (Math.abs(pixels - Math.round(pixels)) < 1e-9) {
        step = sixtyFourths / 64;
        break;
      }
    }
    return Math.round(length / step) * step;
  }

  // The window (the board under its menu bar) and the tool column beside it
  // take the viewport's middle, at the scale that fits. Both start on a whole
  // screen pixel, so that at a ratio such as 2.625 the board's blocks line up
  // with the screen's pixels. Done again on every resize and every change of
  // the ratio of screen pixels to CSS pixels (a zoom, another screen).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = Math.max(1, innerWidth - TOOLS);
    scale = fitScale(clientWidth, clientHeight + MENU_BAR, room, Math.max(1, innerHeight), ratio);
    shownRatio = ratio;
    root.style.setProperty('--k', scale);
    root.style.setProperty('--t', Math.max(1, Math.min(scale, 2)));
    const width = clientWidth * scale;
    const height = (clientHeight + MENU_BAR) * scale;
    const left = Math.max(0, snap((innerWidth - width - TOOLS) / 2, ratio));
    const top = Math.max(0, snap((innerHeight - height) / 2, ratio));
    windowBox.style.left = left + 'px';
    windowBox.style.top = top + 'px';
    tools.style.left = left + width + 'px';
    tools.style.top = top + 'px';
    // The boxes round up to what layout holds (1/64 of a CSS pixel): never
    // short of the board they hold. (Nothing clips to them: the browser
    // clips to whole CSS pixels, which would take the board's last screen
    // pixel at a ratio such as 2.625.)
    const up = (length) => Math.ceil(length * 64) / 64 + 'px';
    for (const element of [menubar, board])
      element.style.width = up(width);
    board.style.height = up(clientHeight * scale);
    // The canvas holds a pixel for each screen pixel. Its box is as many CSS
    // pixels, brought down to the screen's size by a transform: a box of
    // 2240 / 3 CSS pixels, say, is one layout cannot hold exactly.
    const screenWidth = Math.max(1, Math.round(clientWidth * scale * ratio));
    const screenHeight = Math.max(1, Math.round(clientHeight * scale * ratio));
    if (canvas.width !== screenWidth || canvas.height !== screenHeight) {
      canvas.width = screenWidth;
      canvas.height = screenHeight;
    }
    blocks = scale * ratio;
    for (const layer of [canvas, buttonLayer]) {
      layer.style.width = screenWidth + 'px';
      layer.style.height = screenHeight + 'px';
      layer.style.transform = `scale(${1 / ratio})`;
    }
    buttonLayer.style.setProperty('--k', blocks);
    showBoard();
    for (const button of buttons)
      place(button);
    const pictureWidth = splashPicture.naturalWidth || splashPicture.width;
    const pictureHeight = splashPicture.naturalHeight || splashPicture.height;
    if (pictureWidth && pictureHeight) {
      const k = fitScale(pictureWidth, pictureHeight + 16, innerWidth, innerHeight, ratio);
      splashPicture.style.width = pictureWidth * k + 'px';
      splashPicture.style.height = pictureHeight * k + 'px';
    }
  }
  let shownRatio = 0;

  // ---------------------------------------------------------- the queue

  const queue = [];
  let waker = null;
  let timer = 0;
  const soon = new MessageChannel();
  soon.port1.onmessage = () => wake();

  function wake() {
    if (timer) {
      clearTimeout(timer);
      timer = 0;
    }
    const resolve = waker;
    waker = null;
    if (resolve)
      resolve();
  }

  function post(kind, a = 0, b = 0, c = 0) {
    if (stopped)
      return;
    queue.push([kind, a, b, c]);
    wake();
  }

  // Resolves after ms (negative: never) or at the next event queued. Always
  // through a task of its own, so the browser draws and takes input first.
  // While the page is hidden the game's clock stands still, so a rest with a
  // deadline lasts until the page is shown again (or an event comes).
  function rest(ms) {
    return new Promise((resolve) => {
      wake();
      waker = resolve;
      if (queue.length > 0 || ms === 0)
        soon.port2.postMessage(0);
      else if (ms > 0 && hiddenSince === null)
        timer = setTimeout(wake, Math.ceil(ms));
    });
  }

  // ------------------------------------------------------------ the clock

  // The game's clock: milliseconds of the page's monotonic clock, less the
  // time the page spent hidden. The timers run on it, so a hidden page
  // pauses the game where it stands: the meter keeps its frame and no ticks
  // pile up while nobody watches.
  let hiddenSince = document.hidden ? performance.now() : null;
  let hiddenFor = 0;

  function clock() {
    return (hiddenSince !== null ? hiddenSince : performance.now()) - hiddenFor;
  }

  document.addEventListener('visibilitychange', () => {
    if (document.hidden && hiddenSince === null) {
      hiddenSince = performance.now();
      if (timer) {
        clearTimeout(timer);  // the rest goes on until the page is shown
        timer = 0;
      }
      pauseAudio();
    } else if (!document.hidden && hiddenSince !== null) {
      hiddenFor += performance.now() - hiddenSince;
      hiddenSince = null;
      unpauseAudio();
      wake();  // the program looks at the clock again
    }
  });

  // ------------------------------------------------------------ the board

  function rgbaImage(bytes, width, height) {
    return new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4), width, height);
  }

  function present(bytes, width, height) {
    if (!boardImage || boardImage.width !== width || boardImage.height !== height)
      boardImage = context.createImageData(width, height);
    boardImage.data.set(bytes);
    context.putImageData(boardImage, 0, 0);
    showBoard();
  }

  // The board onto the page's canvas, every board pixel a block of screen
  // pixels (nearest neighbour).
  function showBoard() {
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(boardCanvas, 0, 0, canvas.width, canvas.height);
  }

  function setClientSize(width, height) {
    clientWidth = width;
    clientHeight = height;
    boardCanvas.width = width;
    boardCanvas.height = height;
    fit();
  }

  // A press on the board: the board pixel under the pointer, through the
  // scale. A touch is a press of the left button.
  canvas.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    if (!enabled || event.button < 0 || event.button > 2)
      return;
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / scale);
    const y = Math.floor((event.clientY - box.top) / scale);
    if (x >= 0 && y >= 0 && x < clientWidth && y < clientHeight)
      post(PRESS, x, y, event.button);
  });
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  // A canvas whose picture the browser threw away gets it back from the game.
  canvas.addEventListener('contextrestored', () => post(PAINT));

  // ------------------------------------------------------ picture buttons

  const buttons = [];

  function place(button) {
    const { element, glyph } = button;
    element.style.left = button.left * blocks + 'px';
    element.style.top = button.top * blocks + 'px';
    element.style.width = button.width * blocks + 'px';
    element.style.height = button.height * blocks + 'px';
    glyph.style.width = glyph.width * blocks + 'px';
    glyph.style.height = glyph.height * blocks + 'px';
    element.hidden = !button.visible;
    element.disabled = !button.enabled;
    // Parked below the board, a button is out of sight and out of reach:
    // neither Tab nor a screen reader finds it there.
    const outOfSight = button.top >= clientHeight;
    element.tabIndex = outOfSight ? -1 : 0;
    if (outOfSight) {
      element.setAttribute('aria-hidden', 'true');
      if (document.activeElement === element)
        element.blur();
    } else {
      element.removeAttribute('aria-hidden');
    }
  }

  function addButton(left, top, width, height, glyphBytes, glyphWidth, glyphHeight) {
    const index = buttons.length;
    const element = document.createElement('button');
    element.type = 'button';
    element.className = 'picture-button';
    const glyph = document.createElement('canvas');
    glyph.setAttribute('aria-hidden', 'true');
    glyph.width = glyphWidth;
    glyph.height = glyphHeight;
    glyph.getContext('2d').putImageData(rgbaImage(glyphBytes, glyphWidth, glyphHeight), 0, 0);
    element.appendChild(glyph);
    const button = { element, glyph, left, top, width, height, visible: true, enabled: true, armed: false };
    buttons.push(button);

    // Pressed only while the window takes input: a press while it does not
    // is dropped, and so is the click that its release makes.
    element.addEventListener('pointerdown', (event) => {
      button.armed = enabled && event.button === 0;
      if (button.armed)
        element.classList.add('down');
      else
        event.preventDefault();
    });
    element.addEventListener('pointerleave', () => element.classList.remove('down'));
    element.addEventListener('pointerenter', (event) => {
      if (button.armed && (event.buttons & 1) !== 0)
        element.classList.add('down');
    });
    // Space and Enter never come this far (the page's keys take them for the
    // game, see below); a click without a pointer is a screen reader's.
    element.addEventListener('click', (event) => {
      const byKey = event.detail === 0;
      if (enabled && button.visible && button.enabled && (byKey || button.armed))
        post(CLICK, index);
      button.armed = false;
    });
    buttonLayer.appendChild(element);
    place(button);
  }

  addEventListener('pointerup', () => {
    for (const button of buttons)
      button.element.classList.remove('down');
  });

  function setButton(index, visible, enabledNow, top) {
    const button = buttons[index];
    button.visible = visible;
    button.enabled = enabledNow;
    button.top = top;
    place(button);
  }

  function setButtonName(index, name) {
    buttons[index].element.setAttribute('aria-label', name);
  }

  // ------------------------------------------------------ screen readers

  // The board is a picture to a screen reader: the stage's name, and how it
  // is played as its description.
  function describeBoard(name, description) {
    canvas.setAttribute('aria-label', name);
    boardKeys.textContent = description;
  }

  // Each notice a line of its own in the live region, so that two in a row
  // (the score, then the hits) are both spoken; the oldest go.
  function announce(text) {
    const line = document.createElement('p');
    line.textContent = text;
    spoken.appendChild(line);
    while (spoken.childElementCount > 8)
      spoken.firstElementChild.remove();
  }

  // ------------------------------------------------------------- the menu

  const items = [];
  let openTitle = null;
  // What had the focus before the keyboard went into the menu bar: it gets
  // the focus back when the menu is left.
  let focusBeforeMenu = null;

  function addMenuItem(parent, caption) {
    const index = items.length;
    const separator = caption === '-';
    const element = document.createElement('div');
    const item = { index, parent, caption, separator, enabled: true, element, dropdown: null };
    items.push(item);
    element.dataset.index = index;
    if (parent < 0) {
      element.className = separator ? 'menu-title bar-separator' : caption === '' ? 'menu-title filler' : 'menu-title';
      menubar.appendChild(element);
    } else {
      const up = items[parent];
      if (!up.dropdown) {
        up.dropdown = document.createElement('div');
        up.dropdown.className = 'dropdown';
        up.dropdown.setAttribute('role', 'menu');
        up.element.appendChild(up.dropdown);
        if (up.caption !== '') {
          up.element.setAttribute('aria-haspopup', 'menu');
          up.element.setAttribute('aria-expanded', 'false');
          up.dropdown.setAttribute('aria-label', up.caption);
        }
        if (up.parent >= 0)
          up.element.classList.add('submenu');
      }
      element.className = separator ? 'menu-separator' : 'menu-entry';
      up.dropdown.appendChild(element);
    }
    if (separator) {
      element.setAttribute('role', 'separator');
      if (parent < 0)
        element.setAttribute('aria-orientation', 'vertical');
    } else if (caption === '') {
      // An entry without a caption only takes room (the bar's fillers, the
      // title of the practice menu): screen readers and the keyboard pass
      // it by.
      element.setAttribute('role', 'none');
      element.setAttribute('aria-hidden', 'true');
    } else {
      // Named by its caption alone, not by the entries of its drop-down.
      element.setAttribute('role', 'menuitem');
      element.setAttribute('aria-label', caption);
      const label = document.createElement('span');
      label.textContent = caption;
      element.appendChild(label);
    }
    updateTabStop();
  }

  function setMenuItemEnabled(index, on) {
    const item = items[index];
    item.enabled = on;
    item.element.classList.toggle('disabled', !on);
    item.element.setAttribute('aria-disabled', String(!on));
    updateTabStop();
  }

  function chainEnabled(item) {
    for (; item; item = item.parent >= 0 ? items[item.parent] : null) {
      if (!item.enabled)
        return false;
    }
    return true;
  }

  function itemOf(target) {
    const element = target instanceof Element ? target.closest('[data-index]') : null;
    return element && menubar.contains(element) ? items[Number(element.dataset.index)] : null;
  }

  // What the keyboard stops at: an entry with a caption that is enabled.
  // Separators, the bar's fillers and greyed entries are passed by.
  function reachable(item) {
    return !item.separator && item.caption !== '' && item.enabled;
  }

  function titles() {
    return items.filter((item) => item.parent < 0 && reachable(item));
  }

  function entriesOf(item) {
    return items.filter((entry) => entry.parent === item.index && reachable(entry));
  }

  function titleOf(item) {
    while (item.parent >= 0)
      item = items[item.parent];
    return item;
  }

  // Tab stops once in the menu bar, at its first title the keyboard can
  // reach; the rest is reached by the arrows.
  function updateTabStop() {
    const first = titles()[0];
    for (const item of items) {
      if (!item.separator && item.caption !== '')
        item.element.tabIndex = item === first ? 0 : -1;
    }
  }

  function setOpen(item, on) {
    item.element.classList.toggle('open', on);
    if (item.element.hasAttribute('aria-expanded'))
      item.element.setAttribute('aria-expanded', String(on));
  }

  // The drop-downs of item's neighbours in its drop-down shut (its own too).
  function closeSiblings(item) {
    for (const sibling of items.filter((other) => other.parent === item.parent))
      setOpen(sibling, false);
  }

  // Every drop-down shuts; the focus stays where it is.
  function closeDropdowns() {
    for (const element of menubar.querySelectorAll('.open'))
      setOpen(items[Number(element.dataset.index)], false);
    openTitle = null;
  }

  // The menu is left: every drop-down shuts, and the focus, if it is in the
  // menu bar, goes back to where it was before (or nowhere in particular).
  function closeMenus() {
    const back = focusBeforeMenu;
    focusBeforeMenu = null;
    closeDropdowns();
    if (!menubar.contains(document.activeElement))
      return;
    if (back && back.isConnected)
      back.focus();
    if (menubar.contains(document.activeElement))
      document.activeElement.blur();
  }

  function openMenu(title) {
    closeDropdowns();
    setOpen(title, true);
    openTitle = title;
  }

  // Whether the menu has the player: a drop-down is open, or the focus is
  // in the menu bar.
  function menuBusy() {
    return openTitle !== null || menubar.contains(document.activeElement);
  }

  menubar.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    const item = itemOf(event.target);
    if (!enabled || !item || item.parent >= 0 || item.separator)
      return;
    if (openTitle === item)
      closeMenus();
    else if (item.dropdown && item.enabled)
      openMenu(item);
    else
      closeMenus();
  });
  // A click on the menu never takes the focus from where the keys go.
  menubar.addEventListener('mousedown', (event) => event.preventDefault());

  menubar.addEventListener('pointerover', (event) => {
    const item = itemOf(event.target);
    if (!enabled || !item || !openTitle || item.separator)
      return;
    if (item.parent < 0) {
      if (item !== openTitle && item.dropdown && item.enabled)
        openMenu(item);
      return;
    }
    // Within a drop-down: the entry under the pointer opens its own.
    closeSiblings(item);
    if (item.dropdown && item.enabled)
      setOpen(item, true);
  });

  // A choice, by a click or by Enter, with the same checks: a greyed entry
  // does nothing, and its drop-down stays open.
  function choose(item) {
    if (!enabled || item.separator || item.dropdown)
      return;
    if (item.parent >= 0 && !chainEnabled(item))
      return;
    closeMenus();
    if (item.enabled)
      post(COMMAND, item.index);
  }

  menubar.addEventListener('click', (event) => {
    const item = itemOf(event.target);
    if (item)
      choose(item);
  });

  // A press outside an open drop-down closes it, and goes no further.
  addEventListener('pointerdown', (event) => {
    if (openTitle && !menubar.contains(event.target)) {
      closeMenus();
      event.stopPropagation();
      event.preventDefault();
    }
  }, true);

  // Opens the drop-down of item (a title, or an entry with one of its own)
  // with the focus on its first entry the keyboard reaches (last: its last).
  function openByKey(item, last) {
    if (item.parent < 0) {
      openMenu(item);
    } else {
      closeSiblings(item);
      setOpen(item, true);
    }
    const entries = entriesOf(item);
    (entries.length > 0 ? entries[last ? entries.length - 1 : 0] : item).element.focus();
  }

  // The menu by the keyboard, as on the desktop: F10 goes into the menu bar
  // (and out again), Left and Right go from title to title, Down, Enter or
  // Space open a title's drop-down, Up and Down go through it, Enter
  // chooses, Escape leaves. Whether the key was the menu's.
  function menuKey(event) {
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'F10' && plain && !event.shiftKey) {
      event.preventDefault();
      if (menuBusy()) {
        closeMenus();
      } else if (enabled && titles().length > 0) {
        closeHelp();
        const from = document.activeElement;
        titles()[0].element.focus();
        focusBeforeMenu = from;
      }
      return true;
    }
    const current = itemOf(document.activeElement) || openTitle;
    if (!current || !plain)
      return false;
    if (event.key === 'Tab') {
      // Tab goes on from the menu bar as from anything else.
      closeDropdowns();
      focusBeforeMenu = null;
      return false;
    }
    const by = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -1, ArrowDown: 1 }[event.key];
    const step = (list, from) => list[(list.indexOf(from) + by + list.length) % list.length];
    // Into a drop-down the pointer opened: the focus comes back here.
    if (!menubar.contains(document.activeElement) && (by || event.key === 'Enter' || event.key === ' '))
      focusBeforeMenu = document.activeElement;
    switch (event.key) {
    case 'Escape':
      closeMenus();
      break;
    case 'ArrowLeft':
    case 'ArrowRight': {
      if (current.parent >= 0 && by > 0 && current.dropdown && current.enabled) {
        openByKey(current, false);
        break;
      }
      if (current.parent >= 0 && by < 0 && items[current.parent].parent >= 0) {
        const up = items[current.parent];
        setOpen(up, false);
        up.element.focus();
        break;
      }
      const next = step(titles(), titleOf(current));
      if (!next)
        break;
      if (openTitle && next.dropdown) {
        openByKey(next, false);
      } else {
        closeDropdowns();
        next.element.focus();
      }
      break;
    }
    case 'ArrowDown':
    case 'ArrowUp':
      if (current.parent < 0) {
        if (current.dropdown)
          openByKey(current, by < 0);
      } else {
        const next = step(entriesOf(items[current.parent]), current);
        if (next)
          next.element.focus();
      }
      break;
    case 'Enter':
    case ' ':
      if (current.dropdown)
        openByKey(current, false);
      else
        choose(current);
      break;
    default:
      return false;
    }
    event.preventDefault();
    return true;
  }

  // ------------------------------------------------------------ the splash

  // Resolves once the browser has painted what is on the page.
  function painted() {
    return new Promise((resolve) => {
      requestAnimationFrame(() => setTimeout(resolve, 0));
      setTimeout(resolve, 100);  // a page out of sight paints no frames
    });
  }

  function showSplash(bytes, width, height) {
    // The page shows the same picture already (splash.png, made from the
    // program's own): nothing to draw, nothing to wait for.
    if (splashPicture.tagName === 'IMG' && splashPicture.complete && splashPicture.naturalWidth === width
        && splashPicture.naturalHeight === height && !splash.classList.contains('gone'))
      return Promise.resolve();
    const picture = document.createElement('canvas');
    picture.id = 'splash-picture';
    picture.width = width;
    picture.height = height;
    picture.getContext('2d').putImageData(rgbaImage(bytes, width, height), 0, 0);
    splashPicture.replaceWith(picture);
    splashPicture = picture;
    progress.classList.remove('running');
    splash.classList.remove('gone');
    fit();
    return painted();
  }

  splashPicture.addEventListener('load', fit);

  // The download's progress, from 0 to 1; null hides the bar.
  function setProgress(part) {
    progress.classList.toggle('running', part !== null);
    const percent = Math.round(100 * Math.min(1, Math.max(0, part || 0)));
    progressBar.style.width = percent + '%';
    progress.setAttribute('aria-valuenow', String(percent));
  }

  // ---------------------------------------------------------- the error box

  let errorShown = false;
  errorBox.addEventListener('close', () => {
    errorShown = false;
    post(ERROR_CLOSED);
  });

  function openError(caption, text) {
    closeMenus();
    closeHelp();
    errorCaption.textContent = caption;
    errorText.textContent = text;
    errorShown = true;
    errorBox.showModal();
  }

  // ------------------------------------------------------ help on the keys

  // The "?" beside the board opens a short list of the keys over the page;
  // Escape, its own button or a press anywhere else closes it.
  let focusBeforeHelp = null;

  function helpOpen() {
    return !help.hidden;
  }

  function openHelp() {
    closeMenus();
    focusBeforeHelp = document.activeElement;
    help.hidden = false;
    helpButton.setAttribute('aria-expanded', 'true');
    help.focus();
  }

  function closeHelp() {
    if (help.hidden)
      return;
    const back = focusBeforeHelp;
    focusBeforeHelp = null;
    const hadFocus = help.contains(document.activeElement);
    help.hidden = true;
    helpButton.setAttribute('aria-expanded', 'false');
    if (hadFocus && back && back.isConnected)
      back.focus();
    if (help.contains(document.activeElement))
      document.activeElement.blur();
  }

  helpButton.addEventListener('click', () => (helpOpen() ? closeHelp() : openHelp()));
  document.getElementById('help-close').addEventListener('click', closeHelp);
  addEventListener('pointerdown', (event) => {
    if (helpOpen() && !help.contains(event.target) && !helpButton.contains(event.target)) {
      closeHelp();
      event.stopPropagation();
      event.preventDefault();
    }
  }, true);

  // A click on the page's own buttons leaves the focus where it was, so that
  // Space and Enter go on to the game, not to the button clicked last.
  for (const own of [muteButton, helpButton])
    own.addEventListener('mousedown', (event) => event.preventDefault());

  function helpKey(event) {
    if (event.key === 'Escape' && helpOpen()) {
      event.preventDefault();
      closeHelp();
      return true;
    }
    if (event.key === '?' && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      if (event.repeat)
        return true;
      if (helpOpen())
        closeHelp();
      else
        openHelp();
      return true;
    }
    return false;
  }

  // ------------------------------------------------------------- the keys

  // The key the game takes (platform::Key, page.h): Space 0, Enter 1, the
  // digits 1 to 9 as 2 to 10; -1 for any other. A digit counts by what it
  // types or by where it is (with Shift, on another layout, on the number
  // pad).
  function gameKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey || event.isComposing)
      return -1;
    if (event.key === ' ' || event.code === 'Space')
      return 0;
    if (event.key === 'Enter' || event.code === 'Enter' || event.code === 'NumpadEnter')
      return 1;
    const digit = /^[1-9]$/.test(event.key) ? event.key
        : /^(Digit|Numpad)[1-9]$/.test(event.code) ? event.code.slice(-1) : '';
    return digit ? 1 + Number(digit) : -1;
  }

  // Whether the page is the game's: the window shows, with no error box
  // over it and no message of the end in its place.
  function playing() {
    return !stopped && !errorShown && windowBox.classList.contains('shown');
  }

  // Keys from anywhere on the page, before anything in it sees them: the
  // menu's and the help's first, then the game's. A key the game takes is
  // the game's alone (Space does not scroll, nor press the picture button
  // that has the focus: one key, one press), and reaches it only while the
  // window takes input and neither the menu nor the help has the keyboard.
  // A key held down counts once.
  addEventListener('keydown', (event) => {
    if (!playing() || menuKey(event) || helpKey(event))
      return;
    const which = gameKey(event);
    if (which < 0)
      return;
    // The page's own buttons (mute, help) keep Space and Enter.
    const own = event.target instanceof Element && (tools.contains(event.target) || help.contains(event.target));
    if (which <= 1 && own)
      return;
    event.preventDefault();
    if (!event.repeat && enabled && !menuBusy() && !helpOpen())
      post(KEY, which);
  }, true);

  // ------------------------------------------------------------- the sound

  // How far ahead of what is heard the program mixes: 60 ms.
  const AHEAD = 0.06;

  let audio = null;
  let output = null;    // the AudioWorkletNode, once its module has loaded
  let allowed = false;  // the player has pressed or typed: the output may run
  let quiet = 0;        // frames of silence in a row
  let resting = false;  // suspended for the silence, until the next sound
  let muted = false;    // the player's mute: the game plays on, unheard
  const waiting = [];   // the output's requests that came while the page was hidden

  // Lets the output run if nothing holds it: the player has not pressed yet,
  // the page is hidden, or it rests in a silence.
  function runAudio() {
    const context = audio;
    if (context && allowed && !resting && hiddenSince === null && context.state === 'suspended') {
      context.resume().catch((error) => {
        if (context === audio && context.state !== 'closed')
          notice('ブラウザーが音の出力を動かしません。ゲームは音なしで遊べます。', error);
      });
    }
  }

  // A second of silence in a row lets the output rest: a running output
  // keeps the machine busy even while it plays nothing.
  function restIfQuiet(context, frames) {
    const sounding = Module.calledRun && Module._picotam_audio_sounding() !== 0;
    quiet = sounding ? 0 : quiet + frames;
    if (quiet >= context.sampleRate && context.state === 'running' && context === audio) {
      quiet = 0;
      resting = true;
      context.suspend().catch(() => {});
    }
  }

  // The output's thread (sound-output.js) asks for frames: the program mixes
  // them here, and they go over as one batch. Muted, the mix goes on (a
  // sound keeps its place) and silence goes over.
  function startOutput(context) {
    const node = new AudioWorkletNode(context, 'picotam-output', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { ahead: Math.ceil(AHEAD * context.sampleRate / 128) * 128 },
    });
    // A request that comes while the page is hidden (asked for just before
    // the output stopped) waits until it is shown: nothing is mixed while
    // nobody listens, and nothing of the sound is skipped.
    const answer = (frames) => {
      if (hiddenSince !== null) {
        waiting.push(answer.bind(null, frames));
        return;
      }
      const batch = new Float32Array(frames);
      try {
        const at = Module.calledRun && !stopped ? Module._picotam_fill_audio(frames) : 0;
        if (at && !muted)
          batch.set(Module.HEAPF32.subarray(at >> 2, (at >> 2) + frames));
        restIfQuiet(context, frames);
      } catch (error) {
        batch.fill(0);
        fail('ピコタムが止まりました: 音を作る途中でエラーが起きました (' + String(error && error.message || error) + ')',
             error);
      }
      node.port.postMessage(batch, [batch.buffer]);
    };
    node.port.onmessage = ({ data: frames }) => answer(frames);
    node.connect(context.destination);
    output = node;
  }

  // A context made before the player's first press is suspended by the
  // browser; the first press or key lets it run. The output's module loads
  // meanwhile. A browser without AudioWorklet (or a page not served from a
  // secure origin, where it is missing) leaves the game silent, and says so.
  function openAudio() {
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) {
        notice('このブラウザーでは音を出せません (Web Audio がありません)。ゲームは音なしで遊べます。');
        return 0;
      }
      const context = new Context();
      if (!context.audioWorklet) {
        context.close().catch(() => {});
        notice('このページでは音を出せません (AudioWorklet が使えません)。ゲームは音なしで遊べます。');
        return 0;
      }
      audio = context;
      context.audioWorklet.addModule('sound-output.js').then(() => {
        if (context === audio)
          startOutput(context);
      }).catch((error) => {
        notice('音の出力を読み込めませんでした (sound-output.js)。ゲームは音なしで遊べます。', error);
        if (context === audio)
          closeAudio(0);
      });
      return Math.round(context.sampleRate);
    } catch (error) {
      notice('音の出力を開けませんでした。ゲームは音なしで遊べます。', error);
      audio = null;
      return 0;
    }
  }

  function allowAudio() {
    allowed = true;
    runAudio();
  }
  addEventListener('pointerdown', allowAudio, true);
  addEventListener('keydown', allowAudio, true);

  // A sound starts. A rest asked for and not yet done is undone too: the
  // context takes suspend and resume in the order they come.
  function wakeAudio() {
    quiet = 0;
    resting = false;
    runAudio();
  }

  // The page is hidden: what plays stops where it is, and goes on from
  // there when the page is shown again.
  function pauseAudio() {
    if (audio && audio.state === 'running')
      audio.suspend().catch(() => {});
  }

  function unpauseAudio() {
    for (const next of waiting.splice(0))
      next();
    runAudio();
  }

  function closeAudio(ms) {
    const [closing, node] = [audio, output];
    audio = null;
    output = null;
    if (!closing)
      return;
    setTimeout(() => {
      try {
        if (node)
          node.disconnect();
        closing.close().catch(() => {});
      } catch (error) {
        // gone already
      }
    }, ms);
  }

  // ------------------------------------------------------------- mute

  function setMuted(on) {
    muted = on;
    muteButton.setAttribute('aria-pressed', String(on));
    const label = on ? '音を出す' : '音を消す';
    muteButton.setAttribute('aria-label', label);
    muteButton.title = label + ' (M)';
  }

  muteButton.addEventListener('click', () => setMuted(!muted));
  addEventListener('keydown', (event) => {
    if ((event.key === 'm' || event.key === 'M') && !event.repeat && !event.ctrlKey && !event.altKey
        && !event.metaKey)
      setMuted(!muted);
  });

  // --------------------------------------------------------------- the end

  let stopped = false;  // the game has ended or failed: the page takes nothing more
  let failed = false;

  function leave(note) {
    stopped = true;
    closeMenus();
    closeHelp();
    windowBox.classList.remove('shown');
    windowBox.hidden = true;
    tools.hidden = true;
    splash.classList.add('gone');
    for (const shown of [endedNote, failedNote])
      shown.hidden = shown !== note;
  }

  // The program has ended as the player asked.
  function ended() {
    if (!stopped)
      leave(endedNote);
  }

  // Something keeps the game from starting or going on: the page says what
  // (the first reason given), and offers to load it all afresh.
  function fail(text, error) {
    if (error)
      console.error('ピコタム:', text, error);
    if (failed)
      return;
    failed = true;
    if (errorBox.open)
      errorBox.close();
    failedText.textContent = text + '。';
    leave(failedNote);
    closeAudio(0);
    stopLoading();
    document.getElementById('retry').focus();
  }

  document.getElementById('retry').addEventListener('click', () => location.reload());

  // A word about something the game can do without (its sound): shown for a
  // while at the foot of the page, never over the message of a failure.
  let noticeTimer = 0;
  function notice(text, error) {
    console.warn('ピコタム:', text, error || '');
    note.textContent = text;
    note.hidden = false;
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => { note.hidden = true; }, 10000);
  }

  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.error(text);
  Module.onAbort = (what) => fail('ピコタムが止まりました (' + String(what || 'abort') + ')');
  addEventListener('error', (event) => {
    fail('ピコタムが止まりました (' + (event.message || 'エラー') + ')', event.error);
  });
  addEventListener('unhandledrejection', (event) => {
    fail('ピコタムが止まりました (' + String(event.reason && event.reason.message || event.reason) + ')',
         event.reason);
  });

  // ------------------------------------------------------------ loading

  // How long a download may go without a byte before the page gives up on
  // it: generous, for a slow line; a test may set a shorter one.
  const STALL_SECONDS = Number(window.picotamStallSeconds) || 30;
  // What the archive of pictures and sounds starts with, unpacked
  // (platform/web/make_site.py writes it).
  const DATA_MAGIC = [...'PCTMDATA'].map((c) => c.charCodeAt(0));

  class LoadError extends Error {}

  // What is still on its way, by file name: bytes received and expected.
  const loading = new Map();
  // Why a file's stream failed, by file name, for those who read it through
  // something that keeps no reason (the WebAssembly compiler).
  const failures = new Map();
  const controllers = new Set();
  let lastProgress = performance.now();
  let watchdog = 0;

  function progressed() {
    lastProgress = performance.now();
    let received = 0, total = 0;
    for (const part of loading.values()) {
      received += part.received;
      total += Math.max(part.total, part.received);
    }
    setProgress(total > 0 ? received / total : 0);
  }

  function stopLoading() {
    clearInterval(watchdog);
    for (const controller of controllers)
      controller.abort();
    controllers.clear();
  }

  function loaded(name) {
    loading.delete(name);
    if (loading.size === 0) {
      clearInterval(watchdog);
      setProgress(null);
    }
  }

  // A file of the site as it comes, unpacked on the way if it is gzipped:
  // a stream of its bytes, which the caller reads (the program is compiled
  // and the archive unpacked while the rest is still coming). A stream that
  // fails says why in its error, a LoadError: the file did not come, or it
  // is not what it should be.
  async function download(name) {
    const part = { received: 0, total: 0 };
    loading.set(name, part);
    const controller = new AbortController();
    controllers.add(controller);
    const lost = () => new LoadError(`${name} が届きませんでした (通信が途切れました)`);
    let response;
    try {
      response = await fetch(name, { signal: controller.signal });
    } catch (error) {
      controllers.delete(controller);
      throw lost();
    }
    if (!response.ok) {
      controllers.delete(controller);
      throw new LoadError(`${name} が届きませんでした (HTTP ${response.status}`
                          + (response.statusText ? ' ' + response.statusText : '') + ')');
    }
    part.total = Number(response.headers.get('Content-Length')) || 0;
    const reader = response.body.getReader();
    // The first bytes tell whether it still needs unpacking: a host that
    // took the compression off on the way (Content-Encoding) hands it over
    // unpacked already.
    let first = new Uint8Array(0);
    let done = false;
    const take = async () => {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        controllers.delete(controller);
        failures.set(name, lost());
        throw failures.get(name);
      }
      if (chunk.done) {
        controllers.delete(controller);
        return null;
      }
      part.received += chunk.value.length;
      progressed();
      return chunk.value;
    };
    while (first.length < 2 && !done) {
      const chunk = await take();
      if (chunk === null)
        done = true;
      else
        first = first.length ? join([first, chunk]) : chunk;
    }
    const coming = new ReadableStream({
      start(out) {
        if (first.length)
          out.enqueue(first);
        if (done)
          out.close();
      },
      async pull(out) {
        const chunk = await take();
        if (chunk === null)
          out.close();
        else
          out.enqueue(chunk);
      },
      cancel: (reason) => reader.cancel(reason),
    });
    if (!startsWith(first, [0x1f, 0x8b]))
      return coming;
    return coming.pipeThrough(new DecompressionStream('gzip'));
  }

  // Why a file could not be read whole: it did not come, or it is broken
  // (cut off, or not what it should be).
  function brokenOrLost(name, error) {
    return failures.get(name)
        || new LoadError(`${name} が壊れています (途中で切れているか、中身が違います: ${error && error.message || error})`);
  }

  function join(chunks) {
    const bytes = new Uint8Array(chunks.reduce((sum, chunk) => sum + chunk.length, 0));
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  // A whole file, unpacked, as bytes.
  async function whole(name, stream, magic) {
    const reader = stream.getReader();
    const chunks = [];
    for (;;) {
      let chunk;
      try {
        chunk = await reader.read();
      } catch (error) {
        throw brokenOrLost(name, error);
      }
      if (chunk.done)
        break;
      chunks.push(chunk.value);
    }
    const bytes = join(chunks);
    if (!startsWith(bytes, magic))
      throw new LoadError(`${name} が壊れています (中身が違います)`);
    return bytes;
  }

  function startsWith(bytes, magic) {
    return bytes.length >= magic.length && magic.every((byte, i) => bytes[i] === byte);
  }

  // The pictures and sounds in the archive: 'PCTMDATA', then for each file
  // its name's length (2 bytes), its name, its size (4 bytes) and its bytes,
  // numbers little-endian. Names are plain file names, nothing else.
  function archiveFiles(name, bytes) {
    const broken = () => new LoadError(`${name} が壊れています (中身が途中で終わっています)`);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const text = new TextDecoder('utf-8', { fatal: true });
    const files = [];
    let at = DATA_MAGIC.length;
    while (at < bytes.length) {
      if (at + 2 > bytes.length)
        throw broken();
      const length = view.getUint16(at, true);
      if (at + 2 + length + 4 > bytes.length)
        throw broken();
      let file;
      try {
        file = text.decode(bytes.subarray(at + 2, at + 2 + length));
      } catch (error) {
        throw broken();
      }
      const size = view.getUint32(at + 2 + length, true);
      at += 2 + length + 4;
      if (at + size > bytes.length || !/^[A-Za-z0-9_-][A-Za-z0-9._-]*$/.test(file))
        throw broken();
      files.push([file, bytes.subarray(at, at + size)]);
      at += size;
    }
    if (files.length === 0)
      throw broken();
    return files;
  }

  function loadFailed(error) {
    if (error instanceof LoadError)
      fail('ピコタムを読み込めませんでした: ' + error.message, error);
    else
      fail('ピコタムを読み込めませんでした (' + String(error && error.message || error) + ')', error);
  }

  // What keeps the game from loading here at all, if anything.
  function cannotLoad() {
    if (location.protocol === 'file:')
      return 'ピコタムはウェブサーバーから開いてください。ファイルとして開いたページ (file://) には、'
          + 'ゲームのファイルを読み込むことが許されていません (README の「ウェブで遊ぶ」を参照)';
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return 'このブラウザーでは WebAssembly が使えないため、ピコタムを動かせません';
    if (typeof fetch !== 'function' || typeof DecompressionStream !== 'function')
      return 'このブラウザーは古いため、ピコタムを読み込めません (fetch と DecompressionStream が要ります)';
    if (getComputedStyle(root).getPropertyValue('--picotam-page').trim() !== '1')
      return 'ピコタムを読み込めませんでした: page.css が届きませんでした';
    return null;
  }

  // Fetches the program, its pictures and sounds and its script side by
  // side; the program starts once all three are in.
  function load() {
    const problem = cannotLoad();
    if (problem) {
      fail(problem);
      return;
    }
    setProgress(0);
    // The program compiles as it comes; the archive unpacks as it comes.
    const wasm = download('picotam.wasm.gz').then((stream) => WebAssembly.compileStreaming(
      new Response(stream, { headers: { 'Content-Type': 'application/wasm' } })).catch((error) => {
      throw brokenOrLost('picotam.wasm.gz', error);
    }));
    const data = download('picotam.data.gz')
      .then((stream) => whole('picotam.data.gz', stream, DATA_MAGIC))
      .then((bytes) => archiveFiles('picotam.data.gz', bytes));
    wasm.then(() => loaded('picotam.wasm.gz'), loadFailed);
    data.then(() => loaded('picotam.data.gz'), loadFailed);

    Module.instantiateWasm = (imports, receive) => {
      wasm.then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
        .catch(loadFailed);
      return {};
    };
    // The pictures and sounds go into the program's current folder before
    // it starts, where it reads them by name.
    Module.preRun = [].concat(Module.preRun || [], () => {
      Module.addRunDependency('picotam-data');
      data.then((files) => {
        for (const [name, bytes] of files)
          Module.FS_createDataFile('/', name, bytes, true, true, true);
        Module.removeRunDependency('picotam-data');
      }).catch(loadFailed);
    });

    loading.set('picotam.js', { received: 0, total: 0 });
    const script = document.createElement('script');
    script.src = 'picotam.js';
    script.addEventListener('load', () => loaded('picotam.js'));
    script.addEventListener('error', () => fail('ピコタムを読み込めませんでした: picotam.js が届きませんでした'));
    document.body.appendChild(script);

    // A download that stops coming: after STALL_SECONDS without a byte, the
    // page says which file it waits for.
    watchdog = setInterval(() => {
      if (loading.size > 0 && performance.now() - lastProgress > STALL_SECONDS * 1000)
        fail(`ピコタムを読み込めませんでした: ${[...loading.keys()][0]} が ${STALL_SECONDS} 秒のあいだ届きません`
             + ' (サーバーかネットワークが止まっています)');
    }, 1000);
  }

  // Once the game is on the screen, a service worker keeps the site for the
  // next visit, with or without a network (sw.js).
  function keepForOffline() {
    if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol))
      return;
    navigator.serviceWorker.register('sw.js').catch((error) => {
      console.warn('ピコタム: the site is not kept for offline play:', error);
    });
  }

  addEventListener('resize', fit);
  // A new ratio of screen pixels (a zoom, another screen) fits afresh. Not
  // every change of the ratio comes with an event (an emulated screen's
  // does not, nor some zooms), so the page also looks twice a second: a
  // check of one number, nothing more.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
  })();
  setInterval(() => {
    if ((window.devicePixelRatio || 1) !== shownRatio)
      fit();
  }, 500);
  load();
  fit();

  return {
    setCaption: (caption) => { document.title = caption; },
    setClientSize,
    setEnabled: (on) => { enabled = on; },
    setHandCursor: () => board.classList.add('hand'),
    present,
    showWindow() {
      windowBox.classList.add('shown');
      // The first frame with the board on the screen, once the browser has
      // drawn it: a mark on the page's timeline (scripts/bench reads it).
      if (performance.getEntriesByName('picotam-board').length === 0) {
        requestAnimationFrame(() => setTimeout(() => {
          performance.mark('picotam-board');
          keepForOffline();
        }, 0));
      }
    },
    hideWindow: () => windowBox.classList.remove('shown'),
    addButton,
    setButton,
    setButtonName,
    describeBoard,
    announce,
    addMenuItem,
    setMenuItemEnabled,
    showSplash,
    releaseSplash: () => splash.classList.add('gone'),
    openError,
    errorOpen: () => errorShown,
    ended,
    fail,
    takeEvent: () => queue.shift() || null,
    eventsPending: () => queue.length > 0,
    rest,
    clock,
    openAudio,
    wakeAudio,
    closeAudio,
    // What the page shows, for tests and the curious.
    get scale() { return scale; },
    // The board, one pixel for each board pixel.
    get boardCanvas() { return boardCanvas; },
    get ratio() { return shownRatio; },
    // Screen pixels for each board pixel: the picture buttons' places are in
    // these.
    get blocks() { return blocks; },
    get enabled() { return enabled; },
    get audioState() { return audio ? audio.state : 'none'; },
    get muted() { return muted; },
    get hidden() { return hiddenSince !== null; },
  };
})();
