// The hammer game: deal and spin the column, run the power meter, strike,
// fly the puck to the slot the meter chose, and settle the landing.
#include "app/form1.h"

#include "game/said.h"
#include "media/board.h"
#include "platform/platform.h"

namespace picotam {

using platform::biMinimize;

void TForm1::s0kaiten()
{
    // Clearing every slot first keeps faces of the previous deal from counting as taken.
    for (int i = 1; i <= kSlots; ++i)
        dat[i] = -1;
    for (int i = 1; i <= kSlots; ++i) {
        int f = 0;
        bool taken = true;
        // Redraws until the face is not in the column yet, so no face appears twice. This ends
        // only if there are at least as many faces as slots. Slot i itself still holds -1 and
        // cannot match.
        while (taken) {
            f = random(kFaces, DrawDeal);
            taken = false;
            for (int j = 1; j <= i; ++j)
                taken = taken || dat[j] == f;
        }
        dat[i] = f;
    }
    son1();
    // Timer2 flickers the column until Timer1 ticks once; that tick stops both and starts the
    // meter.
    Timer1->setEnabled(true);
    Timer2->setEnabled(true);
}

void TForm1::Timer2Timer()
{
    // The faces shown while spinning are drawn for display only; the deal in dat stays as it is.
    for (int i = 1; i <= kSlots; ++i)
        platform::blit(screen, slotRect(i), borg00, plainFace(random(kFaces, DrawFlicker)));
    present();
}

void TForm1::Timer1Timer()
{
    soff1();
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    dat[kDatMeter] = 1;
    Timer3->setEnabled(true);
    BitBtn1->setVisible(true);
    BitBtn2->setVisible(true);
    BitBtn2->setTop(kButtonInPlayTop);
    BitBtn2->setEnabled(true);
    s0phari();
    present();
    baron();
    N1->setEnabled(false);
    say(said::kHitReady);
    speak();
}

void TForm1::Timer3Timer()
{
    const int k = dat[kDatMeter];
    platform::blit(screen, kMeter, borg00, meterFrame(k));
    // Stores the frame for the next tick, so dat is one ahead of the frame on screen. After
    // kMeterFrames it wraps to 1.
    dat[kDatMeter] = k + 1 > kMeterFrames ? 1 : k + 1;
    present();
}

void TForm1::BitBtn1Click()
{
    s0kaiten();
    BitBtn1->setTop(kStartParkedTop);
    BitBtn1->setEnabled(false);
    BitBtn1->setVisible(false);
    BitBtn2->setVisible(false);
}

void TForm1::BitBtn2Click()
{
    dat[kDatHits] = dat[kDatHits] + 1;
    BitBtn2->setEnabled(false);
    BitBtn2->setTop(kHitParkedTop);
    // The meter must stop before utu, whose delays could otherwise let a tick move the value that
    // decides the slot.
    Timer3->setEnabled(false);
    N1->setEnabled(false);
    baroff();
    ton();
    utu();
    patari();
    // Read after utu, which has set the meter back to the frame the player saw. Face 0 is the
    // miss; any other face is also the index of its mini-game.
    const int f = dat[slotOfMeter()];
    oto(f != 0 ? 1 : 0);
    if (f == 0) {
        say(said::kMiss);
        point = point - kMissCost;
        ptset(point);
        delay(kLandingPause);
    } else {
        delay(kLandingPause);
        form_.setBorderIcons(biMinimize);
        mode = hammerMode(f);
        (this->*miniGames[std::size_t(f)].stageEntry)();
    }
    // Both outcomes end here. The whole board is redrawn first, so the points and hits have to be
    // painted again before the next deal.
    platform::drawWhole(screen, 0, 0, borg0);
    BitBtn1->setVisible(false);
    BitBtn2->setVisible(false);
    ptset(point);
    ktset(dat[kDatHits]);
    s0kaiten();
    BitBtn2->setTop(kButtonInPlayTop);
    BitBtn2->setEnabled(true);
}

void TForm1::utu()
{
    // Undoes the step Timer3 took after drawing: a stored 5 becomes 4, and a stored 1 means the
    // last frame was showing.
    dat[kDatMeter] = dat[kDatMeter] == 1 ? kMeterFrames : dat[kDatMeter] - 1;
    const int L = dat[kDatMeter];
    const int b = L == kMeterFrames ? 9 : 20;  // the puck overshoots its slot by b pixels
    const int D = 40 * L + b;
    platform::blit(screen, puckCell(kPuckStartTop), borg00, kPuckBackground);
    // The steps shrink, so the puck slows down as it rises. With L = 3, D is 140 and the puck
    // stands 42, 84, 112, 126 and 140 pixels above its start, then settles at 120.
    for (int tenths : {3, 6, 8, 9, 10}) {
        const int y = kPuckStartTop - tenths * D / 10;
        platform::blit(screen, puckCell(y), borg00, kPuck);
        present();
        delay(kPuckHold);
        platform::blit(screen, puckCell(y), borg00, kPuckBackground);
    }
    platform::blit(screen, puckCell(kPuckStartTop - 40 * L), borg00, kPuck);
    present();
}

void TForm1::patari()
{
    const int s = slotOfMeter();
    platform::blit(screen, slotRect(s), borg00, litFace(dat[s]));
    present();
}

void TForm1::N10Click()
{
    // Stops the meter before dealing again, so no tick draws it over the new spin.
    Timer3->setEnabled(false);
    baroff();
    mode = 0;
    platform::drawWhole(screen, 0, 0, borg0);
    ptset(point);
    BitBtn1->setVisible(false);
    BitBtn2->setVisible(false);
    N1->setEnabled(false);
    s0kaiten();
}

}  // namespace picotam
