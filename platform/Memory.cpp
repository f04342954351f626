#include "platform/Memory.h"

#include <QPixmapCache>
#include <QTimer>

#include <malloc.h>

namespace Memory {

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
