#pragma once
// The soak's schedule: a seeded random run of what a user, the panel framework and the player
// do to the preview's panels while they play. Each step is one action: the frame resized,
// shown, hidden or minimised; a panel shown or hidden, created or destroyed; a settings dialog
// opened or closed, or one of its controls changed (frame style, ticks, either colour by
// trackbar or typed value); settings imported (also damaged, or from a reader that raises) and
// exported (also to a writer that raises); playback paused, stopped, sought; the gain changed;
// the player made to fail its calls for a while. The same seed gives the same actions in the
// same order; when each runs depends on the clock.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "standins/audio/playback_clock.h"

class component_loader;
class panel_interface;
class panel_frame;
class service_registry;
struct player_failures;
struct spectrum_level;

// splitmix64: the same numbers from a seed on every machine and compiler.
class soak_random {
public:
    explicit soak_random(uint64_t seed) : state_(seed) {}
    uint64_t next();
    int below(int count) { return int(next() % uint64_t(count)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    double uniform();  // in [0, 1)
    bool chance(double p) { return uniform() < p; }

private:
    uint64_t state_;
};

// The stand-in player's real-time clock, which the soak also seeks.
class soak_clock : public controlled_clock {
public:
    playback_state state() const override { return inner_.state(); }
    double position() const override;
    void play() override { inner_.play(); }
    void pause() override { inner_.pause(); }
    void stop() override;
    // Moves a playing or paused position to `seconds`; a stopped clock stays at 0.
    void seek(double seconds);

private:
    realtime_clock inner_;
    double offset_ = 0.0;
};

// What the schedule acts on, and the state it returns to when it settles.
struct soak_world {
    panel_frame& frame;
    const component_loader& loader;
    service_registry& registry;
    soak_clock& clock;
    spectrum_level& level;
    player_failures& failures;
    int panels;             // the starting number of panels
    int width, height;      // the frame's starting client size
    bool automatic_gain;
    float fixed_gain;
};

class soak_schedule {
public:
    soak_schedule(const soak_world& world, uint64_t seed) : world_(world), random_(seed) {}

    // Runs one action; answers the milliseconds to wait before the next.
    int step();
    // Back to the starting state, so that figures taken now compare with earlier ones: the
    // player's calls succeed, every dialog is closed, the starting number of panels, each with
    // a stream, shown in the frame at its starting size, playing; posted messages handled, and
    // every stream has answered a spectrum since the settling began.
    void settle();

    long steps() const { return steps_; }
    // The action running now, or the last one; read from any thread.
    const char* current_action() const { return current_.load(); }
    // How many times each action ran, as "resize 812, seek 97, ...".
    std::string action_counts() const;

private:
    void act(int action);
    void resize_frame();
    void change_frame_state();
    void toggle_panel();
    void open_dialog();
    void close_dialog();
    void change_in_dialog(int action);
    void import_settings();
    void export_settings();
    void create_panel();
    void destroy_panel();
    void remove_panel(const panel_interface* panel);
    void fail_player();
    void repaint();

    soak_world world_;
    soak_random random_;
    long steps_ = 0;
    int failing_steps_ = 0;  // the player fails for this many more steps
    // Panels made while the player failed to open streams: they play nothing, and hold less.
    std::vector<const panel_interface*> streamless_;
    std::map<std::string, long> counts_;
    std::atomic<const char*> current_{"none yet"};
};
