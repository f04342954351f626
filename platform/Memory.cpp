#include "platform/Memory.h"

#include <QTimer>

#include <malloc.h>

namespace Memory {

void giveBackFreedSoon()
{
    QTimer::singleShot(0, [] {
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    });
}

} // namespace Memory
