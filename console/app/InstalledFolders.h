#pragma once
#include <string>

namespace trv::console {

// Points the device library, the firmware dialog and the preview at the
// folders beside the program: <prefix>/libexec/Marovek/Shared (updater),
// <prefix>/share/Marovek/Firmware and <prefix>/lib/gstreamer-1.0, where
// <prefix> is the folder above the program's own. A variable the caller set
// (TRV_SHARED_DIR, TRV_FIRMWARE_DIR) is kept; the plugin folder goes in front
// of GST_PLUGIN_PATH. Call it before any thread starts.
void UseFoldersBesideProgram(const std::string& programFolder);

}  // namespace trv::console
