// The two name lines: "PCI vendor: 8086 = name" and "PCI device: 100E = name".
#pragma once

#include "console/console.h"
#include "namedb/scan.h"
#include "probe/probe.h"

namespace tovrime {

void printNameReport(Console& console, const AdapterIds& ids, const NameLookup& names);

}  // namespace tovrime
