// The sound bank: where each file lands, what a short, long or missing file
// leaves, and the one voice.
#include "tests/support/game_fixture.h"

namespace {

using picotam::Sound;
using platform::headless::HeadlessSound;
using testsupport::GameTest;

std::string bytes(std::size_t n, char c) { return std::string(n, c); }

// Regions lie back to back with one spare byte after each: the first fills 0 to 5599, byte 5600 is
// the gap, and the next starts at 5601. All folder changes come before start(), which reads the
// files.
TEST_F(GameTest, BankHoldsEachFileAtItsOffsetCutAtItsCap)
{
    // 400 bytes too many: uncut, they would run over the gap at 5600 and into the region at 5601.
    folder.write("s1.wav", bytes(6000, 'a'));  // longer than its cap
    folder.write("pin.wav", bytes(100, 'p'));  // short
    folder.remove("ton.wav");                  // missing
    start();
    const auto& b = form->wavbuf;
    EXPECT_EQ(b[0], 'a');
    EXPECT_EQ(b[5599], 'a');
    EXPECT_EQ(b[5600], 0);  // the byte between regions stays zero
    EXPECT_EQ(std::string(b.begin() + 5601, b.begin() + 5601 + 16), folder.read("s2.wav").substr(0, 16));
    EXPECT_EQ(b[26507], 'p');
    EXPECT_EQ(b[26606], 'p');
    // 26507 + 100 = 26607, so from there on nothing has been written.
    EXPECT_TRUE(std::all_of(b.begin() + 26607, b.end(), [](std::uint8_t v) { return v == 0; }));
    EXPECT_TRUE(std::all_of(b.begin() + 14103, b.begin() + 14103 + 2700, [](std::uint8_t v) { return v == 0; }));
    // Every gap byte is zero.
    for (std::size_t gap : {5600u, 11201u, 14102u, 16803u, 19004u, 23505u, 26506u})
        EXPECT_EQ(b[gap], 0) << gap;
    // A missing sound file is no error, unlike a missing picture, which stops start-up.
    EXPECT_TRUE(app.errors().empty());
}

TEST_F(GameTest, EachOperationPlaysItsRegion)
{
    start();
    // Drops whatever start-up requested, so back() can only see requests made below.
    app.headlessSound().clearRequests();
    using Kind = HeadlessSound::Kind;
    const struct {
        void (picotam::TForm1::*op)();
        Sound sound;
        Kind kind;
        // The size asked for is the region's whole cap, whatever the file's length; a stop carries
        // 0.
        std::size_t cap;
    } cases[] = {
        {&picotam::TForm1::son1, Sound::Spin, Kind::Loop, 5600},
        {&picotam::TForm1::soff1, Sound::Spin, Kind::Stop, 0},
        {&picotam::TForm1::ton, Sound::Strike, Kind::Once, 2700},
        {&picotam::TForm1::baron, Sound::Meter, Kind::Loop, 2200},
        {&picotam::TForm1::baroff, Sound::Meter, Kind::Stop, 0},
        {&picotam::TForm1::hikoon, Sound::Flight, Kind::Loop, 4500},
        {&picotam::TForm1::hikooff, Sound::Flight, Kind::Stop, 0},
        {&picotam::TForm1::sai, Sound::Dice, Kind::Once, 3000},
        {&picotam::TForm1::pin, Sound::Click, Kind::Once, 2800},
    };
    for (const auto& c : cases) {
        (form.get()->*c.op)();
        // Requests pile up over the cases. Neighbouring rows differ in image or kind, so an
        // operation that requests nothing fails against the row before it.
        const auto& r = app.headlessSound().requests().back();
        EXPECT_EQ(r.image, sound(c.sound));
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.size, c.cap);
    }
    // The 7 shows that a nonzero result other than 1 also picks the winning sound.
    for (const auto& [win, s, cap] :
         {std::tuple{1, Sound::Win, 5600u}, std::tuple{0, Sound::Lose, 2900u}, std::tuple{7, Sound::Win, 5600u}}) {
        form->oto(win);
        EXPECT_EQ(app.headlessSound().requests().back().image, sound(s)) << win;
        EXPECT_EQ(app.headlessSound().requests().back().kind, Kind::Once);
        EXPECT_EQ(app.headlessSound().requests().back().size, cap);
    }
}

TEST_F(GameTest, OneVoiceAClickEndsALoopAndAStopOnlyEndsItsOwnSound)
{
    start();
    form->son1();
    form->pin();
    // Fatal on failure, because the next line dereferences current().
    ASSERT_TRUE(app.headlessSound().current());
    EXPECT_EQ(app.headlessSound().current()->image, sound(Sound::Click));
    form->soff1();  // not the spin's turn any more: the click is left alone
    EXPECT_EQ(app.headlessSound().current()->image, sound(Sound::Click));
    // The loop replaces the click, so this time the stop names the sound that is playing and ends
    // it.
    form->baron();
    form->baroff();
    EXPECT_FALSE(app.headlessSound().current());
    form->baroff();  // nothing playing: nothing happens
    EXPECT_FALSE(app.headlessSound().current());
}

}  // namespace
