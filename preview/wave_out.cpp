/*
 * Keeps a waveOut device playing by cycling a fixed set of buffers: open() prepares and queues
 * them all, then feed_thread refills whichever the device has finished, taking the next frames
 * through fill_and_write. The lock guards the headers, scratch_ and next_frame_, which the feeding
 * thread shares with restart(). The position comes from the device itself and counts on across
 * loops rather than wrapping.
 */
#include "preview/wave_out.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t buffer_count = 4;
// At 44100 Hz a buffer lasts about 93 ms, so the four together queue about 372 ms.
constexpr size_t buffer_frames = 4096;
}  // namespace

wave_out_output::wave_out_output(std::shared_ptr<const audio_source> source)
    : looped_(std::move(source)), out_channels_(std::min<uint32_t>(looped_.channels(), 2)) {
    InitializeCriticalSection(&lock_);
}

std::unique_ptr<wave_out_output> wave_out_output::open(std::shared_ptr<const audio_source> source) {
    if (waveOutGetNumDevs() == 0 || source->channels() == 0 || source->sample_rate() == 0) return nullptr;
    std::unique_ptr<wave_out_output> output(new wave_out_output(std::move(source)));
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = WORD(output->out_channels_);
    format.nSamplesPerSec = output->looped_.sample_rate();
    format.wBitsPerSample = 16;
    format.nBlockAlign = WORD(format.nChannels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    output->buffer_done_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!output->buffer_done_ ||
        waveOutOpen(&output->device_, WAVE_MAPPER, &format, DWORD_PTR(output->buffer_done_), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
        // The destructor also cleans up after a failed open, and null tells it that there is no
        // device to reset or close.
        output->device_ = nullptr;
        return nullptr;
    }
    output->scratch_.resize(buffer_frames * output->looped_.channels());
    // The device holds pointers into buffers_ and headers_ while it plays, so neither may be
    // resized after this.
    output->buffers_.assign(buffer_count, std::vector<int16_t>(buffer_frames * output->out_channels_));
    output->headers_.assign(buffer_count, WAVEHDR{});
    for (size_t i = 0; i < buffer_count; ++i) {
        WAVEHDR& header = output->headers_[i];
        header.lpData = reinterpret_cast<LPSTR>(output->buffers_[i].data());
        header.dwBufferLength = DWORD(output->buffers_[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(output->device_, &header, sizeof header);
    }
    EnterCriticalSection(&output->lock_);
    for (WAVEHDR& header : output->headers_) output->fill_and_write(header);
    LeaveCriticalSection(&output->lock_);
    output->thread_ = CreateThread(nullptr, 0, feed_thread, output.get(), 0, nullptr);
    if (!output->thread_) return nullptr;
    return output;
}

wave_out_output::~wave_out_output() {
    if (thread_) {
        // The flag is set before the event, so the woken thread sees it and ends without waiting
        // out its timeout.
        InterlockedExchange(&quitting_, 1);
        SetEvent(buffer_done_);
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    if (device_) {
        // The reset hands back buffers still queued, which could not be unprepared otherwise.
        waveOutReset(device_);
        for (WAVEHDR& header : headers_)
            if (header.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(device_, &header, sizeof header);
        waveOutClose(device_);
    }
    if (buffer_done_) CloseHandle(buffer_done_);
    DeleteCriticalSection(&lock_);
}

void wave_out_output::fill_and_write(WAVEHDR& header) {
    const uint32_t in_channels = looped_.channels();
    looped_.read(next_frame_, buffer_frames, scratch_.data());
    next_frame_ += int64_t(buffer_frames);
    auto* out = reinterpret_cast<int16_t*>(header.lpData);
    for (size_t f = 0; f < buffer_frames; ++f)
        for (uint32_t c = 0; c < out_channels_; ++c) {
            const float v = scratch_[f * in_channels + c];
            // NaN would pass through the clamp and has no defined rounding, so it becomes silence;
            // 1.0 gives 32767 and -1.0 gives -32767.
            const float clamped = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
            out[f * out_channels_ + c] = int16_t(std::lround(clamped * 32767.0f));
        }
    header.dwFlags &= ~DWORD(WHDR_DONE);
    waveOutWrite(device_, &header, sizeof header);
}

DWORD WINAPI wave_out_output::feed_thread(void* self_pointer) {
    auto& self = *static_cast<wave_out_output*>(self_pointer);
    while (!self.quitting_) {
        WaitForSingleObject(self.buffer_done_, 100);
        EnterCriticalSection(&self.lock_);
        // Several buffers may finish on one signal, so all headers are checked; whichever is
        // refilled first takes the next frames.
        for (WAVEHDR& header : self.headers_)
            if (!self.quitting_ && (header.dwFlags & WHDR_DONE)) self.fill_and_write(header);
        LeaveCriticalSection(&self.lock_);
    }
    return 0;
}

double wave_out_output::played_seconds() const {
    MMTIME time = {};
    time.wType = TIME_SAMPLES;
    EnterCriticalSection(&lock_);
    const MMRESULT result = waveOutGetPosition(device_, &time, sizeof time);
    LeaveCriticalSection(&lock_);
    if (result != MMSYSERR_NOERROR) return 0.0;
    const double rate = looped_.sample_rate();
    // The device may answer in another unit than the one asked for: 176400 bytes of 44100 Hz
    // stereo are 1 s.
    if (time.wType == TIME_SAMPLES) return time.u.sample / rate;
    if (time.wType == TIME_BYTES) return time.u.cb / (rate * out_channels_ * 2);
    return 0.0;
}

void wave_out_output::pause() { waveOutPause(device_); }

void wave_out_output::resume() { waveOutRestart(device_); }

// Leaves the device paused at the start until resume(). The lock is held throughout, as the reset
// marks the buffers done and the feeding thread could otherwise refill them from the old position.
void wave_out_output::restart() {
    EnterCriticalSection(&lock_);
    waveOutPause(device_);
    waveOutReset(device_);  // returns every buffer and sets the position to 0
    next_frame_ = 0;
    for (WAVEHDR& header : headers_) fill_and_write(header);
    waveOutPause(device_);
    LeaveCriticalSection(&lock_);
}
