#pragma once
// Where the stand-in player is in its playback: playing, paused (the position stands still)
// or stopped (no position; playing again starts from 0).
#include <chrono>
#include <functional>

enum class playback_state { playing, paused, stopped };

class playback_clock {
public:
    virtual ~playback_clock() = default;
    virtual playback_state state() const = 0;
    // Seconds played since the start, not wrapped round a loop; 0 while stopped.
    virtual double position() const = 0;
};

// Set by hand: for tests and headless rendering.
class manual_clock : public playback_clock {
public:
    playback_state state() const override { return state_; }
    double position() const override { return state_ == playback_state::stopped ? 0.0 : position_; }

    void set(playback_state state, double position) { state_ = state; position_ = position; }
    void set_position(double position) { position_ = position; }

private:
    playback_state state_ = playback_state::playing;
    double position_ = 0.0;
};

// A clock the user drives: play, pause and stop.
class controlled_clock : public playback_clock {
public:
    virtual void play() = 0;   // from paused: goes on where it stood; from stopped: from 0
    virtual void pause() = 0;  // only while playing
    virtual void stop() = 0;
    void toggle_pause();       // playing and paused swap; stopped starts playing
};

// Runs with the steady clock (or the given time source) while playing.
class realtime_clock : public controlled_clock {
public:
    using time_point = std::chrono::steady_clock::time_point;
    using time_source = std::function<time_point()>;

    // Starts playing from 0.
    explicit realtime_clock(time_source now = [] { return std::chrono::steady_clock::now(); });

    playback_state state() const override { return state_; }
    double position() const override;

    void play() override;
    void pause() override;
    void stop() override;

private:
    time_source now_;
    playback_state state_ = playback_state::playing;
    time_point started_;  // while playing: when position 0 was (shifted by pauses)
    double held_ = 0.0;   // while paused: the position
};

// The sound output as a clock sees it: how far it has played, and the controls that move it.
class audio_output {
public:
    virtual ~audio_output() = default;
    virtual double played_seconds() const = 0;  // since the last restart; stands still while paused
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void restart() = 0;  // silent, at position 0, waiting for resume()
};

// Follows a sound output, as a player's clock does: the position is what the output reports
// as played. Pause, stop and play drive the output. Starts playing from 0.
class output_clock : public controlled_clock {
public:
    explicit output_clock(audio_output& output) : output_(output) {}

    playback_state state() const override { return state_; }
    double position() const override { return state_ == playback_state::stopped ? 0.0 : output_.played_seconds(); }

    void play() override;
    void pause() override;
    void stop() override;

private:
    audio_output& output_;
    playback_state state_ = playback_state::playing;
};
