// High-low cards: guess whether the second card will be higher than the
// first, the same, or lower. Right wins 30 and lights the button; wrong loses
// 10 and leaves the pressed button. One guess ends the game.
#include "tests/support/minigame_fixture.h"

namespace {

using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

constexpr Rect kFirstCard{21, 72, 101, 192};
constexpr Rect kSecondCard{219, 72, 299, 192};
enum Guess { Higher, Same, Lower };
const int kButtonY[] = {88, 132, 176};  // the middle of each button
Rect card(int v) { return {320 + 80 * (v % 3), 120 * (v / 3), 400 + 80 * (v % 3), 120 + 120 * (v / 3)}; }
Rect buttonPlace(int k) { return {120, 68 + 44 * k, 200, 108 + 44 * k}; }
Rect pressedButton(int k) { return {400, 240 + 40 * k, 480, 280 + 40 * k}; }
Rect litButton(int k) { return {480, 240 + 40 * k, 560, 280 + 40 * k}; }

class HighLowTest : public testsupport::MinigameTest {
protected:
    void enterPractice(int first)
    {
        app.scriptRandom(picotam::DrawCard1, {first});
        form->N6Click();
    }
    // The stage with the first card v on it.
    Surface stage(int v) const
    {
        Surface s = boardFrom(form->borg5);
        platform::blit(s, kFirstCard, form->borg5, card(v));
        return s;
    }
};

TEST_F(HighLowTest, ButtonsAnswerInsideTheirStrictBoundsOnly)
{
    const struct {
        int x, y;
    } misses[] = {{120, 88},  {200, 88},  {160, 68},  {160, 108}, {160, 110}, {160, 112},
                  {160, 152}, {160, 156}, {160, 196}, {160, 60},  {160, 200}, {60, 130}};
    enterPractice(0);
    EXPECT_EQ(form->card1, 0);
    const Surface before = form->screen;
    EXPECT_TRUE(sameBut(before, stage(0), {kScorePlace}));
    for (const auto& c : misses) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        const std::size_t from = requestCount();
        pressNow(c.x, c.y);
        EXPECT_EQ(requestCount(), from);
        EXPECT_TRUE(form->screen == before);
        EXPECT_TRUE(window().enabled());
        EXPECT_EQ(form->mode, 25);
    }

    // Equal cards: only "same" is right, so "same" lights and the others stay pressed.
    const struct {
        int x, y, k;
    } guesses[] = {{121, 69, Higher}, {199, 107, Higher}, {160, 88, Higher}, {121, 113, Same},
                   {199, 151, Same},  {121, 157, Lower},  {199, 195, Lower}};
    for (const auto& c : guesses) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        enterPractice(0);
        app.scriptRandom(picotam::DrawCard2, {0});
        pressNow(c.x, c.y);
        EXPECT_EQ(form->mode, 1);
        for (int k = 0; k < 3; ++k) {
            const Rect picture = k != c.k ? buttonPlace(k) : k == Same ? litButton(k) : pressedButton(k);
            EXPECT_TRUE(holds(form->screen, buttonPlace(k), form->borg5, picture)) << "button " << k;
        }
    }
}

TEST_F(HighLowTest, GuessAgainstTheFirstCardScoresThirtyOrLosesTen)
{
    const struct {
        int first, second, k;
        bool right;
        int before = 200;
    } cases[] = {
        {0, 0, Higher, false}, {0, 1, Higher, true}, {0, 5, Higher, true},    {0, 0, Same, true},
        {0, 3, Same, false},   {0, 0, Lower, false}, {0, 5, Lower, false},    {5, 5, Higher, false},
        {5, 0, Higher, false}, {5, 5, Same, true},   {5, 4, Same, false},     {5, 4, Lower, true},
        {5, 0, Lower, true},   {5, 5, Lower, false}, {0, 0, Lower, false, 5}, {5, 0, Lower, true, -50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "first " << c.first << ", second " << c.second << ", guess " << c.k
                                        << ", from " << c.before);
        form->point = c.before;
        enterPractice(c.first);
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawCard2, {c.second});
        const Millis t = app.now() + 10;
        app.at(t + 500, [&] {
            EXPECT_TRUE(holds(shown(), buttonPlace(c.k), form->borg5, pressedButton(c.k)));
            EXPECT_TRUE(holds(shown(), kSecondCard, form->borg5, kSecondCard)) << "not turned up yet";
        });
        app.pressAt(t, 160, kButtonY[c.k]);
        app.runUntil(t);
        EXPECT_EQ(form->point, c.before + (c.right ? 30 : -10));
        const Sound s = c.right ? Sound::Win : Sound::Lose;
        EXPECT_EQ(lastSound(), sound(s));
        EXPECT_EQ(plays(s, from), 1);
        EXPECT_EQ(plays(Sound::Click, from), 1);
        EXPECT_TRUE(holds(shown(), kFirstCard, form->borg5, card(c.first)));
        EXPECT_TRUE(holds(shown(), kSecondCard, form->borg5, card(c.second)));
        EXPECT_TRUE(holds(shown(), buttonPlace(c.k), form->borg5, c.right ? litButton(c.k) : pressedButton(c.k)));
        EXPECT_EQ(form->mode, 1);
        EXPECT_TRUE(window().enabled());
        // 1 s with the pressed button, then 2 s with the second card.
        EXPECT_GE(app.now() - t, 3000);
        EXPECT_LE(app.now() - t, 3002);
    }
}

TEST_F(HighLowTest, WindowTakesNoPressOrMenuCommandDuringTheGuess)
{
    enterPractice(2);
    app.scriptRandom(picotam::DrawCard2, {3});
    const Millis t = 1000;
    app.pressAt(t, 160, kButtonY[Higher]);
    app.pressAt(t + 500, 160, kButtonY[Lower]);
    app.menuAt(t + 800, *form->N20);
    app.pressAt(t + 1500, 160, kButtonY[Same]);
    app.menuAt(t + 2500, *form->N20);
    app.at(t + 2000, [&] { EXPECT_FALSE(window().enabled()); });
    app.runUntil(t + 5000);
    EXPECT_EQ(app.droppedInputs(), 4);
    EXPECT_EQ(plays(Sound::Click), 1);
    EXPECT_EQ(form->point, 230);
    EXPECT_TRUE(window().enabled());
}

TEST_F(HighLowTest, PracticeGuessEndsInModeOneAndTheResultStays)
{
    enterPractice(3);
    app.scriptRandom(picotam::DrawCard2, {1});
    pressNow(160, kButtonY[Higher]);
    ASSERT_EQ(form->mode, 1);
    EXPECT_EQ(form->point, 190);
    const Surface after = form->screen;
    const std::size_t from = requestCount();
    for (int k = 0; k < 3; ++k)
        pressNow(160, kButtonY[k]);
    EXPECT_EQ(requestCount(), from) << "the buttons are dead after the guess";
    EXPECT_TRUE(form->screen == after);
    EXPECT_EQ(form->point, 190);
    EXPECT_TRUE(window().enabled());
    EXPECT_FALSE(form->BitBtn1->visible());
    EXPECT_FALSE(form->BitBtn2->visible());
}

TEST_F(HighLowTest, HammerLandingTakesOneGuessAndStartsTheNextSpin)
{
    strikeInto(5);
    app.scriptRandom(picotam::DrawCard1, {2});
    app.scriptRandom(picotam::DrawCard2, {4});
    app.at(kStageUp - 1, [&] {
        EXPECT_EQ(form->mode, 15);
        EXPECT_EQ(form->card1, 2);
        EXPECT_EQ(window().borderIcons(), platform::biMinimize);
        EXPECT_TRUE(sameBut(shown(), stage(2), {kScorePlace}));
    });
    app.pressAt(kStageUp, 160, kButtonY[Higher]);
    app.at(kStageUp + 2000, [&] {
        EXPECT_TRUE(holds(shown(), kSecondCard, form->borg5, card(4)));
        EXPECT_TRUE(holds(shown(), buttonPlace(Higher), form->borg5, litButton(Higher)));
        EXPECT_FALSE(window().enabled());
        EXPECT_EQ(form->mode, 15);
    });
    runToEndOfTurn();
    EXPECT_EQ(form->point, 230);
    expectBackAtHammer();
}

}  // namespace
