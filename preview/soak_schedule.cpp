/*
 * Plays a user at random, one action per call of step, on the frame, panels, dialogs, clock and
 * player that `world_` refers to. Each choice comes from the seeded generator, so the seed fixes
 * the sequence of draws, while what an action meets depends on the windows open at that moment.
 * Player failures last for a number of steps and then end by themselves. Between stretches of
 * steps, settle undoes what the actions left behind and waits for fresh spectra, so that
 * measurements are taken at like states.
 */
#include "preview/soak_schedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "preview/failing_player.h"
#include "standins/audio/audio_vis.h"
#include "standins/byte_streams.h"
#include "standins/component_loader.h"
#include "standins/framework_objects.h"
#include "standins/message_pump.h"
#include "standins/panel_frame.h"
#include "standins/pump_until.h"
#include "standins/service_registry.h"

#include <commctrl.h>

// The SplitMix64 generator: the state only advances by a constant, and the answer is mixed from a
// copy of it. The constant is odd, so the state passes through all 2^64 values before repeating,
// and a seed of 0 is as good as another.
uint64_t soak_random::next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the answer runs from 0 up to but
// not including 1.
double soak_random::uniform() { return double(next() >> 11) * 0x1.0p-53; }

double soak_clock::position() const {
    return inner_.state() == playback_state::stopped ? 0.0 : inner_.position() + offset_;
}

// The offset belongs to one playback; kept, it would shift the next one by the last seek.
void soak_clock::stop() {
    inner_.stop();
    offset_ = 0.0;
}

// Moves the position by an offset instead of touching the inner clock: at 12 s, a seek to 40 sets
// the offset to 28, and three seconds of play later the position is 43. A seek while stopped does
// nothing.
void soak_clock::seek(double seconds) {
    if (inner_.state() != playback_state::stopped) offset_ = seconds - inner_.position();
}

namespace {
// The soak's limits: what a screen of 1280 x 1024 holds, and how much is open at a time.
constexpr int largest_client_width = 1200, largest_client_height = 880;
// most_panels holds back only create_panel; settle restores the number in `world_.panels`, even a
// larger one.
constexpr int most_panels = 6, most_dialogs = 4;
constexpr DWORD settling_deadline_ms = 30'000;

// The values index `kinds`, so both lists must keep the same order; action_count stays last, as it
// sizes that table.
enum action : int {
    resize, frame_state, panel_visibility, open_dialog_action, close_dialog_action, frame_style, ticks, swatch,
    trackbar, typed_value, import_action, export_action, create_action, destroy_action, pause, stop, seek, gain,
    fail, repaint_action, action_count
};

struct action_kind {
    const char* name;
    int weight;
};
// The weights are shares of their sum, 77: a resize comes up in 14 of 77 steps. The names are also
// the keys of `counts_`, so two actions of one name would share a count.
const action_kind kinds[action_count] = {
    {"resize", 14},       {"frame shown, hidden or minimised", 3}, {"panel shown or hidden", 4},
    {"dialog opened", 5}, {"dialog closed", 4},                    {"frame style chosen", 3},
    {"ticks clicked", 3}, {"colour chosen", 3},                    {"trackbar moved", 6},
    {"value typed", 4},   {"settings imported", 3},                {"settings exported", 2},
    {"panel created", 3}, {"panel destroyed", 3},                  {"pause or resume", 3},
    {"stop or play", 2},  {"seek", 4},                             {"gain changed", 2},
    {"player fails", 4},  {"repaint", 2},
};

// Compares without regard to case, as Windows does with class names. A name too long for the
// buffer arrives cut short, and so does not match the short names asked for here.
bool has_class(HWND window, const wchar_t* name) {
    wchar_t found[32];
    return GetClassNameW(window, found, 32) && lstrcmpiW(found, name) == 0;
}

BOOL CALLBACK collect_dialog(HWND window, LPARAM found) {
    if (has_class(window, L"#32770")) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// A snapshot of the thread's top-level dialogs, taken anew for each use, since an action or a
// message handled meanwhile may have closed some.
std::vector<HWND> thread_dialogs() {
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), collect_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct control_search {
    const wchar_t* class_name;
    DWORD button_type;  // for buttons: the BS_TYPEMASK value asked for
    std::vector<HWND> found;
};

BOOL CALLBACK collect_control(HWND window, LPARAM search_address) {
    auto& search = *reinterpret_cast<control_search*>(search_address);
    if (!has_class(window, search.class_name)) return TRUE;
    // Check boxes, push buttons and owner-drawn buttons share the class "Button"; only the type
    // bits of the style tell them apart.
    if (lstrcmpiW(search.class_name, L"Button") == 0 &&
        (DWORD(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK) != search.button_type)
        return TRUE;
    search.found.push_back(window);
    return TRUE;
}

// The dialog's controls of a class, found as a user sees them, by kind rather than by number.
std::vector<HWND> controls_of(HWND dialog, const wchar_t* class_name, DWORD button_type = 0) {
    // The enumeration ends before EnumChildWindows returns, so the callback may safely fill this
    // local through its address. It also reaches children of children.
    control_search search{class_name, button_type, {}};
    EnumChildWindows(dialog, collect_control, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Tells the dialog what a control would tell it after a user's action, for changes made by
// messages that send no notification themselves.
void command(HWND dialog, HWND control, UINT code) {
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}
}  // namespace

// Runs one action and answers the milliseconds to wait before the next. Actions that find nothing
// to act on, such as a dialog change with no dialog open, still count as steps.
int soak_schedule::step() {
    ++steps_;
    // Counts down before acting, so a failure set for 5 steps covers the next four actions and is
    // lifted ahead of the fifth.
    if (failing_steps_ > 0 && --failing_steps_ == 0) {
        world_.failures.now = player_failure::none;
        world_.registry.fail_create(false);
    }
    // Walks the table, taking off each weight passed: a pick of 16 leaves 2 after resize's 14,
    // which is below the next weight, 3, so the frame's state changes. The pick must be below the
    // total, or the walk would run off the table.
    int total = 0;
    for (const action_kind& kind : kinds) total += kind.weight;
    int pick = random_.below(total), chosen = 0;
    while (pick >= kinds[chosen].weight) pick -= kinds[chosen++].weight;
    // Set before acting, so that the name is there to report while an action hangs.
    current_ = kinds[chosen].name;
    act(chosen);
    ++counts_[kinds[chosen].name];
    // Mostly quick steps, now and then a pause long enough for several of the panels' ticks.
    return random_.chance(0.1) ? random_.between(40, 250) : random_.between(0, 20);
}

void soak_schedule::act(int chosen) {
    switch (chosen) {
    case resize: resize_frame(); break;
    case frame_state: change_frame_state(); break;
    case panel_visibility: toggle_panel(); break;
    case open_dialog_action: open_dialog(); break;
    case close_dialog_action: close_dialog(); break;
    case frame_style:
    case ticks:
    case swatch:
    case trackbar:
    case typed_value: change_in_dialog(chosen); break;
    case import_action: import_settings(); break;
    case export_action: export_settings(); break;
    case create_action: create_panel(); break;
    case destroy_action: destroy_panel(); break;
    case pause: world_.clock.toggle_pause(); break;
    case stop:
        if (world_.clock.state() == playback_state::stopped) world_.clock.play();
        else world_.clock.stop();
        break;
    case seek:
        // One seek in twenty goes anywhere up to a million seconds, over eleven days; the others
        // stay within the first 45 seconds.
        world_.clock.seek(random_.chance(0.05) ? random_.uniform() * 1.0e6 : random_.uniform() * 45.0);
        break;
    case gain:
        world_.level.automatic = random_.chance(0.5);
        if (!world_.level.automatic)
            world_.level.gain = float(std::pow(10.0, random_.uniform() * 7.0 - 4.0));  // 1e-4 to 1000
        break;
    case fail: fail_player(); break;
    case repaint_action: repaint(); break;
    default: break;
    }
}

// About one resize in seven asks for a tiny client area, 1 to 64 each way, where layouts run out
// of room.
void soak_schedule::resize_frame() {
    const bool small = random_.chance(0.15);
    const int width = small ? random_.between(1, 64) : random_.between(16, largest_client_width);
    const int height = small ? random_.between(1, 64) : random_.between(16, largest_client_height);
    world_.frame.resize_client(width, height);
}

void soak_schedule::change_frame_state() {
    const int shows[] = {SW_HIDE, SW_SHOW, SW_MINIMIZE, SW_RESTORE, SW_SHOWNA};
    ShowWindow(world_.frame.window(), shows[random_.below(5)]);
}

void soak_schedule::toggle_panel() {
    const auto& panels = world_.frame.panels();
    if (panels.empty()) return;
    HWND window = panels[size_t(random_.below(int(panels.size())))]->get_window();
    // IsWindowVisible also answers no when a parent is hidden, so under a hidden frame this asks
    // for the panel to be shown, whatever its own state.
    if (window) ShowWindow(window, IsWindowVisible(window) ? SW_HIDE : SW_SHOW);
}

// Opens a dialog by either of two ways, unless most_dialogs are open already. The limit counts the
// dialogs of the thread, not those of the chosen panel.
void soak_schedule::open_dialog() {
    const auto& panels = world_.frame.panels();
    if (panels.empty() || thread_dialogs().size() >= size_t(most_dialogs)) return;
    panel_interface& panel = *panels[size_t(random_.below(int(panels.size())))];
    if (random_.chance(0.5)) {
        // "Configure..." from the panel's context menu, as the framework runs it.
        kept_menu menu;
        panel.add_menu_items(menu);
        if (!menu.nodes.empty()) menu.nodes[0]->execute();
    } else {
        panel.show_settings_dialog(world_.frame.window());
    }
}

// The three sent messages are handled before this returns. The posted one waits for the message
// loop, so other actions may still reach that dialog first.
void soak_schedule::close_dialog() {
    const std::vector<HWND> dialogs = thread_dialogs();
    if (dialogs.empty()) return;
    HWND dialog = dialogs[size_t(random_.below(int(dialogs.size())))];
    switch (random_.below(4)) {
    case 0: SendMessageW(dialog, WM_COMMAND, IDOK, 0); break;         // Close
    case 1: SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); break;     // Esc
    case 2: SendMessageW(dialog, WM_CLOSE, 0, 0); break;              // the caption's button
    default: PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0); break;    // handled in the loop, later
    }
}

void soak_schedule::change_in_dialog(int chosen) {
    const std::vector<HWND> dialogs = thread_dialogs();
    if (dialogs.empty()) return;
    HWND dialog = dialogs[size_t(random_.below(int(dialogs.size())))];
    // Answers null when the dialog has no such control, and the action then does nothing.
    auto any = [&](const std::vector<HWND>& controls) {
        return controls.empty() ? nullptr : controls[size_t(random_.below(int(controls.size())))];
    };
    if (chosen == frame_style) {
        if (HWND combo = any(controls_of(dialog, L"ComboBox"))) {
            SendMessageW(combo, CB_SETCURSEL, WPARAM(random_.below(3)), 0);
            // CB_SETCURSEL does not send CBN_SELCHANGE, so without this the dialog would not learn
            // of the new choice.
            command(dialog, combo, CBN_SELCHANGE);
        }
    } else if (chosen == ticks) {
        // BM_CLICK makes the box change its tick and notify its parent itself, so no command is
        // sent here.
        if (HWND check_box = any(controls_of(dialog, L"Button", BS_AUTOCHECKBOX))) SendMessageW(check_box, BM_CLICK, 0, 0);
    } else if (chosen == swatch) {
        if (HWND button = any(controls_of(dialog, L"Button", BS_OWNERDRAW))) command(dialog, button, BN_CLICKED);
    } else if (chosen == trackbar) {
        if (HWND bar = any(controls_of(dialog, TRACKBAR_CLASSW))) {
            const LRESULT top = SendMessageW(bar, TBM_GETRANGEMAX, 0, 0);
            // A maximum of 0 or less falls back to 255.
            const int position = random_.between(0, int(top > 0 ? top : 255));
            // The bar is moved first and the dialog told second, so a handler finds the new place
            // whether it asks the bar or reads the message. TBM_SETPOS alone sends no scroll
            // message.
            SendMessageW(bar, TBM_SETPOS, TRUE, position);
            const WORD requests[] = {TB_THUMBTRACK, TB_LINEDOWN, TB_PAGEUP, TB_THUMBPOSITION, TB_ENDTRACK};
            SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(requests[random_.below(5)], position),
                         reinterpret_cast<LPARAM>(bar));
        }
    } else if (HWND edit = any(controls_of(dialog, L"Edit"))) {
        // Typed into a box with the focus, as a user types: a number in range or past it, or nothing.
        SetFocus(edit);
        wchar_t text[16] = L"";
        if (!random_.chance(0.1)) std::swprintf(text, 16, L"%d", random_.between(0, 400));
        SetWindowTextW(edit, text);
    }
}

// Feeds a panel settings it did not write. No exception is caught here, so one that came out of
// the panel would leave the step as well.
void soak_schedule::import_settings() {
    const auto& panels = world_.frame.panels();
    if (panels.empty()) return;
    panel_interface& panel = *panels[size_t(random_.below(int(panels.size())))];
    // A whole block of any values, or a damaged one: cut short, or noise.
    std::vector<uint8_t> block(16);
    for (uint8_t& byte : block) byte = uint8_t(random_.next());
    // The first four bytes are kept to a value of 0 to 3, lowest byte first. Left to chance, that
    // would come up about once in 2^30 blocks, and nearly all blocks would differ from it in the
    // same way.
    block[0] = uint8_t(random_.below(4));
    block[1] = block[2] = block[3] = 0;
    // Three blocks in ten are cut to between 0 and 15 bytes, an empty one included.
    if (random_.chance(0.3)) block.resize(size_t(random_.below(16)));
    byte_reader reader(block, msvc_stream_raises);
    if (random_.chance(0.2)) reader.raise_on_read = random_.between(1, 4);
    never_abort abort;
    if (random_.chance(0.5)) panel.read_settings(reader, block.size(), abort);
    else panel.import_settings(reader, block.size(), abort);
}

// Writes a panel's settings into a writer that is thrown away; what matters is the call itself,
// three times in ten with a limit of 0 to 15 set on the writer.
void soak_schedule::export_settings() {
    const auto& panels = world_.frame.panels();
    if (panels.empty()) return;
    panel_interface& panel = *panels[size_t(random_.below(int(panels.size())))];
    byte_writer writer(msvc_stream_raises);
    if (random_.chance(0.3)) writer.fail_after = size_t(random_.below(16));
    never_abort abort;
    if (random_.chance(0.5)) panel.write_settings(writer, abort);
    else panel.export_settings(writer, abort);
}

void soak_schedule::create_panel() {
    if (world_.frame.panels().size() >= size_t(most_panels)) return;
    counted_ptr<panel_interface> panel = world_.loader.create_panel();
    if (!panel) return;
    // Panels added while opening a stream raises are remembered, so that settle can replace them
    // with panels made while the player works.
    if (world_.frame.add_panel(panel) && world_.failures.now == player_failure::open_raises_msvc)
        streamless_.push_back(panel.get());
}

// Both ways of removing a panel come through here. `streamless_` holds plain pointers, so the
// entry has to go along with the panel, or settle would later ask the frame to remove one that is
// gone.
void soak_schedule::remove_panel(const panel_interface* panel) {
    streamless_.erase(std::remove(streamless_.begin(), streamless_.end(), panel), streamless_.end());
    world_.frame.remove_panel(panel);
}

void soak_schedule::destroy_panel() {
    const auto& panels = world_.frame.panels();
    if (panels.empty()) return;
    remove_panel(panels[size_t(random_.below(int(panels.size())))].get());
}

// Starts a failure, or replaces the one under way along with its countdown. The draw begins at 1,
// leaving out the value 0.
void soak_schedule::fail_player() {
    world_.failures.now = player_failure(random_.between(1, player_failure_count - 1));
    // A failed lookup of the service: a panel made meanwhile has no stream.
    world_.registry.fail_create(world_.failures.now == player_failure::open_raises_msvc && random_.chance(0.5));
    failing_steps_ = random_.between(5, 120);
}

// Half the time the whole window tree is painted before RedrawWindow returns; otherwise a single
// panel is.
void soak_schedule::repaint() {
    if (random_.chance(0.5)) {
        RedrawWindow(world_.frame.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    const auto& panels = world_.frame.panels();
    if (panels.empty()) return;
    HWND window = panels[size_t(random_.below(int(panels.size())))]->get_window();
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
}

// Brings frame, panels, clock and gain back to the state the soak was started with. The player's
// failures are lifted first, since the panels made below would otherwise be without streams again.
// Call it before measuring, or open dialogs and extra panels would count as growth.
void soak_schedule::settle() {
    current_ = "settling";
    world_.failures.now = player_failure::none;
    world_.registry.fail_create(false);
    failing_steps_ = 0;
    // Sent rather than posted, so the dialogs handle it before the panels they belong to may be
    // removed.
    for (HWND dialog : thread_dialogs()) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    while (!streamless_.empty()) remove_panel(streamless_.back());
    while (int(world_.frame.panels().size()) > world_.panels) remove_panel(world_.frame.panels().back().get());
    // Runs after both removals, so it also fills the places of the streamless panels. A panel that
    // cannot be made or added ends the loop, which would otherwise not end.
    while (int(world_.frame.panels().size()) < world_.panels) {
        counted_ptr<panel_interface> panel = world_.loader.create_panel();
        if (!panel || !world_.frame.add_panel(panel)) break;
    }
    HWND frame = world_.frame.window();
    // Restoring undoes a minimised state and showing undoes a hidden one; the size is set after
    // both, on a frame in its normal state.
    ShowWindow(frame, SW_RESTORE);
    ShowWindow(frame, SW_SHOW);
    world_.frame.resize_client(world_.width, world_.height);
    for (const auto& panel : world_.frame.panels())
        if (HWND window = panel->get_window()) ShowWindow(window, SW_SHOW);
    if (world_.clock.state() != playback_state::playing) world_.clock.play();
    // The gain action overwrites both values, so both are put back.
    world_.level.automatic = world_.automatic_gain;
    world_.level.gain = world_.fixed_gain;
    // Until every stream has answered a spectrum since now, as each does within a few of its
    // panel's ticks; the deadline only bounds a wait on a machine that is very busy.
    player_failures& failures = world_.failures;
    // Opens a new round and counts its answers from zero. The wait ends once they reach the open
    // streams, and with no stream open it has nothing to wait for.
    ++failures.answer_round;
    failures.answered_in_round = 0;
    // Missing the deadline prints a line and is not an error: with 3 streams open and 2 answers it
    // says 1 of 3, and the caller measures all the same.
    if (!pump_until([&] { return failures.answered_in_round >= failures.open_streams; }, settling_deadline_ms))
        std::printf("settling: %ld of %ld streams without a spectrum after %lu s; the heap may count less\n",
                    failures.open_streams - failures.answered_in_round, failures.open_streams,
                    static_cast<unsigned long>(settling_deadline_ms / 1000));
}

// Goes through the table rather than the counts, so the order is fixed and an action that was not
// drawn shows with 0.
std::string soak_schedule::action_counts() const {
    std::string text;
    for (const action_kind& kind : kinds) {
        const auto found = counts_.find(kind.name);
        if (!text.empty()) text += ", ";
        text += std::string(kind.name) + " " + std::to_string(found == counts_.end() ? 0 : found->second);
    }
    return text;
}
