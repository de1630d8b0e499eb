#include "engine/spectrum_renderer.h"

#include "host/exceptions.h"
#include "host/host_call.h"
#include "host/service_lookup.h"

namespace {
// The playback time goes back to the host as it came, in the host's floating-point state
// (host/fpu_state.h): copied in integer registers, since an x87 load and store of it would
// trap on a denormal or a signalling NaN where the host unmasked those exceptions.
#ifdef __i386__
[[gnu::target("general-regs-only"), gnu::noipa]]
#endif
bool fetch_spectrum(vis_stream& stream, audio_block& block, const double& time, uint32_t fft_size) {
    return stream.get_spectrum(block, time, fft_size);
}

constexpr int32_t first_width = 256;
constexpr int32_t first_height = 16;
constexpr uint32_t default_layout_rate = 48000;
constexpr uint32_t default_fft_size = 2048;
constexpr uint32_t min_usable_rate = 2;  // below this there is no half rate to lay out over

// False after a bitmap or array could not be made; that stops drawing and makes the next
// renderer_layout build everything again.
bool layout_ready(const spectrum_renderer& r) {
    return r.pixels && r.column_end_bins && r.bar_scratch && r.peak_scratch;
}

void forget_bitmap(spectrum_renderer& r) {
    r.dib = nullptr;
    r.old_bitmap = nullptr;
    r.pixels = nullptr;
}

// Deselects the DIB from the memory DC, which lives on, and deletes it.
void release_bitmap(spectrum_renderer& r) {
    if (r.dib) {
        // GDI does not delete a bitmap that is still selected into a DC, so the former one goes
        // back first.
        if (r.memory_dc && r.old_bitmap) gdi::select_object(r.memory_dc, r.old_bitmap);
        gdi::delete_object(r.dib);
    }
    forget_bitmap(r);
}

void select_bitmap(spectrum_renderer& r) {
    // A set old_bitmap marks the DIB as selected; selecting again would overwrite it with the DIB
    // itself.
    if (r.memory_dc && r.dib && !r.old_bitmap) r.old_bitmap = gdi::select_object(r.memory_dc, r.dib);
}

void drop_column_map(spectrum_renderer& r) {
    r.column_end_bins.reset();
    r.bar_scratch.reset();
    r.peak_scratch.reset();
}

// Everything old is dropped before anything is made, so an allocation that throws leaves
// layout_ready false. The column arrays are made even when the DIB fails, because renderer_layout
// still writes the column map.
void make_bitmap(spectrum_renderer& r) {
    release_bitmap(r);
    drop_column_map(r);
    r.dib = gdi::create_dib(r.bitmap_width, r.bitmap_height, &r.pixels);
    if (!r.dib) r.pixels = nullptr;
    select_bitmap(r);
    r.column_end_bins.reset(new uint32_t[uint32_t(r.bitmap_width)]);
    r.bar_scratch.reset(new uint32_t[bar_scratch_per_column * size_t(uint32_t(r.bitmap_width))]);
    r.peak_scratch.reset(new float[uint32_t(r.bitmap_width)]);
}

void empty_block(spectrum_renderer& r) { r.block.set_data_size(0); }

// Needs layout_ready, which renderer_update checks first. Half the FFT size is passed on: 1024 for
// the default 2048.
void draw(spectrum_renderer& r) {
    const frame_target target{r.pixels,
                              uint32_t(r.bitmap_width),
                              uint32_t(r.bitmap_height),
                              r.column_end_bins.get(),
                              r.zone_last_column,
                              r.bar_scratch.get(),
                              r.peak_scratch.get()};
    const audio_block& block = r.block;
    const spectrum_values spectrum{block.data(), block.channel_count(), block.data_size()};
    r.draw_frame(target, spectrum, r.fft_size / 2, {r.max_color, r.display_color, r.show_ticks});
}

void open_stream(spectrum_renderer& r) {
    host_api* api = current_host_api();
    if (!api) throw exception_service_not_found();
    counted_ptr<vis_service> service;
    get_single_service(*api, vis_service_class, service);
    // The service reference goes with `service` either way.
    host_call([&] { service->open_stream(r.stream, 0); });
}
}  // namespace

void renderer_set_defaults(spectrum_renderer& r) {
    r.stream.reset();
    r.block.set_data_size(0);
    r.block.set_sample_rate(0);
    r.block.set_channels(0, 0);
    r.block.set_sample_count(0);
    r.dest_x = r.dest_y = 0;
    r.width = r.height = 0;
    r.bitmap_width = r.bitmap_height = 0;
    r.max_color = 0x00FFFFFF;
    r.display_color = 0;
    r.show_ticks = 1;
    r.memory_dc = nullptr;
    r.old_bitmap = nullptr;
    r.dib = nullptr;
    r.pixels = nullptr;
    drop_column_map(r);
    for (int32_t& column : r.zone_last_column) column = -1;
    r.layout_rate = default_layout_rate;
    r.fft_size = default_fft_size;
    // Negative means no spectrum is held as current, so even a playback time of 0 counts as new.
    r.last_time = -1.0;
    r.draw_frame = processor_frame_drawer();
}

void renderer_init(spectrum_renderer& r) {
    r.memory_dc = gdi::create_memory_dc();
    r.dest_x = 0;
    r.dest_y = 0;
    if (r.width != first_width || r.height != first_height) {
        r.width = first_width;
        r.height = first_height;
        renderer_layout(r);
        // There is no stream yet after the defaults, so this forced update draws an empty
        // spectrum.
        renderer_update(r, true);
    } else {
        // An early resize laid out 256 x 16 already, while there was no DC to hold the DIB.
        select_bitmap(r);
    }
    open_stream(r);
}

void renderer_resize(spectrum_renderer& r, int32_t width, int32_t height) {
    r.dest_x = 0;
    r.dest_y = 0;
    if (width == r.width && height == r.height) return;
    r.width = width;
    r.height = height;
    renderer_layout(r);
    renderer_update(r, true);
}

void renderer_layout(spectrum_renderer& r) {
    const zone_plan plan = plan_zones(r.width, r.height, r.layout_rate, r.fft_size);
    for (int zone = 0; zone < zone_count; ++zone) r.zone_last_column[zone] = plan.zone_last_column[zone];
    if (plan.columns != uint32_t(r.bitmap_width) || plan.rows != uint32_t(r.bitmap_height) || !layout_ready(r)) {
        r.bitmap_width = int32_t(plan.columns);
        r.bitmap_height = int32_t(plan.rows);
        make_bitmap(r);
    }
    // Refilled even when the bitmap is kept, since the rate or FFT size may have changed at the
    // same size.
    fill_column_end_bins(plan, r.layout_rate, r.fft_size, r.column_end_bins.get());
}

bool renderer_fetch(spectrum_renderer& r, bool force) {
    if (r.stream) {
        double time = 0.0;
        vis_stream& stream = *r.stream;
        if (!host_call([&] { return stream.get_playback_time(time); })) {
            if (r.last_time >= 0.0) {
                r.last_time = -1.0;
                empty_block(r);
                return true;
            }
        } else if (time != r.last_time &&
                   host_call([&] { return fetch_spectrum(stream, r.block, time, r.fft_size); })) {
            r.last_time = time;
            const uint32_t rate = r.block.sample_rate();
            if (rate < min_usable_rate) {
                // No frequency axis to map the bins onto: shown as no spectrum, layout kept.
                empty_block(r);
                return true;
            }
            if (rate != r.layout_rate || !layout_ready(r)) {
                r.layout_rate = rate;
                r.fft_size = fft_size_for_rate(rate);
                renderer_layout(r);
            }
            return true;
        }
    }
    empty_block(r);
    return force;
}

bool renderer_update(spectrum_renderer& r, bool force) {
    if (!renderer_fetch(r, force)) return false;
    if (!layout_ready(r)) return false;
    draw(r);
    return true;
}

void renderer_blit(const spectrum_renderer& r, gdi::dc target) {
    if (!r.memory_dc) return;
    gdi::stretch_blit(target, r.dest_x, r.dest_y, r.width, r.height, r.memory_dc, r.bitmap_width, r.bitmap_height);
}

bool renderer_restore_surface(spectrum_renderer& r) {
    const bool missing = !r.memory_dc || !layout_ready(r);
    if (!r.memory_dc) {
        r.memory_dc = gdi::create_memory_dc();
        select_bitmap(r);
    }
    if (!layout_ready(r)) renderer_layout(r);
    return missing;
}

// Can be called twice, as each handle is nulled once deleted.
void renderer_free(spectrum_renderer& r) {
    // The DC goes first, with the DIB still selected into it; the DIB can be deleted next.
    if (r.memory_dc) gdi::delete_dc(r.memory_dc);
    r.memory_dc = nullptr;
    if (r.dib) gdi::delete_object(r.dib);
    forget_bitmap(r);
    drop_column_map(r);
    r.stream.reset();
    // Zero sizes make the next renderer_init lay out and create everything anew.
    r.width = r.height = 0;
    r.bitmap_width = r.bitmap_height = 0;
}
