#pragma once
// The frame benchmarks' cases and their renderer: a ready spectrum that moves 10 ms on with
// every frame, laid out for the case's size and rate.
#include <cstdint>
#include <string>

#include "engine/spectrum_renderer.h"
#include "host/service_lookup.h"
#include "standins/ready_spectrum.h"
#include "standins/service_registry.h"
#ifndef _WIN32
#include "tests/support/recording_gdi.h"
#endif

struct frame_case {
    int32_t width, height;
    uint32_t rate, channels;
    std::string name() const {
        return std::to_string(width) + "x" + std::to_string(height) + "@" + std::to_string(rate);
    }
};

inline const frame_case frame_cases[] = {
    {256, 16, 44100, 2},
    {1000, 64, 44100, 2},
    {20000, 64, 192000, 2},  // wide enough that every zone is capped by its bins
};

struct renderer_fixture {
    explicit renderer_fixture(const frame_case& c) {
#ifndef _WIN32
        recording_gdi::reset();
#endif
        stream = ready_spectrum_stream::make(c.rate, c.channels, 0.01);  // 10 ms further per frame
        registry.add(vis_service_class,
                     [this] { return static_cast<counted_object*>(ready_spectrum_service::make(stream).detach()); });
        set_current_host_api(&registry);
        renderer_set_defaults(renderer);
        renderer_init(renderer);
        renderer_resize(renderer, c.width, c.height);
        renderer_update(renderer, false);  // the first spectrum sets the rate and the layout
        renderer_update(renderer, false);
    }
    ~renderer_fixture() {
        renderer_free(renderer);
        set_current_host_api(nullptr);
    }
    service_registry registry;
    counted_ptr<ready_spectrum_stream> stream;
    spectrum_renderer renderer;
};
