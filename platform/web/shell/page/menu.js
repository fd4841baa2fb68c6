// The menu bar: its titles and drop-downs as the program builds them, by the
// pointer and, as on the desktop, by the keyboard.
//
// Each title or entry with a caption is a box (element: the class, the
// drop-down's place) that holds its menu item (label: the caption, the role,
// the focus) and, beside it, its drop-down: the item is named by its caption
// alone, as it reads on the screen, whether its drop-down is open or not.
import { post, state, COMMAND } from './core.js';
import { takes } from './keytable.js';
import { closeHelp } from './dialogs.js';
import { inGame, focusGame } from './board.js';

const menubar = document.getElementById('menubar');

const items = [];
let openTitle = null;
// What had the focus before the keyboard went into the menu bar: it gets
// the focus back when the menu is left.
let focusBeforeMenu = null;

export function addMenuItem(parent, caption) {
  const index = items.length;
  const separator = caption === '-';
  const element = document.createElement('div');
  const item = { index, parent, caption, separator, enabled: true, element, label: null, dropdown: null };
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
      if (up.label) {
        up.label.setAttribute('aria-haspopup', 'menu');
        up.label.setAttribute('aria-expanded', 'false');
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
    // The box is nothing to a screen reader, its menu item is. Out of the
    // Tab order: F10 goes into the menu bar, the arrows through it
    // (menuKey), and Tab goes to the game first.
    element.setAttribute('role', 'none');
    const label = document.createElement('span');
    label.setAttribute('role', 'menuitem');
    label.tabIndex = -1;
    label.textContent = caption;
    element.appendChild(label);
    item.label = label;
  }
}

export function setMenuItemEnabled(index, on) {
  const item = items[index];
  item.enabled = on;
  item.element.classList.toggle('disabled', !on);
  (item.label || item.element).setAttribute('aria-disabled', String(!on));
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

function setOpen(item, on) {
  item.element.classList.toggle('open', on);
  if (item.label && item.label.hasAttribute('aria-expanded'))
    item.label.setAttribute('aria-expanded', String(on));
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
// menu bar, goes back to where it was before if that still takes keys, or
// else to the game (the picture button in view, or the board), so that the
// next key is the game's.
export function closeMenus() {
  const back = focusBeforeMenu;
  focusBeforeMenu = null;
  closeDropdowns();
  if (!menubar.contains(document.activeElement))
    return;
  if (back && back.isConnected && (inGame(back) || !back.closest('#board')))
    back.focus();
  if (menubar.contains(document.activeElement) || document.activeElement === document.body)
    focusGame();
}

function openMenu(title) {
  closeDropdowns();
  setOpen(title, true);
  openTitle = title;
}

// Whether the menu has the player: a drop-down is open, or the focus is
// in the menu bar.
export function menuBusy() {
  return openTitle !== null || menubar.contains(document.activeElement);
}

menubar.addEventListener('pointerdown', (event) => {
  event.preventDefault();
  const item = itemOf(event.target);
  if (!state.enabled || !item || item.parent >= 0 || item.separator)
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
  if (!state.enabled || !item || !openTitle || item.separator)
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
  if (!state.enabled || item.separator || item.dropdown)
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
  (entries.length > 0 ? entries[last ? entries.length - 1 : 0] : item).label.focus();
}

// The menu by the keyboard, as on the desktop: F10 goes into the menu bar
// (and out again), Left and Right go from title to title, Down, Enter or
// Space open a title's drop-down, Up and Down go through it, Enter
// chooses, Escape leaves. Whether the key was the menu's.
export function menuKey(event) {
  const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
  if (event.key === 'F10' && takes(event, 'F10')) {
    event.preventDefault();
    if (menuBusy()) {
      closeMenus();
    } else if (state.enabled && titles().length > 0) {
      closeHelp();
      const from = document.activeElement;
      titles()[0].label.focus();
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
      up.label.focus();
      break;
    }
    const next = step(titles(), titleOf(current));
    if (!next)
      break;
    if (openTitle && next.dropdown) {
      openByKey(next, false);
    } else {
      closeDropdowns();
      next.label.focus();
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
        next.label.focus();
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
