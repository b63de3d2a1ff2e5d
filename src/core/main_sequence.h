// The run: PCI search, location report, name lookup and name report.
#pragma once

#include "core/console.h"
#include "core/database.h"
#include "core/entry_filter.h"
#include "core/exit_status.h"
#include "core/probe.h"

namespace tovrime {

// What the run reaches the platform through, beside the probe and the console.
struct RunSeams {
  Probe& probe;
  Console& console;
  Database& database;
  ScanMemory& scanMemory;
  const BreakFlag& breakFlag;  // lets a long database scan stop early
  // The build's own fastest; Linux hands in AVX2 where the processor has it.
  CandidateFinder findCandidate = fastestBuiltInFinder();
};

// One straight pass; every message that ends the run has been printed when it returns. A
// numbered error report is explained through the database's own words first.
ExitStatus runReport(const RunSeams& seams);

}  // namespace tovrime
