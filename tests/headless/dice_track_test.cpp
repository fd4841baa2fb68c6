// Dice track: each press on the die rolls it; the piece moves one to six
// fields round eleven fields to the goal, and a roll that stops short of the
// goal draws a prize face on the piece's field.
#include "tests/support/minigame_fixture.h"

#include <vector>

#include "minigames/prize.h"

namespace {

using picotam::kGoal;
using picotam::kPrizeChanges;
using picotam::kStartScore;
using picotam::practiceMode;
using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

namespace dice = testsupport::dice;
using namespace testsupport::dice;
using testsupport::facePicture;
using testsupport::kPlain;

// Start and goal are 80 by 40 pixels, two fields wide, and sit directly above fields 1 and 11.
// Neighbouring places share an edge coordinate, such as y 81 between kStartPlace and kField[1], so
// the right and bottom edges lie outside a place.
constexpr Rect kStartPlace{220, 41, 300, 81};
constexpr Rect kGoalPlace{20, 41, 100, 81};
// Track fields 1..11, down the right, along the bottom, up the left.
constexpr Rect kField[12] = {
    {},
    {260, 81, 300, 121},
    {260, 121, 300, 161},
    {260, 161, 300, 201},
    {220, 161, 260, 201},
    {180, 161, 220, 201},
    {140, 161, 180, 201},
    {100, 161, 140, 201},
    {60, 161, 100, 201},
    {20, 161, 60, 201},
    {20, 121, 60, 161},
    {20, 81, 60, 121},
};
// Where the goal and start pictures lie in form->borg1. They have the same 80 by 40 size as
// kGoalPlace and kStartPlace, which they are compared with.
constexpr Rect kGoalPicture{320, 360, 400, 400};
constexpr Rect kStartPicture{400, 360, 480, 400};

// Fixture for game 6, opened with N7Click. A press runs the whole roll before it returns, so a
// test can read koma, the score and the sounds straight after it.
class DiceTrackTest : public testsupport::MinigameTest {
protected:
    // Times of the click sounds (one per step) from request index from on.
    std::vector<Millis> stepTimes(std::size_t from) { return requestTimes(Sound::Click, from); }
    // The roll is zero-based: v of 0 moves one field and v of 5 moves six. A face of -1 is no
    // prize face; it is for rolls that should reach the goal.
    void scriptRoll(int v, int face = -1) { dice::scriptRoll(app, v, face); }
    Millis roll(int v, int face = -1)
    {
        scriptRoll(v, face);
        return pressNow(160, 120);
    }
    Surface stage() const { return stageOf(6); }
};

TEST_F(DiceTrackTest, FirstRollShowsTheRollPicturesThenStepsToFieldSix)
{
    form->N7Click();
    const Surface waiting = form->screen;
    // The last picture decides the move: it is 5, so the piece goes six fields. The ones before it
    // only show the die turning.
    const std::vector<int> pictures{0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0, 1, 2, 3, 5};
    app.scriptRandom(picotam::DrawDie, pictures);
    app.scriptRandom(picotam::DrawDiceFace, {2});
    // Both counts are taken before the press, so what N7Click presented or played is not mistaken
    // for part of the roll.
    const std::size_t firstPresent = window().presents().size();
    const std::size_t from = requestCount();
    const Millis t = pressNow(160, 120);

    // kRollPictures presents show the die pictures in turn, each held for 10 ms.
    const auto& presents = window().presents();
    // Fatal, because the loop below indexes this many presents.
    ASSERT_GE(presents.size(), firstPresent + kRollPictures);
    Surface expected = waiting;
    for (int i = 0; i < kRollPictures; ++i) {
        // The die is drawn over the same surface each time and the hash covers the whole screen,
        // so a change anywhere outside the die would fail as well.
        platform::blit(expected, kDie, form->borg3, diePicture(pictures[std::size_t(i)]));
        const auto& p = presents[firstPresent + std::size_t(i)];
        EXPECT_EQ(p.hash, expected.hash()) << "picture " << i;
        if (i > 0) {
            const Millis gap = p.at - presents[firstPresent + std::size_t(i) - 1].at;
            // A wait may run one millisecond over the 10 asked for, but must not be shorter. The
            // step times below get the same allowance.
            EXPECT_GE(gap, 10);
            EXPECT_LE(gap, 11);
        }
    }
    EXPECT_EQ(presents[firstPresent].at, t);
    EXPECT_EQ(plays(Sound::Dice, from), 1);

    // Six steps, 600 ms apart, the first right after the last picture's wait.
    const std::vector<Millis> steps = stepTimes(from);
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_GE(steps[0] - presents[firstPresent + kRollPictures - 1].at, 10);
    EXPECT_LE(steps[0] - presents[firstPresent + kRollPictures - 1].at, 11);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], 600);
        EXPECT_LE(steps[i] - steps[i - 1], 601);
    }

    // koma is the field number and indexes kField directly, which is why kField[0] is empty. The
    // loop below then shows that the piece left no trace on the five fields it crossed.
    EXPECT_EQ(form->koma, 6);
    EXPECT_TRUE(holds(form->screen, kField[6], form->borg1, facePicture(2)));
    for (int p = 1; p <= 5; ++p)
        EXPECT_TRUE(holds(form->screen, kField[p], form->borg1, kPlain)) << "field " << p;
    EXPECT_TRUE(holds(form->screen, kStartPlace, form->borg1, kStartPicture));
    EXPECT_TRUE(holds(form->screen, kDie, form->borg3, diePicture(5)));
    EXPECT_TRUE(shown() == form->screen);
    EXPECT_EQ(form->point, kStartScore + kPrizeChanges[2]) << "prize face 2 scores kPrizeChanges[2]";
    EXPECT_EQ(lastSound(), sound(Sound::Win));
    EXPECT_EQ(form->mode, practiceMode(6));
    EXPECT_TRUE(window().enabled());
}

TEST_F(DiceTrackTest, PrizeFaceOnTheFieldScoresWithItsSound)
{
    // Faces 0 to 2 win and 3 to 5 lose. The last two rows start from a low and from a negative
    // score: the expected result is the plain sum, so a score held at zero would fail.
    const struct {
        int face, before;
        Sound sound;
    } cases[] = {
        {0, 200, Sound::Win},  {1, 200, Sound::Win},  {2, 200, Sound::Win}, {3, 200, Sound::Lose},
        {4, 200, Sound::Lose}, {5, 200, Sound::Lose}, {5, 50, Sound::Lose}, {0, -10, Sound::Win},
    };
    // Opened once for all cases. The eight cases take the piece to fields 1 to 8, so none reaches
    // the goal; more than eleven would run off the track.
    form->N7Click();
    int field = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " from " << c.before);
        ++field;
        form->point = c.before;
        const std::size_t from = requestCount();
        roll(0, c.face);  // one field on
        EXPECT_EQ(form->koma, field);
        const int change = kPrizeChanges[std::size_t(c.face)];
        EXPECT_EQ(form->point, c.before + change)
            << "prize face " << c.face << " changes the score by kPrizeChanges[" << c.face << "] (" << change << ")";
        EXPECT_EQ(lastSound(), sound(c.sound));
        EXPECT_EQ(plays(c.sound, from), 1);
        EXPECT_TRUE(holds(form->screen, kField[field], form->borg1, facePicture(c.face)));
        // On the first case the piece comes from the start place, which is no track field and has
        // its own picture.
        if (field > 1) {
            EXPECT_TRUE(holds(form->screen, kField[field - 1], form->borg1, kPlain)) << "no face left behind";
        }
        EXPECT_EQ(form->mode, practiceMode(6));
    }
}

TEST_F(DiceTrackTest, FromFieldElevenAnyRollEndsAtTheGoalWithoutAPrize)
{
    for (int v = 0; v <= 5; ++v) {
        SCOPED_TRACE(testing::Message() << "roll of " << v);
        // Set by hand on each round, so that the prizes of earlier rounds do not add up. N7Click
        // then puts the piece back at the start, without which a roll of 5 would not end on field
        // 6.
        form->point = kStartScore;
        form->N7Click();
        roll(5, 0);  // field 6, face 0
        roll(4, 1);  // field 11, face 1: a roll that ends there still scores
        ASSERT_EQ(form->koma, 11);
        const int point = kStartScore + kPrizeChanges[0] + kPrizeChanges[1];
        EXPECT_EQ(form->point, point) << "faces 0 and 1 scored";
        EXPECT_TRUE(holds(form->screen, kField[11], form->borg1, facePicture(1)));
        EXPECT_EQ(form->mode, practiceMode(6));

        const std::size_t from = requestCount();
        scriptRoll(v);
        const Millis t = pressNow(160, 120);
        EXPECT_EQ(form->koma, kGoal);
        EXPECT_EQ(form->mode, picotam::kHammerGame);
        EXPECT_EQ(form->point, point) << "the goal scores nothing";
        EXPECT_EQ(stepTimes(from).size(), 1u) << "one step onto the goal";
        EXPECT_EQ(plays(Sound::Win, from) + plays(Sound::Lose, from), 0);
        // At most 11 ms for each die picture and 601 ms for the single step. If a roll of 5 also
        // waited for its five spare steps, it would take about 3000 ms more.
        EXPECT_LE(app.now() - t, kRollPictures * 11 + 601) << "left-over steps take no time";
        EXPECT_TRUE(holds(form->screen, kGoalPlace, form->borg1, kGoalPicture));
        EXPECT_TRUE(holds(form->screen, kField[11], form->borg1, kPlain));
        EXPECT_TRUE(window().enabled());
    }
}

TEST_F(DiceTrackTest, FromFieldNineARollOfFiveReachesTheGoalAndTheStageStays)
{
    form->N7Click();
    roll(5, 0);  // field 6
    roll(2, 3);  // field 9
    ASSERT_EQ(form->koma, 9);
    const int point = form->point;
    const std::size_t from = requestCount();
    // v of 5 is six steps: 9 to 10, 11 and then the goal, kGoal being 12.
    roll(5, 4);  // three steps, three left over: the face must not be drawn
    EXPECT_EQ(form->koma, kGoal);
    EXPECT_EQ(form->mode, picotam::kHammerGame);
    EXPECT_EQ(form->point, point);
    EXPECT_EQ(stepTimes(from).size(), 3u);
    EXPECT_EQ(plays(Sound::Win, from) + plays(Sound::Lose, from), 0);
    // The scripted face 4 must still be waiting in the queue. Had the roll drawn a face, this call
    // would no longer be sure to return it.
    EXPECT_EQ(app.random(6, picotam::DrawDiceFace), 4) << "no prize face drawn";
    EXPECT_TRUE(holds(form->screen, kGoalPlace, form->borg1, kGoalPicture));
    // Field 9 carried face 3 from the roll before, so it has to be restored along with the two
    // fields passed on the way.
    for (int p = 9; p <= 11; ++p)
        EXPECT_TRUE(holds(form->screen, kField[p], form->borg1, kPlain)) << "field " << p;
    EXPECT_TRUE(shown() == form->screen);

    // Practice mode: the finished track stays, and the die is dead.
    const Surface after = form->screen;
    // A roll would start with the dice sound, so an unchanged request count shows that the press
    // set nothing off.
    const std::size_t dead = requestCount();
    pressNow(160, 120);
    EXPECT_EQ(requestCount(), dead);
    EXPECT_TRUE(form->screen == after);
    EXPECT_EQ(form->koma, kGoal);
    EXPECT_TRUE(window().enabled());
    EXPECT_FALSE(form->BitBtn1->visible());
    EXPECT_FALSE(form->BitBtn2->visible());
}

}  // namespace
