// Helper threads for the search: each runs a function of the engine's every time they are
// started, while the starting thread goes on with its own part, and the starter then ends the
// start, waiting for those that have begun it. The helpers sleep between starts. Built once for
// every program, outside the per-level copies of the engine (board/level.h): it holds the
// system's threads.
#pragma once

typedef void (*WorkerBody)(int index);

// Makes count helpers (0 and up), with the indices 1 to count; each start runs body(index) in each.
// Only while no start is running. Returns the number of helpers there are afterwards: fewer than
// count when the system gives no more threads.
int setWorkerCount(int count, WorkerBody body);
// The most helpers the system gives: in WebAssembly as many as the browser's machine has cores
// beyond the first (navigator.hardwareConcurrency; under Node the machine's), none without
// threads; elsewhere no bound of the system's.
int workerCeiling();
// Lets every helper run the body once.
void startWorkers();
// Ends the last start: returns once every helper that has begun its body has returned from it. A
// helper that has not begun it by then never does (for a body that ends at a stop the caller has
// set, so that no helper the system has yet to run is waited for).
void waitWorkers();
