// The keys: from anywhere on the page, to the menu, the help or the game.
import { post, state, KEY } from './core.js';
import { KEYS, takes } from './keytable.js';
import { menuKey, menuBusy } from './menu.js';
import { helpKey, helpOpen, inHelp, errorOpen } from './dialogs.js';

const windowBox = document.getElementById('window');
const tools = document.getElementById('tools');

// The key the game takes (its number in the key table, keytable.js), -1 for
// any other. A digit counts by what it types or by where it is (with Shift,
// on another layout, on the number pad).
function gameKey(event) {
  if (event.isComposing)
    return -1;
  let name = '';
  if (event.key === ' ' || event.code === 'Space')
    name = 'Space';
  else if (event.key === 'Enter' || event.code === 'Enter' || event.code === 'NumpadEnter')
    name = 'Enter';
  else if (/^[1-9]$/.test(event.key))
    name = event.key;
  else if (/^(Digit|Numpad)[1-9]$/.test(event.code))
    name = event.code.slice(-1);
  return name && takes(event, name) ? KEYS[name][0] : -1;
}

// Whether the page is the game's: the window shows, with no error box over
// it and no message of the end in its place.
function playing() {
  return !state.stopped && !errorOpen() && windowBox.classList.contains('shown');
}

// Keys from anywhere on the page, before anything in it sees them: the
// menu's and the help's first, then the game's. A key the game takes is the
// game's alone (Space does not scroll, nor press the picture button that
// has the focus: one key, one press), and reaches it only while the window
// takes input and neither the menu nor the help has the keyboard. A key held
// down counts once.
addEventListener('keydown', (event) => {
  if (!playing() || menuKey(event) || helpKey(event))
    return;
  const which = gameKey(event);
  if (which < 0)
    return;
  // The page's own buttons (mute, help) keep Space and Enter.
  const own = event.target instanceof Element && (tools.contains(event.target) || inHelp(event.target));
  if (which <= 1 && own)
    return;
  event.preventDefault();
  if (!event.repeat && state.enabled && !menuBusy() && !helpOpen())
    post(KEY, which);
}, true);

// A click on the page's own buttons leaves the focus where it was, so that
// Space and Enter go on to the game, not to the button clicked last.
for (const own of tools.querySelectorAll('button'))
  own.addEventListener('mousedown', (event) => event.preventDefault());
