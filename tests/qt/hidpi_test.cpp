// The window on screens with a device pixel ratio above 1 (QT_SCALE_FACTOR):
// the board doubles with every picture pixel a sharp 2x2 block, presses reach
// the game as the board pixel under the pointer, the button glyphs are as
// sharp as the board and the menu bar's edge is unbroken.
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "app/pictures.h"
#include "platform/qt/qt_application.h"
#include "tests/support/game_fixture.h"

// Readable points in failure messages.
static void PrintTo(const QPoint& p, std::ostream* out) { *out << "(" << p.x() << ", " << p.y() << ")"; }

namespace {

using picotam::TForm1;

// The real game in a window at a scale factor.
class ScaledGame : public ::testing::Test {
protected:
    void start(const char* factor)
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        setenv("QT_SCALE_FACTOR", factor, 1);  // read when the application starts
        app = std::make_unique<platform::qt::QtApplication>(argc, argv);
        app->setTitle("ピコタム");
        form = std::make_unique<TForm1>(*app);
        form->FormCreate();
        app->qtForm().showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->qtForm().window()));
    }
    void TearDown() override
    {
        form.reset();
        app.reset();
        unsetenv("QT_SCALE_FACTOR");
    }

    QWidget* board() { return app->qtForm().board(); }

    testsupport::GameFolder folder;
    int argc = 1;
    char name[8] = "picotam";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<platform::qt::QtApplication> app;
    std::unique_ptr<TForm1> form;
};

class HiDpi : public ScaledGame {
protected:
    void SetUp() override { start("2"); }
};

// The same at 1.5 and 2: the two scales that split a board pixel unevenly or evenly.
class AtScale : public ScaledGame, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override { start(GetParam()); }
};

TEST_F(HiDpi, BoardIsTheScreenWithEveryPixelASharpTwoByTwoBlock)
{
    // A picture with lone pixels and hard edges: any smoothing would show.
    for (int y = 100; y < 140; ++y)
        for (int x = 20; x < 60; ++x)
            form->screen.setPixel(x, y, (x + y) % 2 != 0 ? 0xffffffu : 0x000000u);
    form->present();

    ASSERT_EQ(board()->size(), QSize(320, 360)) << "logical size as on any screen";
    const QPixmap grabbed = board()->grab();
    ASSERT_EQ(grabbed.devicePixelRatio(), 2.0);
    const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(640, 720)) << "the window doubles in device pixels";

    // The buttons lie over the board; everything else is the screen surface.
    std::vector<QRect> buttons;
    for (const auto& b : app->qtForm().buttons())
        if (b->widget()->isVisible())
            buttons.push_back(b->widget()->geometry());
    int compared = 0;
    int wrong = 0;
    for (int y = 0; y < 360; ++y) {
        for (int x = 0; x < 320; ++x) {
            bool covered = false;
            for (const QRect& r : buttons)
                covered = covered || r.contains(x, y);
            if (covered)
                continue;
            const QRgb want = 0xff000000u | form->screen.pixel(x, y);
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    if (shown.pixel(2 * x + dx, 2 * y + dy) != want && wrong++ < 5)
                        ADD_FAILURE() << "device pixel (" << 2 * x + dx << ", " << 2 * y + dy << ") of board pixel ("
                                      << x << ", " << y << ")";
            ++compared;
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(compared, 320 * 360 / 2);
}

TEST_F(HiDpi, PressesReachTheGameInBoardCoordinates)
{
    QWindow* window = app->qtForm().window()->windowHandle();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->devicePixelRatio(), 2.0);
    std::vector<QPoint> seen;
    auto formMouseDown = std::move(app->qtForm().onMouseDown);
    ASSERT_TRUE(formMouseDown);
    app->qtForm().onMouseDown = [&](platform::MouseButton button, int x, int y) {
        seen.emplace_back(x, y);
        formMouseDown(button, x, y);
    };
    // Through the window, as the windowing system delivers a press: Qt maps
    // device pixels to logical ones on the way in.
    const std::vector<QPoint> points{{0, 0}, {150, 181}, {319, 359}, {251, 300}};
    for (const QPoint& p : points)
        QTest::mouseClick(window, Qt::LeftButton, {}, board()->mapTo(app->qtForm().window(), p));
    EXPECT_EQ(seen, points);
}

TEST_P(AtScale, APressReachesTheGameAsTheBoardPixelUnderThePointer)
{
    QWindow* window = app->qtForm().window()->windowHandle();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->devicePixelRatio(), std::stod(GetParam()));
    std::vector<QPoint> seen;
    app->qtForm().onMouseDown = [&](platform::MouseButton, int x, int y) { seen.emplace_back(x, y); };
    // Anywhere inside a board pixel is that pixel: the left or top edge of a
    // press area is where the pointer crosses into it, at any scale.
    const std::vector<QPoint> pixels{{0, 0}, {150, 181}, {250, 294}, {318, 358}};
    const std::vector<QPointF> within{{0, 0}, {0.25, 0.25}, {0.5, 0.5}, {0.75, 0.75}, {0.5, 0}, {0, 0.75}};
    int timestamp = 1000;
    for (const QPoint& p : pixels) {
        for (const QPointF& d : within) {
            seen.clear();
            // Through the window, as the windowing system delivers a press.
            const QPointF at = board()->mapTo(app->qtForm().window(), QPointF(p) + d);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                qt_handleMouseEvent(window, at, window->mapToGlobal(at),
                                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::LeftButton,
                                    type, Qt::NoModifier, timestamp);
                timestamp += 1000;  // never a double click
            }
            EXPECT_EQ(seen, std::vector<QPoint>{p}) << "press at (" << p.x() + d.x() << ", " << p.y() + d.y() << ")";
        }
    }
}

TEST_P(AtScale, TheMenuBarsLowerEdgeIsUnbroken)
{
    QMenuBar* bar = app->qtForm().window()->menuBar();
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), qRound(bar->width() * std::stod(GetParam())));
    // The rows of the edge run the bar's width in one colour each: no filler
    // entry (nor any other) cuts into them.
    const int rows = qRound(2 * std::stod(GetParam()));
    for (int y = shown.height() - rows; y < shown.height(); ++y) {
        std::map<QRgb, int> colours;
        for (int x = 0; x < shown.width(); ++x)
            ++colours[shown.pixel(x, y)];
        EXPECT_EQ(colours.size(), 1u) << "device row " << y << " of " << shown.height() << " has " << colours.size()
                                      << " colours";
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, AtScale, ::testing::Values("1.5", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "2" ? std::string("Two") : std::string("OneAndAHalf");
                         });

// Where the glyph's pixels sit as square blocks of their own colour, ratio
// device pixels a side, in a grab of the button, on whole board pixels: the
// number of glyph pixels that do at the best placement, and that placement.
std::pair<int, QPoint> blocksInPlace(const QImage& shown, int ratio, const platform::Surface& glyph,
                                     platform::Pixel transparent)
{
    std::pair<int, QPoint> best{-1, QPoint()};
    for (int oy = 0; ratio * (oy + glyph.height()) <= shown.height(); ++oy)
        for (int ox = 0; ratio * (ox + glyph.width()) <= shown.width(); ++ox) {
            int good = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x) {
                    if (glyph.pixel(x, y) == transparent)
                        continue;
                    const QRgb want = 0xff000000u | glyph.pixel(x, y);
                    bool block = true;
                    for (int d = 0; d < ratio * ratio; ++d)
                        block =
                            block && shown.pixel(ratio * (ox + x) + d % ratio, ratio * (oy + y) + d / ratio) == want;
                    good += block;
                }
            if (good > best.first)
                best = {good, QPoint(ox, oy)};
        }
    return best;
}

TEST_F(HiDpi, ButtonGlyphsAreDrawnBlockByBlockAsSharpAsTheBoard)
{
    const platform::Pixel grey = platform::rgb(204, 204, 204);
    const std::vector<std::pair<QPushButton*, platform::Surface>> buttons{
        {app->qtForm().buttons()[0]->widget(), pictures::glyphStart()},
        {app->qtForm().buttons()[1]->widget(), pictures::glyphHit()},
    };
    for (const auto& [button, glyph] : buttons) {
        button->move(button->x(), 296);  // on the board, as in play
        button->show();
        const QPixmap grabbed = button->grab();
        ASSERT_EQ(grabbed.devicePixelRatio(), 2.0);
        const QImage shown = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
        int opaque = 0;
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                opaque += glyph.pixel(x, y) != grey;
        const auto [good, at] = blocksInPlace(shown, 2, glyph, grey);
        EXPECT_EQ(good, opaque) << "glyph pixels drawn as 2x2 blocks of their colour, best at board pixel (" << at.x()
                                << ", " << at.y() << ") of the button";
        // Centred in the button as at a scale of 1.
        EXPECT_EQ(at, QPoint((button->width() - glyph.width()) / 2, (button->height() - glyph.height()) / 2));
    }
}

}  // namespace
