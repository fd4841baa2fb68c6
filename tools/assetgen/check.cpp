#include "assetgen/check.h"

#include "assetgen/bmp_io.h"
#include "assetgen/catalog.h"
#include "assetgen/motifs.h"
#include "assetgen/pictures.h"
#include "assetgen/wav_io.h"
#include "platform/wave_convert.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QMap>
#include <QRect>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>

namespace assetgen {

namespace {

constexpr QRgb kWhite = 0xffffffffu;

// The balance of the sounds.
const char* const kStrike = "ton.wav";
constexpr double kLoudnessSpread = 3;       // dB between the loudest sound and the quietest
constexpr double kStrikeBelowQuietest = 1;  // dB the strike may lie under every other sound
// Laptop speakers play little below a few hundred hertz: every sound keeps
// this much of its energy above 500 Hz, so that none is left thin there.
constexpr double kShareAbove500 = 0.3;
// dB every sound's true peak stays under full scale, so that no device rate
// clips it and a fading sound under the next has room.
constexpr double kTruePeakHeadroom = 1;

class Checker {
public:
    explicit Checker(const QString& dir) : dir_(dir) { }

    void fail(const QString& what)
    {
        std::fprintf(stderr, "%s\n", what.toUtf8().constData());
        ++problems_;
    }
    int problems() const { return problems_; }

    void pictures()
    {
        for (const PictureEntry& e : pictureCatalog()) {
            QString why;
            int bits = 0;
            const QImage img = readBmp(dir_.filePath(e.file), &why, &bits);
            if (img.isNull()) {
                fail(QString("%1: %2").arg(e.file, why));
                continue;
            }
            if (bits != e.bits)
                fail(QString("%1: %2 bits a pixel, must be %3").arg(e.file).arg(bits).arg(e.bits));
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
    bool same(const QString& x, const QRect& a, const QString& y, QPoint b)
    {
        if (!images_.contains(x) || !images_.contains(y))
            return false;
        const QImage& p = images_[x];
        const QImage& q = images_[y];
        for (int dy = 0; dy < a.height(); ++dy)
            for (int dx = 0; dx < a.width(); ++dx)
                if (p.pixel(a.left() + dx, a.top() + dy) != q.pixel(b.x() + dx, b.y() + dy))
                    return false;
        return true;
    }
    void expectSame(const QString& x, const QRect& a, const QString& y, QPoint b, const QString& why)
    {
        if (images_.contains(x) && images_.contains(y) && !same(x, a, y, b))
            fail(why);
    }
    QRgb px(const QString& f, int x, int y) { return images_.contains(f) ? images_[f].pixel(x, y) : 0; }

    void pictureInvariants()
    {
        // The button glyphs' see-through colour is their bottom-left pixel.
        for (const char* g : {"embedded/glyph_start.bmp", "embedded/glyph_hit.bmp"})
            if (images_.contains(g) && px(g, 0, 30) != qRgb(204, 204, 204))
                fail(QString("%1: bottom-left is not 204,204,204").arg(g));
        startGlyph();
        litMiss();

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

        // The line telling a newcomer what to do lies on the board clear of every
        // place the game draws into or reads from, and is really drawn there,
        // with the start button's colours to show which button it means.
        const struct {
            QRect r;
            const char* what;
        } places[] = {
            {QRect(27, 54, 160, 240), "the slots"}, {QRect(193, 45, 40, 289), "the puck column"},
            {QRect(260, 237, 40, 40), "the meter"}, {art::kScoreDigits, "the score digits"},
            {art::kHitDigits, "the hit count"},     {QRect(252, 296, 56, 41), "the start and hit button"},
        };
        if (!QRect(0, 0, 320, 360).contains(kBoardInstructions))
            fail("borg0.bmp: the instructions reach off the board");
        for (const auto& p : places)
            if (kBoardInstructions.intersects(p.r))
                fail(QString("borg0.bmp: the instructions overlap %1").arg(p.what));
        if (images_.contains("borg0.bmp")) {
            // White letters on the dark band: count the white in the rows that show the band.
            const QImage& b = images_["borg0.bmp"];
            const QRgb band = 0xff000000u | art::pal::header, letter = 0xff000000u | art::pal::white;
            int letters = 0;
            for (int y = kBoardInstructions.top(); y <= kBoardInstructions.bottom(); ++y) {
                int here = 0;
                bool onBand = false;
                for (int x = kBoardInstructions.left(); x <= kBoardInstructions.right(); ++x) {
                    here += b.pixel(x, y) == letter;
                    onBand = onBand || b.pixel(x, y) == band;
                }
                if (onBand)
                    letters += here;
            }
            if (letters < 200)
                fail("borg0.bmp: no instructions drawn along the foot of the board");
            for (const QRgb c : {art::kCascadePink, art::kCascadeTeal}) {
                int found = 0;
                for (int y = kBoardInstructions.top(); y <= kBoardInstructions.bottom(); ++y)
                    for (int x = kBoardInstructions.left(); x <= kBoardInstructions.right(); ++x)
                        found += b.pixel(x, y) == (0xff000000u | c);
                if (found < 20)
                    fail(QString("borg0.bmp: the instructions do not show the start button's %1,%2,%3")
                             .arg(qRed(c))
                             .arg(qGreen(c))
                             .arg(qBlue(c)));
            }
        }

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
                    for (int x = x0; x < x0 + 40; ++x)
                        opaque += b.pixel(x, y) != kWhite;
                if (b.pixel(x0, y0) != kWhite || opaque < 200)
                    fail(QString("borg4.bmp: tile %1 does not stand on see-through white").arg(t));
            }
        }
    }

    // The start button's glyph: five flat rectangles outlined in black, in a
    // diagonal cascade, the middle one pink and the others pale blue-green,
    // on the see-through grey. Told by its colours, all four and no other;
    // by the pink one in the middle; and by blue-green above and left of
    // it and below and right of it.
    void startGlyph()
    {
        const char* const g = "embedded/glyph_start.bmp";
        if (!images_.contains(g))
            return;
        const QImage& img = images_[g];
        const QSet<QRgb> allowed = {qRgb(204, 204, 204), 0xff000000u | art::kCascadeInk,
                                    0xff000000u | art::kCascadePink, 0xff000000u | art::kCascadeTeal};
        QRect pink;
        double sx = 0, sy = 0;
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QRgb c = img.pixel(x, y);
                if (!allowed.contains(c)) {
                    fail(QString("%1: colour %2,%3,%4 at (%5, %6) is none of the cascade's")
                             .arg(g)
                             .arg(qRed(c))
                             .arg(qGreen(c))
                             .arg(qBlue(c))
                             .arg(x)
                             .arg(y));
                    return;
                }
                if (c == (0xff000000u | art::kCascadePink)) {
                    pink |= QRect(x, y, 1, 1);
                    sx += x;
                    sy += y;
                    ++n;
                }
            }
        if (n < 40 || std::abs(sx / n - img.width() / 2.0) > 5 || std::abs(sy / n - img.height() / 2.0) > 5) {
            fail(QString("%1: no pink rectangle in the middle").arg(g));
            return;
        }
        bool before = false, after = false;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == (0xff000000u | art::kCascadeTeal)) {
                    before = before || (x < pink.left() && y < pink.top());
                    after = after || (x > pink.right() && y > pink.bottom());
                }
        if (!before || !after)
            fail(QString("%1: the blue-green rectangles do not step down across the pink one").arg(g));
    }

    // A lit slot reads as lit, the miss too: by the mean brightness of a
    // tile (Rec. 601 luma), the lit miss gains at least half what the
    // prize that gains least does, and it is not lit in the prizes'
    // festive yellow (its blue stays above its red and green's mean).
    void litMiss()
    {
        const char* const parts = "borg00.bmp";
        if (!images_.contains(parts))
            return;
        const QImage& img = images_[parts];
        auto mean = [&](int x0, int y0, auto value) {
            double sum = 0;
            for (int y = y0; y < y0 + 40; ++y)
                for (int x = x0; x < x0 + 160; ++x)
                    sum += value(img.pixel(x, y));
            return sum / (160 * 40);
        };
        auto luma = [](QRgb c) { return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c); };
        double least = 1e9, miss = 0;
        QString table;
        for (int f = 0; f < 7; ++f) {
            const double gain = mean(160, 40 * f + 40, luma) - mean(0, 40 * f + 40, luma);
            table += QString(" %1").arg(gain, 0, 'f', 1);
            if (f == 0)
                miss = gain;
            else
                least = std::min(least, gain);
        }
        if (miss < least / 2)
            fail(QString("%1: the lit miss gains %2 in brightness, less than half the least prize's %3 (gains:%4)")
                     .arg(parts)
                     .arg(miss, 0, 'f', 1)
                     .arg(least, 0, 'f', 1)
                     .arg(table));
        const double yellow = mean(160, 40, [](QRgb c) { return (qRed(c) + qGreen(c)) / 2.0 - qBlue(c); });
        if (yellow > 0)
            fail(QString("%1: the lit miss is lit in yellow (red and green above blue by %2)")
                     .arg(parts)
                     .arg(yellow, 0, 'f', 1));
    }

    // Every icon is a PNG of its size in the small icon's colours, all of
    // them and no other: the whole picture is there, and drawn sharp (scaling
    // that blends pixels makes colours of its own). The 32-pixel one is the
    // program's own icon. A maskable icon has nothing but its background
    // outside the middle circle, 0.4 x size in radius, and its picture fills
    // that circle.
    void icons()
    {
        const char* const own = "embedded/icon.bmp";
        if (!images_.contains(own))
            return;  // reported already
        const QImage& small = images_[own];
        QSet<QRgb> palette;
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                palette.insert(small.pixel(x, y) | 0xff000000u);
        for (const IconEntry& e : iconCatalog()) {
            QImageReader reader(dir_.filePath(e.file));
            reader.setDecideFormatFromContent(true);
            const QByteArray format = reader.format();  // from the file's first bytes
            const QImage img = reader.read().convertToFormat(QImage::Format_RGB32);
            if (img.isNull()) {
                fail(QString("%1: %2").arg(e.file, reader.errorString()));
                continue;
            }
            if (format != "png")
                fail(QString("%1: %2, not PNG").arg(e.file, QString(format)));
            if (img.width() != e.size || img.height() != e.size) {
                fail(QString("%1: %2x%3, expected %4x%4").arg(e.file).arg(img.width()).arg(img.height()).arg(e.size));
                continue;
            }
            QSet<QRgb> seen;
            QPoint stray(-1, -1);
            for (int y = 0; y < e.size; ++y)
                for (int x = 0; x < e.size; ++x) {
                    const QRgb c = img.pixel(x, y);
                    seen.insert(c);
                    if (!palette.contains(c) && stray.x() < 0)
                        stray = QPoint(x, y);
                }
            if (stray.x() >= 0)
                fail(QString("%1: pixel %2,%3 is not a colour of %4")
                         .arg(e.file)
                         .arg(stray.x())
                         .arg(stray.y())
                         .arg(own));
            if (const int missing = int((palette - seen).size()))
                fail(QString("%1: %2 colour(s) of %3 missing").arg(e.file).arg(missing).arg(own));
            if (e.size == small.width() && img != small)
                fail(QString("%1: differs from %2").arg(e.file, own));
            if (e.maskable)
                maskSafe(e.file, img);
        }
    }

    // Any mask a home screen cuts with keeps the circle in the middle: all
    // outside it is the background (the corner's colour), and the picture
    // inside reaches out to within a tenth of the circle's edge.
    void maskSafe(const char* file, const QImage& img)
    {
        const double middle = img.width() / 2.0, safe = 0.4 * img.width();
        const QRgb background = img.pixel(0, 0);
        double reach = 0;
        QPoint outside(-1, -1);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                if (img.pixel(x, y) == background)
                    continue;
                const double r = std::hypot(x + 0.5 - middle, y + 0.5 - middle);
                reach = std::max(reach, r);
                if (r > safe && outside.x() < 0)
                    outside = QPoint(x, y);
            }
        if (outside.x() >= 0)
            fail(QString("%1: pixel %2,%3 lies outside the middle circle and is not the background")
                     .arg(file)
                     .arg(outside.x())
                     .arg(outside.y()));
        if (reach < 0.9 * safe)
            fail(QString("%1: the picture reaches %2 pixels from the middle, less than %3")
                     .arg(file)
                     .arg(reach, 0, 'f', 0)
                     .arg(0.9 * safe, 0, 'f', 0));
    }

    void sounds()
    {
        QMap<QString, double> loudness;  // dB full scale, loudest 100 ms, A-weighted
        for (const SoundEntry& e : soundCatalog()) {
            WavInfo w;
            QString why;
            if (!readWav(dir_.filePath(e.file), &w, &why)) {
                fail(QString("%1: %2").arg(e.file, why));
                continue;
            }
            std::vector<double> wave;  // -1..1
            if (w.bits == 8)
                for (std::uint8_t b : w.data)
                    wave.push_back((b - 128) / 128.0);
            else if (w.bits == 16)
                for (std::size_t i = 0; i + 1 < w.data.size(); i += 2)
                    wave.push_back(std::int16_t(w.data[i] | w.data[i + 1] << 8) / 32768.0);
            if (!wave.empty() && w.rate > 0) {
                // Every sound starts and ends on silence: a sound that plays out
                // in full never pops.
                if (std::abs(wave.front()) > 3 / 128.0 || std::abs(wave.back()) > 3 / 128.0)
                    fail(QString("%1: starts or ends away from silence (%2, %3 of full scale)")
                             .arg(e.file)
                             .arg(wave.front(), 0, 'f', 3)
                             .arg(wave.back(), 0, 'f', 3));
                loudness[e.file] = shortTermLoudness(wave, w.rate, e.loops);
                const double peak = truePeak(wave, w.rate);
                if (peak > -kTruePeakHeadroom)
                    fail(QString("%1: true peak %2 dB full scale, less than %3 dB under it")
                             .arg(e.file)
                             .arg(peak, 0, 'f', 2)
                             .arg(kTruePeakHeadroom, 0, 'f', 0));
                const double share = energyShareAbove(wave, w.rate, 500);
                if (share < kShareAbove500)
                    fail(QString("%1: %2 % of its energy above 500 Hz, less than %3 %")
                             .arg(e.file)
                             .arg(100 * share, 0, 'f', 1)
                             .arg(100 * kShareAbove500, 0, 'f', 0));
            }
            if (w.fileSize > e.cap)
                fail(QString("%1: %2 bytes, more than the %3 kept").arg(e.file).arg(w.fileSize).arg(e.cap));
            if (w.channels != 1 || (w.bits != 8 && w.bits != 16) || (w.rate != 11025 && w.rate != 22050))
                fail(QString("%1: %2 channels, %3 bits, %4 Hz").arg(e.file).arg(w.channels).arg(w.bits).arg(w.rate));
            if (w.data.size() < 400)
                fail(QString("%1: only %2 bytes of sound").arg(e.file).arg(w.data.size()));
            if (e.loops && w.bits == 8 && !w.data.empty()) {
                // A loop must wrap from its last sample to its first without a jump.
                const int first = w.data.front(), last = w.data.back();
                if (std::abs(first - 128) > 3 || std::abs(last - 128) > 3 || std::abs(first - last) > 3)
                    fail(QString("%1: loop seam jumps (%2 -> %3)").arg(e.file).arg(last).arg(first));
            }
        }
        balance(loudness);
    }

    // No sound strays from the others in loudness, and the strike, which the
    // game is built around, is not the one left behind.
    void balance(const QMap<QString, double>& loudness)
    {
        if (loudness.size() != int(soundCatalog().size()))
            return;  // a file is missing: reported already
        QString table;
        for (auto it = loudness.begin(); it != loudness.end(); ++it)
            table += QString(" %1 %2").arg(it.key()).arg(it.value(), 0, 'f', 1);
        const auto [quietest, loudest] = std::minmax_element(loudness.begin(), loudness.end());
        if (*loudest - *quietest > kLoudnessSpread)
            fail(QString("sounds: %1 is %2 dB louder than %3, more than %4 dB (dB FS, loudest 100 ms, A-weighted:%5)")
                     .arg(loudest.key())
                     .arg(*loudest - *quietest, 0, 'f', 1)
                     .arg(quietest.key())
                     .arg(kLoudnessSpread, 0, 'f', 0)
                     .arg(table));
        double others = 1e9;
        for (auto it = loudness.begin(); it != loudness.end(); ++it)
            if (it.key() != kStrike)
                others = std::min(others, it.value());
        if (loudness[kStrike] < others - kStrikeBelowQuietest)
            fail(QString("%1: %2 dB below the quietest other sound, more than %3 dB (%4)")
                     .arg(kStrike)
                     .arg(others - loudness[kStrike], 0, 'f', 1)
                     .arg(kStrikeBelowQuietest, 0, 'f', 0)
                     .arg(table));
    }

private:
    QDir dir_;
    QMap<QString, QImage> images_;
    int problems_ = 0;
};

}  // namespace

namespace {

using Spectrum = std::vector<std::complex<double>>;

// The discrete Fourier transform in place (unscaled both ways); the size is
// a power of two.
void fft(Spectrum& x, bool inverse)
{
    const std::size_t n = x.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double a = (inverse ? 2 : -2) * M_PI / double(len);
        for (std::size_t i = 0; i < n; i += len)
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> w = std::polar(1.0, a * double(k));
                const std::complex<double> u = x[i + k], v = x[i + k + len / 2] * w;
                x[i + k] = u + v;
                x[i + k + len / 2] = u - v;
            }
    }
}

// The spectrum of samples followed by silence, at least `length` points.
Spectrum spectrum(const std::vector<double>& samples, std::size_t length)
{
    std::size_t n = 1;
    while (n < std::max(length, samples.size()))
        n <<= 1;
    Spectrum x(n);
    std::copy(samples.begin(), samples.end(), x.begin());
    fft(x, false);
    return x;
}

// The frequency of bin k of an n-point spectrum, folded at half the rate.
double binHz(std::size_t k, std::size_t n, int rate) { return double(std::min(k, n - k)) * rate / double(n); }

// The A-weighting curve (IEC 61672) as a gain, 1 at 1 kHz: a double pole at
// 20.6 Hz, poles at 107.7 Hz and 737.9 Hz, a double pole at 12194 Hz, four
// zeros at 0 Hz, and +2.00 dB to bring 1 kHz to unity.
double aWeighting(double f)
{
    const double f2 = f * f;
    const double p1 = 20.6 * 20.6, p2 = 107.7 * 107.7, p3 = 737.9 * 737.9, p4 = 12194.0 * 12194.0;
    const double ra = p4 * f2 * f2 / ((f2 + p1) * std::sqrt((f2 + p2) * (f2 + p3)) * (f2 + p4));
    return ra * std::pow(10.0, 2.0 / 20);
}

}  // namespace

double shortTermLoudness(const std::vector<double>& samples, int rate, bool loops)
{
    const std::size_t n = samples.size(), window = std::size_t(rate / 10);
    if (n == 0 || window == 0)
        return -200;
    // A loop is laid out over and over and its windows start within one turn
    // well inside; a sound played once has a window of silence either side.
    std::vector<double> x;
    std::size_t first = 0, last = 0;  // window starts
    if (loops) {
        const std::size_t turns = 4 + window / n;
        for (std::size_t t = 0; t < turns; ++t)
            x.insert(x.end(), samples.begin(), samples.end());
        first = n;
        last = 2 * n - 1;
    } else {
        x.assign(window, 0.0);
        x.insert(x.end(), samples.begin(), samples.end());
        x.resize(x.size() + window, 0.0);
        last = n + window;
    }
    // Weighted in the frequency domain, with silence enough after x that
    // nothing wraps around.
    Spectrum s = spectrum(x, 2 * x.size());
    for (std::size_t k = 0; k < s.size(); ++k)
        s[k] *= aWeighting(binHz(k, s.size(), rate));
    fft(s, true);
    std::vector<double> energy(x.size() + 1, 0.0);  // running sum of squares
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double y = s[i].real() / double(s.size());
        energy[i + 1] = energy[i] + y * y;
    }
    double loudest = 0;
    for (std::size_t at = first; at <= last && at + window <= x.size(); ++at)
        loudest = std::max(loudest, (energy[at + window] - energy[at]) / double(window));
    return 10 * std::log10(std::max(loudest, 1e-20));
}

double energyShareAbove(const std::vector<double>& samples, int rate, double hz)
{
    const Spectrum s = spectrum(samples, samples.size());
    double above = 0, all = 0;
    for (std::size_t k = 1; k < s.size(); ++k) {
        const double e = std::norm(s[k]);
        all += e;
        if (binHz(k, s.size(), rate) > hz)
            above += e;
    }
    return all > 0 ? above / all : 0;
}

double truePeak(const std::vector<double>& samples, int rate)
{
    const std::vector<float> in(samples.begin(), samples.end());
    double peak = 1e-10;
    for (int deviceRate : {44100, 48000}) {
        const std::vector<float> out =
            platform::wave::resample(in, 1, rate, deviceRate, platform::wave::kMaxConvertedBytes / sizeof(float));
        for (float v : out)
            peak = std::max(peak, double(std::abs(v)));
    }
    return 20 * std::log10(peak);
}

int checkAssets(const QString& dir)
{
    Checker c(dir);
    c.pictures();
    c.pictureInvariants();
    c.icons();
    c.sounds();
    return c.problems();
}

}  // namespace assetgen
