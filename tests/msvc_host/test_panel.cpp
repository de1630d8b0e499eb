/*
 * Drives a panel through its settings and counting slots, to give it a known look and to learn its
 * reference count.
 */
#include "test_panel.h"

void apply_test_style(panel_interface* panel, abort_token& abort) {
    const uint8_t block[13] = {0, 0, 0, 0, 0x40, 0x80, 0xFF, 0, 0x30, 0x20, 0x10, 0, 0};
    block_reader reader;
    reader.reset(block, 13, &abort);
    panel->read_settings(reader, 13, abort);
}

int refs_of(panel_interface* panel) {
    // The result includes the reference just taken: 3 returned means 2 were held before.
    const int n = panel->add_ref() - 1;
    panel->release();
    return n;
}
