// Every picture the game reads, each drawn by one function.
#pragma once

#include <QImage>
#include <QRect>

namespace assetgen {

// Hammer board and its parts.
QImage drawDigitSheet();  // seg.bmp
QImage drawBoard();       // borg0.bmp
QImage drawBoardParts();  // borg00.bmp
// Mini-game stages.
QImage drawRingAndTrack();  // borg1.bmp: ring roulette and dice track
QImage drawJanken();        // borg2.bmp
QImage drawReelStage();     // borg3.bmp
QImage drawReelPictures();  // borg33.bmp
QImage drawPlaneStage();    // borg4.bmp
QImage drawWork();          // wk.bmp
QImage drawHighLow();       // borg5.bmp
// Stored in the program.
QImage drawSplash();
QImage drawStartGlyph();
QImage drawHitGlyph();
QImage drawIcon();
// The icon at size x size (a multiple of 32), for the desktop's menus and
// the browser.
QImage drawLargeIcon(int size);
// The icon at size x size for masks of any shape: the picture within the
// middle circle, 0.4 x size in radius, on the icon's sky out to the edges.
QImage drawMaskableIcon(int size);

// Where the board tells a newcomer what to do: along its foot, clear of
// every place the game draws into or reads from.
inline const QRect kBoardInstructions(10, 334, 238, 25);

// The puck column's colour at x (0..39): every row of the column is the same,
// so the background patch erases the puck wherever it stands.
QRgb railColour(int x);
// Face f (0..6), plain or lit, drawn 160x40 at (x, y).
void drawFace(QImage& img, int x, int y, int f, bool lit);
// Meter frame k (0 = empty, 1..6) drawn 40x40 at (x, y).
void drawMeterFrame(QImage& img, int x, int y, int k);

}  // namespace assetgen
