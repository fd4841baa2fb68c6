// Whole turns in the real window (Qt's offscreen platform, SDL's dummy
// audio), driven by real mouse clicks on the real buttons and the board.
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <optional>

#include "app/form1.h"
#include "minigames/janken.h"
#include "minigames/plane_launch.h"
#include "minigames/prize.h"
#include "platform/qt/qt_application.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scripted_qt_application.h"

namespace {

using picotam::kMissCost;
using picotam::kStartScore;
using picotam::TForm1;

using testsupport::ScriptedApplication;

class RealGame : public ::testing::Test {
protected:
    RealGame()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);  // a display may be asked for (xcb under Xvfb)
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        app = std::make_unique<ScriptedApplication>(argc, argv);
        app->setTitle("ピコタム");
        form = std::make_unique<TForm1>(*app);
        form->FormCreate();
    }
    ~RealGame() override
    {
        form.reset();
        app.reset();
    }

    // The backend's own button behind the game's.
    static QPushButton* button(platform::Button* b) { return static_cast<platform::qt::QtButton*>(b)->widget(); }
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    // Polls every few milliseconds: when the next step is ready it runs. A
    // step may block (a strike plays the whole turn inside its click); the
    // polls go on inside it, so later steps can play the mini-game. Once every
    // step has returned the program ends.
    void play(std::vector<Step> steps)
    {
        steps_ = std::move(steps);
        schedulePoll();
        QTimer::singleShot(60000, [this] {
            ADD_FAILURE() << "stuck at step " << next_;
            app->terminate();
        });
        EXPECT_EQ(app->run(), 0);
        EXPECT_EQ(returned_, steps_.size());
    }
    bool returned(std::size_t steps) const { return returned_ >= steps; }
    bool hitButtonInPlay()
    {
        return form->BitBtn2->top() == 296 && form->BitBtn2->visible() && form->BitBtn2->enabled() && form->mode <= 1;
    }
    // Clicks the hit button with the meter about to draw frame 1: the strike
    // then has full power and lands on slot 1.
    void strikeAtFullPower()
    {
        form->dat[8] = 1;
        QTest::mouseClick(button(form->BitBtn2), Qt::LeftButton);
    }
    void clickStart() { QTest::mouseClick(button(form->BitBtn1), Qt::LeftButton); }
    Step start()
    {
        return {[] { return true; }, [this] { clickStart(); }};
    }
    Step strike()
    {
        return {[this] { return hitButtonInPlay(); }, [this] { strikeAtFullPower(); }};
    }
    void pressBoard(int x, int y) { QTest::mouseClick(app->qtForm().board(), Qt::LeftButton, {}, QPoint(x, y)); }
    bool boardShowsScreen()
    {
        return app->qtForm().lastPresented().convertToFormat(QImage::Format_RGB32) == shownScreen();
    }
    QImage shownScreen()
    {
        QImage image(form->screen.width(), form->screen.height(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, 0xff000000u | form->screen.pixel(x, y));
        return image;
    }

    testsupport::GameFolder folder;
    int argc = 1;
    char name[8] = "picotam";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<ScriptedApplication> app;
    std::unique_ptr<TForm1> form;

private:
    void schedulePoll()
    {
        QTimer::singleShot(5, [this] { poll(); });
    }
    void poll()
    {
        if (app->terminated())
            return;
        schedulePoll();
        if (next_ < steps_.size() && steps_[next_].ready()) {
            Step& step = steps_[next_++];
            step.act();
            ++returned_;
        }
        if (returned_ == steps_.size())
            app->terminate();
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::size_t returned_ = 0;
};

// The sound device opens just after the board's first paint, not during
// start-up; START pressed as the window appears is still heard: the spin's
// sound reaches the device well within a second of the press.
TEST_F(RealGame, StartPressedAsTheWindowAppearsIsHeard)
{
    using Clock = std::chrono::steady_clock;
    bool painted = false;
    std::function<void()> afterFirstPaint = app->qtForm().afterFirstPaint;
    app->qtForm().afterFirstPaint = [&] {
        painted = true;
        afterFirstPaint();
    };
    Clock::time_point pressed;
    play({{[&] { return painted; },
           [&] {
               pressed = Clock::now();
               clickStart();
           }},
          {[&] {
               return app->sdlSound().lastStartDelay() ||
                      Clock::now() - pressed > testsupport::stretched(std::chrono::seconds(2));
           },
           [] {}}});
    const std::optional<std::chrono::microseconds> delay = app->sdlSound().lastStartDelay();
    ASSERT_TRUE(delay) << "the spin's sound never reached the device";
    EXPECT_LT(*delay, testsupport::stretched(std::chrono::seconds(1)));
    std::printf("START pressed at the first paint: its sound reached the device after %.1f ms\n",
                double(delay->count()) / 1000);
}

TEST_F(RealGame, TwoMissesByClickingTheRealButtons)
{
    app->script[picotam::DrawDeal] = {0, 1, 2, 3, 4, 5, 0, 6, 5, 4, 3, 2};
    play({
        start(),
        strike(),
        {[&] { return returned(2); },
         [&] {
             // The strike has returned: the turn is over and the next spin runs.
             EXPECT_EQ(form->point, kStartScore - kMissCost) << "the first miss scored";
             EXPECT_EQ(form->dat[9], 1);
             EXPECT_TRUE(form->Timer1->enabled());
         }},
        strike(),
        {[&] { return returned(4); },
         [&] {
             EXPECT_EQ(form->point, kStartScore - 2 * kMissCost) << "the second miss scored";
             EXPECT_EQ(form->dat[9], 2);
             EXPECT_TRUE(boardShowsScreen());
         }},
    });
    EXPECT_TRUE(form->closed());
}

TEST_F(RealGame, RockPaperScissorsFromTheHammerToTheEnd)
{
    app->script[picotam::DrawDeal] = {2, 0, 1, 3, 4, 5};
    app->script[picotam::DrawHand] = {0};  // hand 2 beats hand 0 and wins its stake
    play({
        start(),
        strike(),
        {[&] { return form->mode == picotam::hammerMode(2); },
         [&] {
             EXPECT_EQ(app->qtForm().borderIcons(), platform::biMinimize);
             pressBoard(250, 160);  // hand 2
         }},
        {[&] { return returned(3); },
         [&] {
             EXPECT_EQ(form->mode, picotam::kHammerGame);
             EXPECT_EQ(form->point, kStartScore + picotam::stake(2)) << "the win of hand 2 scored";
             EXPECT_EQ(app->qtForm().borderIcons(), platform::biSystemMenu | platform::biMinimize);
         }},
    });
}

TEST_F(RealGame, PlaneFlightFromTheHammerToTheEnd)
{
    app->script[picotam::DrawDeal] = {4, 0, 1, 2, 3, 5};
    app->script[picotam::DrawPlaneFace] = {1};
    platform::Millis launched = 0;
    platform::Millis landed = 0;
    play({
        start(),
        strike(),
        {[&] { return form->mode == picotam::hammerMode(4); },
         [&] {
             pressBoard(160, 320);  // lane 3
             launched = app->now();
             EXPECT_TRUE(form->Timer4->enabled());
             EXPECT_FALSE(app->qtForm().enabled());  // locked through the flight
         }},
        {[&] { return form->plane.Top == picotam::kLandingTop; }, [&] { landed = app->now(); }},
        {[&] { return returned(4); },
         [&] {
             EXPECT_EQ(form->mode, picotam::kHammerGame);
             EXPECT_EQ(form->point, kStartScore + picotam::kPrizeChanges[1]) << "prize face 1 scored";
             EXPECT_FALSE(form->Timer4->enabled());
             EXPECT_TRUE(app->qtForm().enabled());
         }},
    });
    // kFlightTicks ticks of kFlightStep ms; the benchmarks measure the rhythm, this only reports.
    RecordProperty("flight_ms", std::to_string(landed - launched));
}

TEST_F(RealGame, EveryStageShowsInTheWindowAsDrawn)
{
    // PICOTAM_STAGE_SHOTS=folder also saves each window as a picture.
    const char* shots = std::getenv("PICOTAM_STAGE_SHOTS");
    const std::vector<std::pair<const char*, void (TForm1::*)()>> stages{
        {"ring_roulette", &TForm1::N2Click}, {"janken", &TForm1::N3Click},   {"picture_reel", &TForm1::N4Click},
        {"plane_launch", &TForm1::N5Click},  {"high_low", &TForm1::N6Click}, {"dice_track", &TForm1::N7Click},
    };
    std::size_t shown = 0;
    play({
        {[] { return true; },
         [&] {
             for (const auto& [name, entry] : stages) {
                 (form.get()->*entry)();
                 app->processEvents();
                 const QImage grabbed = app->qtForm().board()->grab().toImage().convertToFormat(QImage::Format_RGB32);
                 EXPECT_EQ(grabbed, shownScreen()) << name;
                 shown += grabbed == shownScreen();
                 if (shots != nullptr)
                     app->qtForm().window()->grab().save(QString("%1/%2.png").arg(shots, name));
             }
         }},
    });
    EXPECT_EQ(shown, stages.size());
}

}  // namespace
