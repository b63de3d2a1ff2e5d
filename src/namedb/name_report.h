// The two name lines: "PCI vendor: 8086 = name" and "PCI device: 100E = name".
#pragma once

#include "namedb/scan.h"
#include "probe/probe.h"
#include "report/console.h"

namespace tovrime {

void printNameReport(Console& console, const AdapterIds& ids, const NameLookup& names);

}  // namespace tovrime
