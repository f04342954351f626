#include "platform/system/Memory.h"

#include <QPixmapCache>
#include <QTimer>

#include <malloc.h>

namespace Memory {

void shareOneHeap()
{
#ifdef __GLIBC__
    // The clock's threads are few and mostly short-lived: Qt's helpers, pool
    // threads for a tall fill. Each would get a heap of its own that stays
    // after the thread has ended, with pages the trim does not give back.
    mallopt(M_ARENA_MAX, 1);
#endif
}

void giveBackFreedSoon()
{
    QTimer::singleShot(0, [] {
        // The style's pixmaps of the closed window's controls.
        QPixmapCache::clear();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

} // namespace Memory
