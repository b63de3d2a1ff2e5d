// The run: PCI search, location report, name lookup and name report.
#pragma once

#include "app/exit_status.h"
#include "console/console.h"
#include "namedb/scan.h"
#include "platform/diagnostics.h"
#include "probe/probe.h"

namespace tovrime {

// One straight pass; every message that ends the run has been printed when it returns. The
// break flag lets a long database scan stop early; `log` gets the cause of a numbered error
// report.
ExitStatus runReport(Probe& probe, Console& console, const DatabaseOpener& openDatabase,
                     const BreakFlag& breakFlag, Diagnostics& log);

}  // namespace tovrime
