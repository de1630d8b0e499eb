#pragma once
// Joins the panel and its settings dialog, whose libraries do not know each other: the panel
// opens and closes dialogs through the dialog's functions, and the dialog reaches its
// `spectrum_panel` through the panel's own operations. Called once, before any panel is made.
void wire_settings_dialog();
