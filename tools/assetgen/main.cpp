// picotam_assetgen: draws the game's pictures and synthesizes its sounds.
//
//   picotam_assetgen [OUTDIR]      write everything into OUTDIR (default: assets/)
//   picotam_assetgen --check DIR   verify a folder written by this program
#include "assetgen/bmp_io.h"
#include "assetgen/catalog.h"
#include "assetgen/check.h"
#include "assetgen/pictures.h"
#include "assetgen/raster.h"
#include "assetgen/sounds.h"
#include "assetgen/wav_io.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <functional>
#include <map>
#include <string>

using namespace assetgen;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: picotam_assetgen [OUTDIR]\n       picotam_assetgen --check DIR\n");
    return 2;
}

// The icon at size x size: the pixel-art icon itself at 32, redrawn
// with finer detail at multiples of 32, and between them (48, the icon theme's
// smallest required size) the small icon scaled up nearest-neighbour, each of
// its pixels a block of one or two pixels a side, so that it stays crisp.
QImage iconAt(int size)
{
    if (size == 32)
        return drawIcon();
    if (size % 32 == 0)
        return drawLargeIcon(size);
    const QImage small = drawIcon();
    QImage img(size, size, QImage::Format_RGB32);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y, small.pixel(x * 32 / size, y * 32 / size));
    return img;
}

int generate(const QString& outDir)
{
    art::requireFonts();
    QDir dir(outDir);
    if (!dir.mkpath("embedded")) {
        std::fprintf(stderr, "picotam_assetgen: cannot create %s\n", qPrintable(dir.filePath("embedded")));
        return 1;
    }
    const std::map<std::string, std::function<QImage()>> painters = {
        {"seg.bmp", drawDigitSheet},
        {"borg0.bmp", drawBoard},
        {"borg00.bmp", drawBoardParts},
        {"borg1.bmp", drawRingAndTrack},
        {"borg2.bmp", drawJanken},
        {"borg3.bmp", drawReelStage},
        {"borg33.bmp", drawReelPictures},
        {"borg4.bmp", drawPlaneStage},
        {"wk.bmp", drawWork},
        {"borg5.bmp", drawHighLow},
        {"embedded/splash.bmp", drawSplash},
        {"embedded/glyph_start.bmp", drawStartGlyph},
        {"embedded/glyph_hit.bmp", drawHitGlyph},
        {"embedded/icon.bmp", drawIcon},
    };
    for (const PictureEntry& e : pictureCatalog()) {
        const QImage img = painters.at(e.file)();
        if (img.width() != e.width || img.height() != e.height) {
            std::fprintf(stderr, "picotam_assetgen: %s drawn %dx%d, must be %dx%d\n", e.file, img.width(), img.height(),
                         e.width, e.height);
            return 1;
        }
        const QString path = dir.filePath(e.file);
        QString why;
        if (!writeBmp(img, path, e.bits, &why)) {
            std::fprintf(stderr, "picotam_assetgen: %s: %s\n", qPrintable(path), qPrintable(why));
            return 1;
        }
        std::printf("%-26s %3dx%-3d %7lld bytes\n", e.file, e.width, e.height, QFileInfo(path).size());
    }
    // The icon for the desktop's menus, in the sizes of the icon theme, and
    // for the browser's web app manifest.
    if (!dir.mkpath("icons")) {
        std::fprintf(stderr, "picotam_assetgen: cannot create %s\n", qPrintable(dir.filePath("icons")));
        return 1;
    }
    for (const IconEntry& e : iconCatalog()) {
        const QImage img = e.maskable ? drawMaskableIcon(e.size) : iconAt(e.size);
        const QString path = dir.filePath(e.file);
        if (!img.save(path, "PNG")) {
            std::fprintf(stderr, "picotam_assetgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%-26s %3dx%-3d %7lld bytes\n", e.file, e.size, e.size, QFileInfo(path).size());
    }
    const std::map<std::string, std::function<std::vector<double>()>> synths = {
        {"s1.wav", spinLoop},   {"s2.wav", winJingle},    {"s22.wav", loseSound},  {"ton.wav", strike},
        {"bar.wav", meterLoop}, {"hiko.wav", flightLoop}, {"sai.wav", diceRattle}, {"pin.wav", click},
    };
    for (const SoundEntry& e : soundCatalog()) {
        const QString path = dir.filePath(e.file);
        if (!writeWav8(synths.at(e.file)(), path)) {
            std::fprintf(stderr, "picotam_assetgen: cannot write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%-26s %7lld bytes (at most %d)\n", e.file, QFileInfo(path).size(), e.cap);
    }
    const int problems = checkAssets(outDir);
    if (problems)
        std::fprintf(stderr, "picotam_assetgen: the output has %d problem(s)\n", problems);
    return problems ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "--check") {
        const int problems = checkAssets(args[1]);
        if (problems) {
            std::fprintf(stderr, "picotam_assetgen: %s has %d problem(s)\n", qPrintable(args[1]), problems);
            return 1;
        }
        std::printf("picotam_assetgen: %s is complete and consistent\n", qPrintable(args[1]));
        return 0;
    }
    if (args.size() > 1 || (args.size() == 1 && args[0].startsWith("-")))
        return usage();
    return generate(args.isEmpty() ? QString(PICOTAM_DEFAULT_ASSETS) : args[0]);
}
