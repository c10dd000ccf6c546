#pragma once

// How the process's heap gives memory back. The application runs all day in the tray, and a
// screen capture every few minutes allocates frames of several megabytes on its own thread: with
// the C library's defaults those blocks stay resident in that thread's arena after they are
// freed. The policy has every large block mapped on its own, so freeing it returns it at once.
//
// The C library also gives each new thread an arena of its own, up to eight per core, and an
// arena never goes away. Each cycle of capture, heartbeat and upload leaves a little of its freed
// space in the arenas of the threads that did the work (the upload's network thread is ended and
// made anew with every pass, and takes whichever arena is free), and over a day the resident size
// climbs in steps of a few hundred kilobytes. The policy caps the arenas, so the worker threads,
// asleep nearly all the time, share one beside the main thread's and reuse its freed space.
namespace HeapPolicy {

// Blocks of this size and above are mapped on their own and unmapped when freed.
inline constexpr int largeBlockBytes = 256 * 1024;

// The main thread's arena and one that every other thread shares.
inline constexpr int arenaCount = 2;

// Applies the policy to this process; called first thing in main(). False where the C library
// does not take it (the defaults then stay).
bool apply();

} // namespace HeapPolicy
