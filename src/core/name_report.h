// The two name lines: "PCI vendor: 8086 = name" and "PCI device: 100E = name".
#pragma once

#include "core/console.h"
#include "core/probe.h"
#include "core/scan.h"

namespace tovrime {

void printNameReport(Console& console, const AdapterIds& ids, const NameLookup& names);

}  // namespace tovrime
