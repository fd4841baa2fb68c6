// The page around ピコタム: the window (menu bar, board, picture buttons),
// the splash, the error box and the sound output (with sound-output.js) of
// the program built with Emscripten (platform/web). The program calls
// picotamPage's methods (platform/web/page.cpp); the player's input waits in
// a queue until the program takes it, as window events wait for a desktop
// program's event loop.
'use strict';

// Settings for Emscripten's runtime; whatever was set before stays.
var Module = typeof Module === 'object' && Module !== null ? Module : {};

var picotamPage = (function () {
  const root = document.documentElement;
  const windowBox = document.getElementById('window');
  const menubar = document.getElementById('menubar');
  const board = document.getElementById('board');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const splash = document.getElementById('splash');
  let splashPicture = document.getElementById('splash-picture');
  const progress = document.getElementById('progress');
  const progressBar = document.getElementById('progress-bar');
  const errorBox = document.getElementById('error');
  const errorCaption = document.getElementById('error-caption');
  const errorText = document.getElementById('error-text');
  const endedNote = document.getElementById('ended');

  // The kinds of event the program takes (page.h).
  const PRESS = 1, CLICK = 2, COMMAND = 3, PAINT = 4, ERROR_CLOSED = 5;
  // The menu bar's height at scale 1 (page.css).
  const MENU_BAR = 21;

  let clientWidth = canvas.width;
  let clientHeight = canvas.height;
  let scale = 1;
  let enabled = true;
  let boardImage = null;

  // --------------------------------------------------------------- scale

  // Each board pixel takes the largest whole number of the screen's own
  // pixels at which the window, the board under its menu bar, fits the
  // viewport; at least one. scale is that in CSS pixels: a whole number on a
  // plain screen, a fraction on many phones (2.625 screen pixels to the CSS
  // pixel, say), where a whole number of CSS pixels would draw board pixels
  // of uneven size.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const pixels = Math.floor(Math.min((innerWidth * ratio) / clientWidth,
                                       (innerHeight * ratio) / (clientHeight + MENU_BAR)));
    scale = Math.max(1, pixels) / ratio;
    root.style.setProperty('--k', scale);
    for (const element of [menubar, board])
      element.style.width = clientWidth * scale + 'px';
    board.style.height = clientHeight * scale + 'px';
    canvas.style.width = clientWidth * scale + 'px';
    canvas.style.height = clientHeight * scale + 'px';
    for (const button of buttons)
      place(button);
    const width = splashPicture.naturalWidth || splashPicture.width;
    const height = splashPicture.naturalHeight || splashPicture.height;
    if (width && height) {
      splashPicture.style.width = width * scale + 'px';
      splashPicture.style.height = height * scale + 'px';
    }
  }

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
    queue.push([kind, a, b, c]);
    wake();
  }

  // Resolves after ms (negative: never) or at the next event queued. Always
  // through a task of its own, so the browser draws and takes input first.
  function rest(ms) {
    return new Promise((resolve) => {
      wake();
      waker = resolve;
      if (queue.length > 0 || ms === 0)
        soon.port2.postMessage(0);
      else if (ms > 0)
        timer = setTimeout(wake, Math.ceil(ms));
    });
  }

  // ------------------------------------------------------------ the board

  function rgbaImage(bytes, width, height) {
    return new ImageData(new Uint8ClampedArray(bytes.buffer, bytes.byteOffset, width * height * 4), width, height);
  }

  function present(bytes, width, height) {
    if (!boardImage || boardImage.width !== width || boardImage.height !== height)
      boardImage = context.createImageData(width, height);
    boardImage.data.set(bytes);
    context.putImageData(boardImage, 0, 0);
  }

  function setClientSize(width, height) {
    clientWidth = width;
    clientHeight = height;
    canvas.width = width;
    canvas.height = height;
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
    element.style.left = button.left * scale + 'px';
    element.style.top = button.top * scale + 'px';
    element.style.width = button.width * scale + 'px';
    element.style.height = button.height * scale + 'px';
    glyph.style.width = glyph.width * scale + 'px';
    glyph.style.height = glyph.height * scale + 'px';
    element.hidden = !button.visible;
    element.disabled = !button.enabled;
  }

  function addButton(left, top, width, height, glyphBytes, glyphWidth, glyphHeight) {
    const index = buttons.length;
    const element = document.createElement('button');
    element.type = 'button';
    element.className = 'picture-button';
    const glyph = document.createElement('canvas');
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
    element.addEventListener('click', (event) => {
      const byKey = event.detail === 0;
      if (enabled && button.visible && button.enabled && (byKey || button.armed))
        post(CLICK, index);
      button.armed = false;
    });
    board.appendChild(element);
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

  // ------------------------------------------------------------- the menu

  const items = [];
  let openTitle = null;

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
        up.element.setAttribute('aria-haspopup', 'menu');
        if (up.parent >= 0)
          up.element.classList.add('submenu');
      }
      element.className = separator ? 'menu-separator' : 'menu-entry';
      up.dropdown.appendChild(element);
    }
    element.setAttribute('role', separator ? 'separator' : 'menuitem');
    if (!separator) {
      const label = document.createElement('span');
      label.textContent = caption;
      element.appendChild(label);
    }
  }

  function setMenuItemEnabled(index, on) {
    const item = items[index];
    item.enabled = on;
    item.element.classList.toggle('disabled', !on);
    item.element.setAttribute('aria-disabled', String(!on));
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

  function closeMenus() {
    for (const element of menubar.querySelectorAll('.open'))
      element.classList.remove('open');
    openTitle = null;
  }

  function openMenu(title) {
    closeMenus();
    title.element.classList.add('open');
    openTitle = title;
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
    for (const sibling of item.element.parentElement.children)
      sibling.classList.remove('open');
    if (item.dropdown && item.enabled)
      item.element.classList.add('open');
  });

  menubar.addEventListener('click', (event) => {
    const item = itemOf(event.target);
    if (!enabled || !item || item.separator || item.dropdown)
      return;
    if (item.parent >= 0 && !chainEnabled(item))
      return;  // a greyed entry does nothing; its drop-down stays open
    closeMenus();
    if (item.enabled)
      post(COMMAND, item.index);
  });

  // A press outside an open drop-down closes it, and goes no further.
  addEventListener('pointerdown', (event) => {
    if (openTitle && !menubar.contains(event.target)) {
      closeMenus();
      event.stopPropagation();
      event.preventDefault();
    }
  }, true);
  addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && openTitle)
      closeMenus();
  });

  // ------------------------------------------------------------ the splash

  // Resolves once the browser has painted what is on the page.
  function painted() {
    return new Promise((resolve) => {
      requestAnimationFrame(() => setTimeout(resolve, 0));
      setTimeout(resolve, 100);  // a page out of sight paints no frames
    });
  }

  function showSplash(bytes, width, height) {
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

  Module.setStatus = (text) => {
    const counts = /\((\d+)\/(\d+)\)/.exec(text || '');
    progress.classList.toggle('running', counts !== null);
    if (counts)
      progressBar.style.width = (100 * Number(counts[1])) / Math.max(1, Number(counts[2])) + '%';
  };

  // ---------------------------------------------------------- the error box

  let errorShown = false;
  errorBox.addEventListener('close', () => {
    errorShown = false;
    post(ERROR_CLOSED);
  });

  function openError(caption, text) {
    closeMenus();
    errorCaption.textContent = caption;
    errorText.textContent = text;
    errorShown = true;
    errorBox.showModal();
  }

  // ------------------------------------------------------------- the sound

  // How far ahead of what is heard the program mixes: 60 ms.
  const AHEAD = 0.06;

  let audio = null;
  let output = null;    // the AudioWorkletNode, once its module has loaded
  let allowed = false;  // the player has pressed or typed: the output may run
  let quiet = 0;        // frames of silence in a row
  let resting = false;  // suspended for the silence, until the next sound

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
  // them here, and they go over as one batch.
  function startOutput(context) {
    const node = new AudioWorkletNode(context, 'picotam-output', {
      numberOfInputs: 0,
      outputChannelCount: [1],
      processorOptions: { ahead: Math.ceil(AHEAD * context.sampleRate / 128) * 128 },
    });
    node.port.onmessage = ({ data: frames }) => {
      const batch = new Float32Array(frames);
      const at = Module.calledRun ? Module._picotam_fill_audio(frames) : 0;
      if (at)
        batch.set(Module.HEAPF32.subarray(at >> 2, (at >> 2) + frames));
      node.port.postMessage(batch, [batch.buffer]);
      restIfQuiet(context, frames);
    };
    node.connect(context.destination);
    output = node;
  }

  // A context made before the player's first press is suspended by the
  // browser; the first press or key lets it run. The output's module loads
  // meanwhile. A browser without AudioWorklet (or a page not served from a
  // secure origin, where it is missing) stays silent.
  function openAudio() {
    try {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context)
        return 0;
      const context = new Context();
      if (!context.audioWorklet) {
        context.close().catch(() => {});
        console.warn('ピコタム: no sound: the browser has no AudioWorklet here');
        return 0;
      }
      audio = context;
      context.audioWorklet.addModule('sound-output.js').then(() => {
        if (context === audio)
          startOutput(context);
      }).catch((error) => {
        console.warn('ピコタム: no sound:', error);
        if (context === audio)
          closeAudio(0);
      });
      return Math.round(context.sampleRate);
    } catch (error) {
      console.warn('ピコタム: no sound:', error);
      audio = null;
      return 0;
    }
  }

  function resumeAudio() {
    allowed = true;
    if (audio && audio.state === 'suspended' && !resting)
      audio.resume().catch(() => {});
  }
  addEventListener('pointerdown', resumeAudio, true);
  addEventListener('keydown', resumeAudio, true);

  // A sound starts. A rest asked for and not yet done is undone too: the
  // context takes suspend and resume in the order they come.
  function wakeAudio() {
    quiet = 0;
    resting = false;
    if (audio && allowed && audio.state !== 'closed')
      audio.resume().catch(() => {});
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

  // --------------------------------------------------------------- the end

  function ended() {
    closeMenus();
    windowBox.classList.remove('shown');
    windowBox.hidden = true;
    splash.classList.add('gone');
    endedNote.hidden = false;
  }

  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.error(text);
  Module.onAbort = () => ended();

  addEventListener('resize', fit);
  // A new ratio of screen pixels (a zoom, another screen) fits afresh.
  (function watchRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`)
      .addEventListener('change', () => { fit(); watchRatio(); }, { once: true });
  })();
  fit();

  return {
    setCaption: (caption) => { document.title = caption; },
    setIcon(bytes, width, height) {
      const icon = document.createElement('canvas');
      icon.width = width;
      icon.height = height;
      icon.getContext('2d').putImageData(rgbaImage(bytes, width, height), 0, 0);
      let link = document.querySelector('link[rel="icon"]');
      if (!link) {
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
      }
      link.href = icon.toDataURL('image/png');
    },
    setClientSize,
    setEnabled: (on) => { enabled = on; },
    setHandCursor: () => board.classList.add('hand'),
    present,
    showWindow() {
      windowBox.classList.add('shown');
      // The first frame with the board on the screen, once the browser has
      // drawn it: a mark on the page's timeline (scripts/bench reads it).
      if (performance.getEntriesByName('picotam-board').length === 0)
        requestAnimationFrame(() => setTimeout(() => performance.mark('picotam-board'), 0));
    },
    hideWindow: () => windowBox.classList.remove('shown'),
    addButton,
    setButton,
    addMenuItem,
    setMenuItemEnabled,
    showSplash,
    releaseSplash: () => splash.classList.add('gone'),
    openError,
    errorOpen: () => errorShown,
    ended,
    takeEvent: () => queue.shift() || null,
    eventsPending: () => queue.length > 0,
    rest,
    openAudio,
    wakeAudio,
    closeAudio,
    // What the page shows, for tests and the curious.
    get scale() { return scale; },
    get enabled() { return enabled; },
    get audioState() { return audio ? audio.state : 'none'; },
  };
})();
