// High-low cards: guess whether the second card will be higher than the
// first, the same, or lower. Right wins 30 and lights the button; wrong loses
// 10 and leaves the pressed button. One guess ends the game.
#include "tests/support/minigame_fixture.h"

#include "minigames/high_low.h"

namespace {

using picotam::kRightGain;
using picotam::kWrongCost;
using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

using namespace testsupport::cards;

class HighLowTest : public testsupport::MinigameTest {
protected:
    // The first card is drawn as the stage opens, so its draw is scripted before enterPractice;
    // scripted afterwards it would come too late for the card on show.
    void enterWithFirstCard(int first)
    {
        app.scriptRandom(picotam::DrawCard1, {first});
        enterPractice(5);
    }
    // The stage with the first card v on it.
    Surface stage(int v) const { return stageOf(5, v); }
};

TEST_F(HighLowTest, GuessAgainstTheFirstCardWinsOrLoses)
{
    EXPECT_EQ(kRightGain, 30) << "a right guess wins 30";
    EXPECT_EQ(kWrongCost, 10) << "a wrong guess loses 10";
    // A row that gives no start score begins at 200. The last two rows check scores around and
    // below zero: 5 - 10 gives -5 and -50 + 30 gives -20, so the score is not held at zero.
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
        enterWithFirstCard(c.first);
        // Counted after the stage is entered, so that plays() below sees just the sounds of this
        // guess and not those of earlier rows.
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawCard2, {c.second});
        const Millis t = app.now() + 10;
        // At t + 500 the button is already down, while the second card's place still shows the
        // stage's own picture. The check has to be queued before runUntil sets the clock going.
        app.at(t + 500, [&] {
            EXPECT_TRUE(holds(shown(), buttonPlace(c.k), form->borg5, pressedButton(c.k)));
            EXPECT_TRUE(holds(shown(), kSecondCard, form->borg5, kSecondCard)) << "not turned up yet";
        });
        app.pressAt(t, 160, kButtonY[c.k]);
        // runUntil(t) comes back after the press at t has played out, waits included, which is why
        // the clock reads about t + 3000 below and the end state can be checked at once.
        app.runUntil(t);
        EXPECT_EQ(form->point, c.before + (c.right ? kRightGain : -kWrongCost))
            << (c.right ? "a right guess wins kRightGain" : "a wrong guess loses kWrongCost");
        const Sound s = c.right ? Sound::Win : Sound::Lose;
        EXPECT_EQ(lastSound(), sound(s));
        EXPECT_EQ(plays(s, from), 1);
        EXPECT_EQ(plays(Sound::Click, from), 1);
        EXPECT_TRUE(holds(shown(), kFirstCard, form->borg5, card(c.first)));
        EXPECT_TRUE(holds(shown(), kSecondCard, form->borg5, card(c.second)));
        EXPECT_TRUE(holds(shown(), buttonPlace(c.k), form->borg5, c.right ? litButton(c.k) : pressedButton(c.k)));
        EXPECT_EQ(form->mode, picotam::kHammerGame);
        EXPECT_TRUE(window().enabled());
        // 1 s with the pressed button, then 2 s with the second card.
        EXPECT_GE(app.now() - t, 3000);
        EXPECT_LE(app.now() - t, 3002);
    }
}

TEST_F(HighLowTest, PracticeGuessEndsInModeOneAndTheResultStays)
{
    // 1 after 3 is lower, so the guess Higher is wrong and the score ends 10 below kStartScore.
    enterWithFirstCard(3);
    app.scriptRandom(picotam::DrawCard2, {1});
    pressNow(160, kButtonY[Higher]);
    ASSERT_EQ(form->mode, picotam::kHammerGame);
    const int point = form->point;
    EXPECT_EQ(point, picotam::kStartScore - kWrongCost) << "a wrong guess loses kWrongCost";
    const Surface after = form->screen;
    const std::size_t from = requestCount();
    // All three buttons are tried, the one already pressed too; a new request, or a changed
    // picture or score, would show that a press still reached the game.
    for (int k = 0; k < 3; ++k)
        pressNow(160, kButtonY[k]);
    EXPECT_EQ(requestCount(), from) << "the buttons are dead after the guess";
    EXPECT_TRUE(form->screen == after);
    EXPECT_EQ(form->point, point) << "dead buttons score nothing";
    EXPECT_TRUE(window().enabled());
    EXPECT_FALSE(form->BitBtn1->visible());
    EXPECT_FALSE(form->BitBtn2->visible());
}

}  // namespace
