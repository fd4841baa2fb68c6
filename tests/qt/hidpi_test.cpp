// The window on a screen with a device pixel ratio of 2 (QT_SCALE_FACTOR=2):
// the board doubles with every picture pixel a sharp 2x2 block, and presses
// reach the game in board coordinates.
#include <QPixmap>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "app/form1.h"
#include "platform/qt/qt_application.h"
#include "tests/support/game_fixture.h"

namespace {

using picotam::TForm1;

class HiDpi : public ::testing::Test {
protected:
    HiDpi()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        setenv("QT_SCALE_FACTOR", "2", 1);  // read when the application starts
        app = std::make_unique<platform::qt::QtApplication>(argc, argv);
        app->setTitle("ピコタム");
        form = std::make_unique<TForm1>(*app);
        form->FormCreate();
        app->qtForm().showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(app->qtForm().window()));
    }
    ~HiDpi() override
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

}  // namespace
