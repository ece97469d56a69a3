// Sound output of a player through SDL2: one audio device per player, fed by
// a callback that pulls signed 16-bit interleaved samples.
//
// SDL's audio subsystem is reference counted: every player holds at most one
// reference (TSdlAudio), so closing one player never silences another.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace fw::engine {

// One reference to SDL's audio subsystem.
class TSdlAudio {
  public:
    TSdlAudio() = default;
    ~TSdlAudio() { Release(); }
    TSdlAudio(const TSdlAudio&) = delete;
    TSdlAudio& operator=(const TSdlAudio&) = delete;

    // Starts the subsystem when this object holds no reference yet.
    bool Acquire(QString* error);
    void Release();
    bool Held() const { return held_; }

  private:
    bool held_ = false;
};

class TAudioOutput {
  public:
    // Fills exactly `bytes` bytes; runs on SDL's audio thread.
    using Pull = std::function<void(uint8_t* stream, int bytes)>;

    TAudioOutput() = default;
    ~TAudioOutput() { Close(); }
    TAudioOutput(const TAudioOutput&) = delete;
    TAudioOutput& operator=(const TAudioOutput&) = delete;

    // Opens a device (paused) for the wanted rate and channel count; the
    // device may choose others (see SampleRate(), Channels()). Needs a held
    // TSdlAudio.
    bool Open(int sampleRate, int channels, Pull pull, QString* error);
    // Stops the device; returns after a callback in progress has finished.
    void Close();
    void SetPaused(bool paused);
    bool IsOpen() const { return device_ != 0; }

    int SampleRate() const { return rate_; }
    int Channels() const { return channels_; }
    int BytesPerSecond() const { return rate_ * channels_ * 2; }
    // Bytes the device holds per buffer (what it still plays after a callback).
    int BufferBytes() const { return bufferBytes_; }

  private:
    static void Callback(void* self, uint8_t* stream, int bytes);
    uint32_t device_ = 0;
    Pull pull_;
    int rate_ = 0;
    int channels_ = 0;
    int bufferBytes_ = 0;
};

// Copies signed 16-bit samples at a volume of 0..128 (128: unchanged);
// muted output is silence.
void MixSamples(int16_t* dst, const int16_t* src, int count, int volume, bool mute);

}  // namespace fw::engine
