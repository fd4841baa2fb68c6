/* The least a page built with Emscripten can do: the default shell, a
   program that fills its canvas once with the board's size, and the same
   'picotam-board' mark as the game's page, set once the browser has drawn
   that frame. bench/web_page.py loads it beside the game's site: whatever
   the game takes beyond this is the game's own. */
#include <emscripten.h>

EM_JS(void, fill_board, (int width, int height), {
  const canvas = document.getElementById('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.fillStyle = '#3a6ea5';
  context.fillRect(0, 0, width, height);
  requestAnimationFrame(() => setTimeout(() => performance.mark('picotam-board'), 0));
});

int main(void) {
  fill_board(320, 360);
  return 0;
}
