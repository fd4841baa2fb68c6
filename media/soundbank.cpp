// The sound bank: eight wave files read once into one byte array at fixed
// offsets, and the play and stop operations over it. One voice: starting a
// sound ends whatever plays.
#include "app/form1.h"

#include "media/soundbank.h"
#include "platform/file.h"
#include "platform/platform.h"

namespace picotam {

namespace {

const SoundRegion& region(Sound s) { return kSoundRegions[static_cast<std::size_t>(s)]; }

}  // namespace

void TForm1::lwf()
{
    for (const SoundRegion& r : kSoundRegions) {
        // A missing sound is silence, and so is anything but a regular file
        // (a FIFO, a directory, a device): nothing there can hold start-up.
        platform::DataFile file(r.file);
        file.read(wavbuf.data() + r.first, r.cap);
    }
}

namespace {

void playOnce(TForm1& f, Sound s) { f.app().sound().playOnce(f.wavbuf.data() + region(s).first, region(s).cap); }
void playLoop(TForm1& f, Sound s) { f.app().sound().playLoop(f.wavbuf.data() + region(s).first, region(s).cap); }
void stop(TForm1& f, Sound s) { f.app().sound().stop(f.wavbuf.data() + region(s).first); }

}  // namespace

void TForm1::son1() { playLoop(*this, Sound::Spin); }
void TForm1::soff1() { stop(*this, Sound::Spin); }
void TForm1::ton() { playOnce(*this, Sound::Strike); }
void TForm1::baron() { playLoop(*this, Sound::Meter); }
void TForm1::baroff() { stop(*this, Sound::Meter); }
void TForm1::hikoon() { playLoop(*this, Sound::Flight); }
void TForm1::hikooff() { stop(*this, Sound::Flight); }
void TForm1::sai() { playOnce(*this, Sound::Dice); }
void TForm1::pin() { playOnce(*this, Sound::Click); }
void TForm1::oto(std::int32_t win) { playOnce(*this, win != 0 ? Sound::Win : Sound::Lose); }

}  // namespace picotam
