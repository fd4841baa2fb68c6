// The key table (platform/keys.h) as the page needs it: for each key the
// page answers to, by the name the table gives it, the game's number for it
// (its row; -1 for the page's own keys) and whether Shift may go with it.
// scripts/keydocs writes the rows.
export const KEYS = {
  // keys made by scripts/keydocs from platform/keys.h: edit there
  'Space': [0, false],
  'Enter': [1, false],
  '1': [2, true],
  '2': [3, true],
  '3': [4, true],
  '4': [5, true],
  '5': [6, true],
  '6': [7, true],
  '7': [8, true],
  '8': [9, true],
  '9': [10, true],
  'F10': [-1, false],
  'M': [-1, true],
  '?': [-1, true],
  // end of the keys made by scripts/keydocs
};

// Whether a key event may be the key of the table named name: never with
// Ctrl, Alt or Meta (the browser's and the desktop's), with Shift only
// where the table allows it.
export function takes(event, name) {
  const row = KEYS[name];
  return row !== undefined && !event.ctrlKey && !event.altKey && !event.metaKey && (row[1] || !event.shiftKey);
}
