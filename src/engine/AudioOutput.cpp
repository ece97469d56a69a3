/*
 * Plays sound through SDL2. TSdlAudio keeps at most one reference to SDL's audio subsystem through
 * held_, and TAudioOutput opens one playback device per object, which needs such a reference held
 * first. SDL calls the static Callback on its own audio thread, and Callback forwards to the
 * stored pull function or writes silence. A single mutex puts every subsystem start and stop, and
 * every device open and close, in one sequence. MixSamples scales 16-bit samples by a volume from
 * 0 to 128.
 */
#include "engine/AudioOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace fw::engine {
namespace {

// SDL's subsystem counting is not meant for concurrent callers.
std::mutex& SdlMutex() {
    // A function-local static is built once, on first use, and C++ makes that first use
    // thread-safe.
    static std::mutex m;
    return m;
}

}  // namespace

bool TSdlAudio::Acquire(QString* error) {
    // A second Acquire while a reference is held adds nothing, so one Release always balances it.
    if (held_) return true;
    std::lock_guard lock(SdlMutex());
    // The program handles its own signals; SDL must not take SIGINT/SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = QString("Could not initialize SDL audio: %1").arg(SDL_GetError());
        return false;
    }
    held_ = true;
    return true;
}

void TSdlAudio::Release() {
    if (!held_) return;
    std::lock_guard lock(SdlMutex());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    held_ = false;
}

bool TAudioOutput::Open(int sampleRate, int channels, Pull pull, QString* error) {
    // Reopening replaces the old device, and any callback it was running has finished before the
    // new one opens.
    Close();
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate;
    wanted.format = AUDIO_S16SYS;
    // Only mono or stereo is asked for; for example 6 becomes 2 and 0 becomes 1.
    wanted.channels = Uint8(std::clamp(channels, 1, 2));
    // About 23 ms at 44.1 kHz: small enough for a tight clock, large enough
    // for the callback never to run dry.
    wanted.samples = 1024;
    wanted.callback = &TAudioOutput::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // The pull function is stored before the device opens, so the callback finds it once the
    // device is unpaused; each failure path below clears it again.
    pull_ = std::move(pull);
    std::lock_guard lock(SdlMutex());
    // The rate and channel count may differ from what was asked. The format may not, and the check
    // below still refuses anything but native-endian signed 16-bit.
    const SDL_AudioDeviceID dev =
        SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (dev == 0) {
        if (error) *error = QString("Could not open an audio device: %1").arg(SDL_GetError());
        pull_ = nullptr;
        return false;
    }
    if (obtained.format != AUDIO_S16SYS || obtained.channels < 1 || obtained.freq <= 0) {
        SDL_CloseAudioDevice(dev);
        if (error) *error = QString("The audio device offers no usable sample format.");
        pull_ = nullptr;
        return false;
    }
    device_ = dev;
    rate_ = obtained.freq;
    channels_ = obtained.channels;
    // The size is in bytes per buffer; for example 1024 samples × 2 channels × 2 bytes gives 4096.
    bufferBytes_ = int(obtained.size);
    return true;
}

void TAudioOutput::Close() {
    if (!device_) return;
    {
        // Closing waits for the device thread, and with it for a running callback.
        std::lock_guard lock(SdlMutex());
        SDL_CloseAudioDevice(device_);
    }
    device_ = 0;
    // pull_ is cleared only after the device is closed, so a callback never sees it change during
    // a call.
    pull_ = nullptr;
}

void TAudioOutput::SetPaused(bool paused) {
    // This does nothing while no device is open.
    if (device_) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void TAudioOutput::Callback(void* self, uint8_t* stream, int bytes) {
    auto* out = static_cast<TAudioOutput*>(self);
    if (out->pull_)
        out->pull_(stream, bytes);
    else
        memset(stream, 0, size_t(bytes));
}

void MixSamples(int16_t* dst, const int16_t* src, int count, int volume, bool mute) {
    volume = std::clamp(volume, 0, SDL_MIX_MAXVOLUME);
    if (mute || volume == 0) {
        memset(dst, 0, size_t(count) * sizeof(int16_t));
    } else if (volume == SDL_MIX_MAXVOLUME) {
        if (dst != src) memcpy(dst, src, size_t(count) * sizeof(int16_t));
    } else {
        // Integer division truncates toward zero. For example, 1000 at volume 64 gives 500, and -3
        // gives -1. The product stays within int, since 32767 × 128 fits.
        for (int i = 0; i < count; ++i) dst[i] = int16_t(int(src[i]) * volume / SDL_MIX_MAXVOLUME);
    }
}

}  // namespace fw::engine
