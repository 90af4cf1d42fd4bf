// The main of every benchmark program: registers its benchmarks and runs
// them with Google Benchmark's command line.
#include <benchmark/benchmark.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "BenchDataSets.h"

int main(int argc, char** argv) {
#ifdef __GLIBC__
  // Freeing a cache tree at the top of the heap lets glibc hand the memory
  // back to the kernel, and the next cold iteration pays a page fault for
  // every page of it again: the cold recordings ran 4x slower after the
  // generated set had been built than alone.  Our product runs on the
  // Windows heap, so the benchmarks keep freed memory in the process.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
  ttx::bench::RegisterBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
