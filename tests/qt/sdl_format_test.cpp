// The audio formats of SDL and those of the voice, one for the other: the
// device's format reaches the voice unchanged, or the player asks SDL for
// one the voice can write.

#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/qt/sdl_sound.h"
#include "tests/support/printers.h"

namespace {

using platform::qt::sdlAudio;
using platform::qt::voiceFormat;
using Sample = platform::wave::Format::Sample;

// Each row goes through voiceFormat and its result back through sdlAudio, so a mapping wrong in
// either direction fails on its own row.
TEST(SdlFormat, EverySampleFormatOfSdlMapsToTheVoiceAndBack)
{
    struct Case {
        SDL_AudioFormat sdl;
        Sample sample;
        // False for the one-byte formats, which have no byte order; the comparison below still
        // includes it.
        bool bigEndian;
    } cases[] = {
        {AUDIO_U8, Sample::U8, false},      {AUDIO_S8, Sample::S8, false},      {AUDIO_U16LSB, Sample::U16, false},
        {AUDIO_U16MSB, Sample::U16, true},  {AUDIO_S16LSB, Sample::S16, false}, {AUDIO_S16MSB, Sample::S16, true},
        {AUDIO_S32LSB, Sample::S32, false}, {AUDIO_S32MSB, Sample::S32, true},  {AUDIO_F32LSB, Sample::F32, false},
        {AUDIO_F32MSB, Sample::F32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sdl);
        SDL_AudioSpec have{};
        have.format = c.sdl;
        have.channels = 6;
        have.freq = 48000;
        have.samples = 512;
        const auto format = voiceFormat(have);
        // Stops the test here on an empty result, since the lines below dereference it.
        ASSERT_TRUE(format);
        EXPECT_EQ(*format, (platform::wave::Format{c.sample, c.bigEndian, 6, 48000}));
        // SDL keeps the bits per sample in the format's low byte: AUDIO_S16LSB gives 16, so
        // sampleBytes must be 2.
        EXPECT_EQ(int(format->sampleBytes()) * 8, int(SDL_AUDIO_BITSIZE(c.sdl)));
        const SDL_AudioSpec back = sdlAudio(*format);
        EXPECT_EQ(back.format, c.sdl);
        EXPECT_EQ(back.channels, 6);
        EXPECT_EQ(back.freq, 48000);
    }
}

TEST(SdlFormat, WhatTheVoiceCannotWriteHasNoFormat)
{
    // Each call below spoils one argument and keeps the other two usable, so a refusal points at
    // that argument.
    const auto audio = [](SDL_AudioFormat format, int channels, int rate) {
        SDL_AudioSpec s{};
        s.format = format;
        // The cast keeps 0 and 9 as they are, but 256 would wrap to 0.
        s.channels = Uint8(channels);
        s.freq = rate;
        return s;
    };
    EXPECT_FALSE(voiceFormat(audio(0x1234, 2, 44100)));
    EXPECT_FALSE(voiceFormat(audio(AUDIO_S16SYS, 0, 44100)));
    // Six channels pass in the test above, so the limit lies between 6 and 8.
    EXPECT_FALSE(voiceFormat(audio(AUDIO_S16SYS, 9, 44100)));
    EXPECT_FALSE(voiceFormat(audio(AUDIO_S16SYS, 2, 0)));
}

}  // namespace
