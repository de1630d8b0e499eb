#pragma once
// The stand-in player's automatic gain, as desktop visualisers offer it: it holds the loudest
// magnitude of the recent spectra, rising at once to a louder one and falling slowly when the
// music gets quieter, and answers the gain that brings the held magnitude to `held_goal`.
class auto_gain {
public:
    // How fast the held magnitude falls over playback time: 3 dB a second, so that a quiet
    // passage comes up over a few seconds while a beat or a tremolo does not pump the picture.
    static constexpr double fall_db_per_second = 3.0;
    // On the level scale +8 dB reads 1.1, seven eighths of the panel's height: the loudest bar
    // stands tall with room above it.
    static constexpr double held_goal = 2.5;
    // The most it raises: quieter than -60 dB (digital silence, a fade's end) stays dark.
    static constexpr float highest = 1000.0f;

    // Takes the loudest magnitude of a spectrum (before any gain) at `time`, a playback time
    // in seconds. The held magnitude falls first by the time gone since the last spectrum;
    // a time that went back (the loop point) or stood lets it keep its value.
    void observe(float loudest, double time);
    float gain() const;
    float held() const { return float(held_); }

private:
    double held_ = 0.0;
    double last_time_ = 0.0;
    bool seen_ = false;
};
