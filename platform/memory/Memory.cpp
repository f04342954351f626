#include "platform/memory/Memory.h"

#include <QFont>
#include <QPixmapCache>
#include <QTimer>

#include <malloc.h>

namespace Memory {

void useOneHeapForAllThreads()
{
#ifdef __GLIBC__
    // The clock's threads are few and mostly short-lived: Qt's helpers, pool
    // threads for a tall fill. Each would get a heap of its own that stays
    // after the thread has ended, with pages the trim does not give back.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void trimAfterWindowClosed()
{
    QTimer::singleShot(0, [] {
        // The style's pixmaps of the closed window's controls.
        QPixmapCache::clear();
        // The font engines the window's text made, with their glyph caches
        // and mapped font files: Qt keeps every one under 4 MiB of cache for
        // good. The fonts still in use load their engines again when next
        // drawn; the clock's ticks draw from cells and need none.
        QFont::cleanup();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

} // namespace Memory
