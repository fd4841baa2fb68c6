#include "assetgen/check.h"

#include "assetgen/bmp_io.h"
#include "assetgen/catalog.h"
#include "assetgen/wav_io.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRect>

#include <cstdio>
#include <cstdlib>

namespace assetgen {

namespace {

constexpr QRgb kWhite = 0xffffffffu;

class Checker {
 public:
  explicit Checker(const QString& dir) : dir_(dir) {}

  void fail(const QString& what) {
    std::fprintf(stderr, "%s\n", what.toUtf8().constData());
    ++problems_;
  }
  int problems() const { return problems_; }

  void pictures() {
    for (const PictureEntry& e : pictureCatalog()) {
      QString why;
      const QImage img = readBmp24(dir_.filePath(e.file), &why);
      if (img.isNull()) {
        fail(QString("%1: %2").arg(e.file, why));
        continue;
      }
      if (img.width() != e.width || img.height() != e.height) {
        fail(QString("%1: %2x%3, expected %4x%5")
                 .arg(e.file)
                 .arg(img.width())
                 .arg(img.height())
                 .arg(e.width)
                 .arg(e.height));
        continue;
      }
      images_[e.file] = img;
    }
  }

  // Region a of image x equals region b of image y (same size).
  bool same(const QString& x, const QRect& a, const QString& y, QPoint b) {
    if (!images_.contains(x) || !images_.contains(y)) return false;
    const QImage& p = images_[x];
    const QImage& q = images_[y];
    for (int dy = 0; dy < a.height(); ++dy)
      for (int dx = 0; dx < a.width(); ++dx)
        if (p.pixel(a.left() + dx, a.top() + dy) != q.pixel(b.x() + dx, b.y() + dy)) return false;
    return true;
  }
  void expectSame(const QString& x, const QRect& a, const QString& y, QPoint b, const QString& why) {
    if (images_.contains(x) && images_.contains(y) && !same(x, a, y, b)) fail(why);
  }
  QRgb px(const QString& f, int x, int y) { return images_.contains(f) ? images_[f].pixel(x, y) : 0; }

  void pictureInvariants() {
    // The button glyphs' see-through colour is their bottom-left pixel.
    for (const char* g : {"embedded/glyph_start.bmp", "embedded/glyph_hit.bmp"})
      if (images_.contains(g) && px(g, 0, 30) != qRgb(204, 204, 204))
        fail(QString("%1: bottom-left is not 204,204,204").arg(g));

    // The puck column of the board is the background patch repeated: every row
    // the puck can cover (tops 45..294) erases cleanly.
    for (int y = 45; y < 334; ++y)
      expectSame("borg0.bmp", QRect(193, y, 40, 1), "borg00.bmp", QPoint(240, 0),
                 QString("borg0.bmp: puck column row %1 differs from the background patch").arg(y));
    for (int y = 1; y < 40; ++y)
      expectSame("borg00.bmp", QRect(240, y, 40, 1), "borg00.bmp", QPoint(240, 0),
                 QString("borg00.bmp: background patch row %1 differs from row 0").arg(y));

    // The score window looks the same on the board and on every stage.
    const QRect score(113, 5, 94, 33);
    const struct {
      const char* file;
      int dx;
    } stages[] = {{"borg1.bmp", 0}, {"borg1.bmp", 320}, {"borg2.bmp", 0},
                  {"borg3.bmp", 0}, {"borg4.bmp", 0},   {"borg5.bmp", 0}};
    for (const auto& s : stages)
      expectSame("borg0.bmp", score, s.file, QPoint(score.left() + s.dx, score.top()),
                 QString("%1: score window at +%2 differs from the board's").arg(s.file).arg(s.dx));
    // The gaps between digit places show the same dark as the digit sheet.
    const QRgb segBack = px("seg.bmp", 0, 0);
    for (int x : {131, 132, 145, 146, 159, 160, 173, 174, 187, 188, 281, 282})
      for (int y : {11, 20, 30})
        if (px("borg0.bmp", x, x > 250 ? y + 50 : y) != segBack)
          fail(QString("borg0.bmp: digit gap at x %1 is not the digit sheet's background").arg(x));

    // The plain tile is what the ring and the track look like field by field.
    for (int p = 0; p < 18; ++p) {
      const QPoint f = p <= 6    ? QPoint(20 + 40 * p, 41)
                       : p <= 9  ? QPoint(260, 41 + 40 * (p - 6))
                       : p <= 15 ? QPoint(260 - 40 * (p - 9), 161)
                                 : QPoint(20, 161 - 40 * (p - 15));
      expectSame("borg1.bmp", QRect(40, 360, 40, 40), "borg1.bmp", f,
                 QString("borg1.bmp: ring field %1 differs from the plain tile").arg(p));
    }
    for (int n = 1; n <= 11; ++n) {
      const QPoint f = n <= 3   ? QPoint(260, 81 + 40 * (n - 1))
                       : n <= 9 ? QPoint(260 - 40 * (n - 3), 161)
                                : QPoint(20, 161 - 40 * (n - 9));
      expectSame("borg1.bmp", QRect(40, 360, 40, 40), "borg1.bmp", f + QPoint(320, 0),
                 QString("borg1.bmp: track field %1 differs from the plain tile").arg(n));
    }
    // The die on the dice track stage is the die picture of value 0.
    expectSame("borg3.bmp", QRect(0, 360, 40, 40), "borg1.bmp", QPoint(460, 100),
               "borg1.bmp: the die on the track stage differs from die picture 0");

    // Plane tiles: the cover tile is the stage's launch pad, opaque; the
    // plane frames and result pictures stand on see-through white.
    for (int k = 0; k < 7; ++k)
      expectSame("borg4.bmp", QRect(240, 360, 40, 40), "borg4.bmp", QPoint(20 + 40 * k, 304),
                 QString("borg4.bmp: launch place %1 differs from tile 78").arg(k));
    if (images_.contains("borg4.bmp")) {
      const QImage& b = images_["borg4.bmp"];
      for (int y = 360; y < 400; ++y)
        for (int x = 240; x < 280; ++x)
          if (b.pixel(x, y) == kWhite) {
            fail("borg4.bmp: tile 78 has see-through pixels");
            y = 400;
            break;
          }
      const int tiles[] = {72, 73, 80, 81, 82, 83, 84};
      for (int t : tiles) {
        const int x0 = 40 * (t % 8), y0 = 40 * (t / 8);
        int opaque = 0;
        for (int y = y0; y < y0 + 40; ++y)
          for (int x = x0; x < x0 + 40; ++x) opaque += b.pixel(x, y) != kWhite;
        if (b.pixel(x0, y0) != kWhite || opaque < 200)
          fail(QString("borg4.bmp: tile %1 does not stand on see-through white").arg(t));
      }
    }
  }

  void sounds() {
    for (const SoundEntry& e : soundCatalog()) {
      WavInfo w;
      QString why;
      if (!readWav(dir_.filePath(e.file), &w, &why)) {
        fail(QString("%1: %2").arg(e.file, why));
        continue;
      }
      if (w.fileSize > e.cap)
        fail(QString("%1: %2 bytes, more than the %3 kept").arg(e.file).arg(w.fileSize).arg(e.cap));
      if (w.channels != 1 || (w.bits != 8 && w.bits != 16) || (w.rate != 11025 && w.rate != 22050))
        fail(QString("%1: %2 channels, %3 bits, %4 Hz").arg(e.file).arg(w.channels).arg(w.bits).arg(w.rate));
      if (w.data.size() < 400) fail(QString("%1: only %2 bytes of sound").arg(e.file).arg(w.data.size()));
      if (e.loops && w.bits == 8 && !w.data.empty()) {
        // A loop must wrap from its last sample to its first without a jump.
        const int first = w.data.front(), last = w.data.back();
        if (std::abs(first - 128) > 3 || std::abs(last - 128) > 3 || std::abs(first - last) > 3)
          fail(QString("%1: loop seam jumps (%2 -> %3)").arg(e.file).arg(last).arg(first));
      }
    }
  }

 private:
  QDir dir_;
  QMap<QString, QImage> images_;
  int problems_ = 0;
};

}  // namespace

int checkAssets(const QString& dir) {
  Checker c(dir);
  c.pictures();
  c.pictureInvariants();
  c.sounds();
  return c.problems();
}

}  // namespace assetgen
