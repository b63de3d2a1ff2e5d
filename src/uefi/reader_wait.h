// Started by anything but the UEFI Shell (the firmware's boot manager, a removable medium's
// default path, a boot loader's chainload), the program's report is gone the moment it returns:
// the boot manager or the loader's menu redraws the screen. Such a start waits for its reader.
#pragma once

#include "uefi/efi.h"

namespace tovrime::uefi {

// The firmware arms a five-minute watchdog for a boot option, which would reset the machine under
// a report that waits: turned off.
void stopWatchdog(const Firmware& fw);

// `Press any key to continue.` on a row of its own (the report has closed its last one);
// keystrokes typed before it are read away, then one key is waited for and read. Without a console
// to read from there is nobody to wait for.
void waitForReader(const Firmware& fw);

}  // namespace tovrime::uefi
