#pragma once

// The process's memory as the system sees it.
namespace Memory {

// All threads allocate from one heap. Before any thread starts.
void shareOneHeap();

// Gives the heap's free pages back to the system, once the event loop has
// finished deleting what a closed window left (the allocator keeps them
// otherwise, and the clock runs for days), and drops the style's cached
// pixmaps of the closed window's controls and the font engines its text made.
void giveBackFreedSoon();

} // namespace Memory
