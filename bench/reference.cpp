// The floor for the game's start-up: a Qt program that does only the work no
// first paint of the game can skip. It shows and paints a splash window,
// decodes the ten pictures with Qt's own reader, reads the eight sound files
// into memory, then builds a main window with a one-entry menu bar and a
// 320 x 360 board, and ends once the board has been painted. Run in the
// game's folder; prints "reference: first paint" on standard error at the
// first paint of the board, with the time of each step, as the game does with
// PICOTAM_REPORT_FIRST_PAINT=1, PICOTAM_EXIT_AFTER_FIRST_PAINT=1.
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/picture_files.h"

namespace {

// Milliseconds since static initialization (and minor page faults) at each step, for the line the
// first paint writes (the game reports its own steps the same way).
const QElapsedTimer sinceLoad = [] {
    QElapsedTimer t;
    t.start();
    return t;
}();
std::string phases;

void mark(const char* phase)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    char part[96];
    std::snprintf(part, sizeof part, " %s %.1f (%ld faults),", phase, double(sinceLoad.nsecsElapsed()) / 1e6,
                  usage.ru_minflt);
    phases += part;
}

constexpr const char* kSounds[] = {"ton.wav", "pin.wav", "bar.wav",  "s1.wav",
                                   "s2.wav",  "s22.wav", "hiko.wav", "sai.wav"};

class Picture : public QWidget {
public:
    explicit Picture(QImage image, bool reportFirstPaint = false) : image_(std::move(image)), report_(reportFirstPaint)
    {
        setFixedSize(image_.size());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).drawImage(0, 0, image_);
        if (report_ && !reported_) {
            reported_ = true;
            mark("first paint");
            phases.pop_back();
            rusage usage{};
            getrusage(RUSAGE_SELF, &usage);
            phases += "; peak memory so far " + std::to_string(double(usage.ru_maxrss) / 1024.0).substr(0, 4) + " MB";
            std::fprintf(stderr, "reference: first paint; ms since static initialization:%s\n", phases.c_str());
            std::fflush(stderr);
            QTimer::singleShot(0, qApp, &QApplication::quit);
        }
    }

private:
    QImage image_;
    bool report_;
    bool reported_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    mark("QApplication");

    Picture splash(QImage(QStringLiteral("embedded/splash.bmp")));
    splash.setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    splash.show();
    QElapsedTimer waited;
    waited.start();
    while (splash.windowHandle() != nullptr && !splash.windowHandle()->isExposed() && waited.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
    splash.repaint();
    mark("splash shown");

    std::vector<QImage> pictures;
    for (const char* name : picotam::kPictureNames)
        pictures.emplace_back(QString::fromLatin1(name));
    std::vector<QByteArray> sounds;
    for (const char* name : kSounds) {
        QFile file(QString::fromLatin1(name));
        if (file.open(QIODevice::ReadOnly))
            sounds.push_back(file.readAll());
    }
    if (pictures[1].isNull() || sounds.size() != std::size(kSounds)) {
        std::fputs("reference: run it in the game's folder (assets/)\n", stderr);
        return 1;
    }

    mark("pictures and sounds loaded");

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("ピコタム Ver1.2"));
    window.menuBar()->addAction(QStringLiteral("得点リセット"));
    window.setCentralWidget(new Picture(pictures[1].copy(0, 0, 320, 360), true));
    splash.close();
    window.show();
    mark("window shown");
    return QApplication::exec();
}
