// The run from the PCI search to the location report.
#pragma once

#include "probe/probe.h"
#include "report/console.h"
#include "report/exit_status.h"

namespace tovrime {

// One straight pass; every message that ends the run has been printed when it returns.
ExitStatus runReport(Probe& probe, Console& console);

}  // namespace tovrime
