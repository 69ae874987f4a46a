// The main of a benchmark program that has none of its own.
#include "bench_run.h"

int main(int argc, char** argv) { return bench::Main(argc, argv); }
