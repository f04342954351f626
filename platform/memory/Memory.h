#pragma once

// The process's memory as the system sees it.
namespace Memory {

// All threads allocate from one heap (glibc's arena). Call before any
// thread starts.
void useOneHeapForAllThreads();

// Call when a window closed. Gives the heap's free pages back to the system,
// once the event loop has finished deleting what the window left (the
// allocator keeps them otherwise, and the clock runs for days), and drops the
// style's cached pixmaps of the window's controls and the font engines its
// text made.
void trimAfterWindowClosed();

} // namespace Memory
