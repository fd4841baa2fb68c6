// SIGINT, SIGTERM and SIGHUP while a mini-game entered by the hammer is under way, in
// the real window: the player's close is refused there, an end request is
// not. The program ends cleanly out of every wait.
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <deque>
#include <functional>
#include <map>

#include "app/form1.h"
#include "platform/qt/qt_application.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scripted_qt_application.h"

namespace {

using picotam::TForm1;

using testsupport::ScriptedApplication;

struct Case {
    const char* name;
    int face;            // the face under slot 1, where a full-power strike lands
    int pressX, pressY;  // a press on the stage first (-1: none)
    int signal;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EndRequestInMiniGame : public ::testing::TestWithParam<Case> { };

TEST_P(EndRequestInMiniGame, EndsTheProgramCleanly)
{
    const Case& c = GetParam();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
    testsupport::GameFolder folder;
    int argc = 1;
    char name[8] = "picotam";
    char* argv[2] = {name, nullptr};
    ScriptedApplication app(argc, argv);
    app.setTitle("ピコタム");
    TForm1 form(app);
    form.FormCreate();
    std::vector<int> deal{c.face};
    for (int f = 0; f <= 6 && deal.size() < 6; ++f)
        if (f != c.face)
            deal.push_back(f);
    app.script[picotam::DrawDeal].assign(deal.begin(), deal.end());

    auto widget = [&](platform::Button* b) -> QPushButton* {
        for (const auto& qb : app.qtForm().buttons())
            if (qb.get() == b)
                return qb->widget();
        return nullptr;
    };

    // Polls every 5 ms, also inside the strike's waits (each poll is a timer
    // of its own: a timer does not fire inside its own handler).
    enum Phase { Start, Strike, InGame, Signalled } phase = Start;
    bool strikeReturned = false;
    bool pressed = false;
    bool clockStarted = false;
    bool closeRefused = false;
    int modeAtSignal = -1;
    int depthAtSignal = -1;
    std::function<void()> poll;
    QTimer stageClock;
    stageClock.setSingleShot(true);
    QObject::connect(&stageClock, &QTimer::timeout, [&] {
        closeRefused = !app.qtForm().window()->close() && !app.terminated();
        modeAtSignal = form.mode;
        depthAtSignal = form.waitDepth();
        phase = Signalled;
        std::raise(c.signal);
    });
    poll = [&] {
        if (app.terminated())
            return;
        QTimer::singleShot(5, poll);
        switch (phase) {
        case Start:
            phase = Strike;
            QTest::mouseClick(widget(form.BitBtn1), Qt::LeftButton);
            break;
        case Strike:
            if (form.BitBtn2->top() == 296 && form.BitBtn2->visible() && form.BitBtn2->enabled()) {
                phase = InGame;
                form.dat[8] = 1;                                          // full power: slot 1
                QTest::mouseClick(widget(form.BitBtn2), Qt::LeftButton);  // plays the whole turn
                strikeReturned = true;
            }
            break;
        case InGame:
            if (form.mode != 10 + c.face || clockStarted)
                break;
            if (c.pressX < 0) {
                clockStarted = true;  // the stage waits for a press
                stageClock.start(200);
            } else if (!pressed) {
                pressed = true;
                // Blocks while the animation runs; the polls go on inside it.
                QTest::mouseClick(app.qtForm().board(), Qt::LeftButton, {}, QPoint(c.pressX, c.pressY));
            } else if (!app.qtForm().enabled()) {
                clockStarted = true;  // the animation has locked the window
                stageClock.start(150);
            }
            break;
        case Signalled: break;
        }
    };
    QTimer::singleShot(5, poll);
    QTimer::singleShot(60000, [&] {
        ADD_FAILURE() << "stuck in phase " << phase;
        app.terminate();
    });

    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(phase, Signalled);
    EXPECT_EQ(modeAtSignal, 10 + c.face);
    EXPECT_GT(depthAtSignal, 0);
    EXPECT_TRUE(closeRefused) << "the player closed the window during a mini-game";
    EXPECT_TRUE(strikeReturned) << "the strike's waits did not unwind";
    EXPECT_EQ(form.waitDepth(), 0);
    EXPECT_TRUE(app.terminated());
    EXPECT_TRUE(form.closed());
    EXPECT_TRUE(app.sdlSound().isShutDown());
    EXPECT_EQ(form.screen.width(), 0);
    EXPECT_EQ(form.borg1.width(), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, EndRequestInMiniGame,
                         ::testing::Values(Case{"SigtermWhileTheHandsWaitForAPress", 2, -1, -1, SIGTERM},
                                           Case{"SigintWhileTheRingTurns", 1, 160, 120, SIGINT},
                                           Case{"SigtermWhileTheDieRollsOn", 6, 160, 120, SIGTERM},
                                           Case{"SighupWhileTheRingTurns", 1, 160, 120, SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
