#pragma once
// Plays an audio source, looped, through the waveOut API: 16-bit PCM, the first two channels
// (or the one), fed from a thread of its own in buffers of about 90 ms.
#include <windows.h>

#include <memory>
#include <vector>

#include "standins/audio/audio_source.h"
#include "standins/audio/playback_clock.h"

class wave_out_output : public audio_output {
public:
    // Starts playing at once. Answers null when the machine has no output device or none
    // takes the format.
    static std::unique_ptr<wave_out_output> open(std::shared_ptr<const audio_source> source);
    ~wave_out_output() override;
    wave_out_output(const wave_out_output&) = delete;
    wave_out_output& operator=(const wave_out_output&) = delete;

    // waveOutGetPosition, in seconds of the source.
    double played_seconds() const override;
    void pause() override;
    void resume() override;
    void restart() override;

private:
    explicit wave_out_output(std::shared_ptr<const audio_source> source);
    static DWORD WINAPI feed_thread(void* self);
    void fill_and_write(WAVEHDR& header);  // with the lock held

    looping_source looped_;
    uint32_t out_channels_;
    HWAVEOUT device_ = nullptr;
    HANDLE buffer_done_ = nullptr;  // signalled by the device as each buffer finishes
    HANDLE thread_ = nullptr;
    volatile LONG quitting_ = 0;
    mutable CRITICAL_SECTION lock_;
    int64_t next_frame_ = 0;  // of the looped source, the first not yet written
    std::vector<float> scratch_;
    std::vector<std::vector<int16_t>> buffers_;
    std::vector<WAVEHDR> headers_;
};
