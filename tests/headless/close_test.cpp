// Closing at any moment: a close request (or an end request, where the window
// refuses the player's close) at every kind of wait ends the game cleanly.
// The sound stops before the game lets go of its pictures, nothing is drawn
// after that, and every wait under way unwinds.
#include "tests/support/game_fixture.h"

#include <cctype>
#include <vector>

namespace {

using picotam::TForm1;
using platform::Millis;

struct Point {
    int x, y;
};

// A point inside each mini-game's press area (row 0 unused).
constexpr Point kInside[7] = {{0, 0}, {160, 120}, {60, 160}, {150, 180}, {40, 320}, {160, 90}, {160, 120}};
void (TForm1::*const kPractice[7])() = {nullptr,          &TForm1::N2Click, &TForm1::N3Click, &TForm1::N4Click,
                                        &TForm1::N5Click, &TForm1::N6Click, &TForm1::N7Click};

constexpr Millis kStartClick = 0;
constexpr Millis kStrike = 1100;  // the meter runs from 1000 on
constexpr Millis kStage = 2350;   // the stage of a hammer-entered game: flight 250 ms, pause 1000 ms

struct Moment {
    const char* name;
    int face = -1;        // strike onto this face (hammer entry); -1 no strike
    int practice = 0;     // enter this game from the practice menu at 100 ms
    Millis pressAt = -1;  // press inside the current game's area then
    int game = 0;         // whose area
    Millis requestAt = 0;
    bool playerMayClose = true;  // else the close is refused and an end request follows
    int mode = 1;                // the mode at the request
    bool inWait = true;          // a wait is under way at the request
};

void PrintTo(const Moment& m, std::ostream* os) { *os << m.name; }

std::string nameOf(const ::testing::TestParamInfo<Moment>& info)
{
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

std::vector<Moment> moments()
{
    std::vector<Moment> m = {
        {"spin", -1, 0, -1, 0, 500, true, 1, false},
        {"meter", -1, 0, -1, 0, 1500, true, 1, false},
        {"puck flight", 0, 0, -1, 0, kStrike + 120, true, 1, true},
        {"miss pause", 0, 0, -1, 0, kStrike + 700, true, 1, true},
    };
    static const char* const hammerNames[7] = {
        "", "hammer ring", "hammer hands", "hammer reel", "hammer plane", "hammer cards", "hammer dice"};
    static const char* const practiceNames[7] = {
        "", "practice ring", "practice hands", "practice reel", "practice plane", "practice cards", "practice dice"};
    m.push_back({"hammer stage wait", 1, 0, -1, 0, kStage + 300, false, 11, true});
    for (int n = 1; n <= 6; ++n) {
        // The animation started by a press: the window is locked, and in the
        // hammer entry the stage wait is under it.
        m.push_back({hammerNames[n], n, 0, kStage + 100, n, kStage + 200, false, 10 + n, true});
        // Practised, the reel and the plane run on their timers alone.
        m.push_back({practiceNames[n], -1, n, 200, n, 300, false, 20 + n, n != 3 && n != 4});
    }
    return m;
}

class CloseAtAnyMoment : public testsupport::GameTest, public ::testing::WithParamInterface<Moment> { };

TEST_P(CloseAtAnyMoment, EndsCleanly)
{
    const Moment& m = GetParam();
    start();

    // Watch the close itself.
    bool silentAtClose = false;
    int presentsAtClose = -1;
    std::size_t soundsAtClose = 0;
    window().onClose = [&] {
        silentAtClose = app.headlessSound().isShutDown();
        presentsAtClose = window().presentCount();
        soundsAtClose = app.headlessSound().requests().size();
        form->FormClose();
    };
    bool strikeReturned = false;
    form->BitBtn2->onClick = [&] {
        form->BitBtn2Click();
        strikeReturned = true;
    };
    int pressesReturned = 0;
    window().onMouseDown = [&](platform::MouseButton b, int x, int y) {
        form->FormMouseDown(b, x, y);
        ++pressesReturned;
    };

    if (m.face >= 0) {
        std::vector<int> deal{m.face};
        for (int f = 0; f <= 6 && deal.size() < 6; ++f)
            if (f != m.face)
                deal.push_back(f);
        app.scriptRandom(picotam::DrawDeal, deal);
        app.clickAt(kStartClick, *form->BitBtn1);
        app.at(kStrike, [&] { form->dat[8] = 1; });  // full power: slot 1
        app.clickAt(kStrike, *form->BitBtn2);
    } else if (m.practice == 0) {
        app.clickAt(kStartClick, *form->BitBtn1);
    } else {
        app.at(100, [&] { (form.get()->*kPractice[m.practice])(); });
    }
    if (m.pressAt >= 0)
        app.pressAt(m.pressAt, kInside[m.game].x, kInside[m.game].y);

    // The moment itself.
    int modeAtRequest = -1;
    int depthAtRequest = -1;
    int droppedBefore = 0;
    app.at(m.requestAt, [&] {
        modeAtRequest = form->mode;
        depthAtRequest = form->waitDepth();
        droppedBefore = app.droppedInputs();
    });
    app.closeAt(m.requestAt);
    bool refused = false;
    if (!m.playerMayClose) {
        app.at(m.requestAt + 1, [&] {
            refused = !app.terminated() && app.droppedInputs() == droppedBefore + 1;
            app.terminate();  // SIGINT or SIGTERM on the real backend
        });
    }
    Millis endedAt = -1;
    app.at(m.requestAt + 2, [&] { endedAt = app.now(); });  // never runs: the program has ended

    EXPECT_NO_THROW(app.runUntil(m.requestAt + 600000));

    EXPECT_EQ(modeAtRequest, m.mode);
    EXPECT_EQ(depthAtRequest > 0, m.inWait) << "waits under way at the request: " << depthAtRequest;
    if (!m.playerMayClose) {
        EXPECT_TRUE(refused) << "the player's close went through while the window was locked";
    }
    EXPECT_TRUE(app.terminated());
    EXPECT_TRUE(form->closed());
    EXPECT_EQ(endedAt, -1);
    EXPECT_TRUE(silentAtClose) << "the sound was still on when the pictures were released";
    EXPECT_EQ(window().presentCount(), presentsAtClose) << "something was drawn after the close";
    EXPECT_EQ(app.headlessSound().requests().size(), soundsAtClose);
    for (const platform::Surface* s :
         {&form->screen, &form->borg0, &form->borg00, &form->borg1, &form->borg2, &form->borg3, &form->borg33,
          &form->borg4, &form->borg5, &form->seg, &form->wk}) {
        EXPECT_EQ(s->width(), 0);
        EXPECT_EQ(s->height(), 0);
    }
    // Every wait has unwound and every handler has returned.
    EXPECT_EQ(form->waitDepth(), 0);
    if (m.face >= 0) {
        EXPECT_TRUE(strikeReturned);
    }
    EXPECT_EQ(pressesReturned, m.pressAt >= 0 ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, CloseAtAnyMoment, ::testing::ValuesIn(moments()), nameOf);

}  // namespace
