#include "platform/Memory.h"

#include <QPixmapCache>
#include <QTimer>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>

namespace Memory {

namespace {

struct Range {
    unsigned long start = 0;
    unsigned long end = 0;
};

struct Mapping {
    Range range;
    std::string file; // device and inode; empty for memory of no file
    bool readOnlyData = false;
    bool executable = false;
    bool ownPages = true; // copy-on-write pages, or not known
};

std::vector<Mapping> mappings()
{
    std::vector<Mapping> all;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.empty())
            continue;
        if (first.back() != ':') {
            // A mapping's header: start-end perms offset dev inode [path].
            std::string perms, offset, device;
            unsigned long inode = 0;
            fields >> perms >> offset >> device >> inode;
            const auto dash = first.find('-');
            if (dash == std::string::npos || perms.size() != 4)
                continue;
            Mapping m;
            m.range = {std::stoul(first.substr(0, dash), nullptr, 16), std::stoul(first.substr(dash + 1), nullptr, 16)};
            if (inode != 0)
                m.file = device + ' ' + std::to_string(inode);
            m.readOnlyData = perms[0] == 'r' && perms[1] == '-' && perms[2] == '-';
            m.executable = perms[2] == 'x';
            all.push_back(m);
        } else if (first == "Anonymous:" && !all.empty()) {
            unsigned long kib = 1;
            fields >> kib;
            all.back().ownPages = kib != 0;
        }
    }
    return all;
}

// Read-only mappings of data files that hold no page of our own: the font
// files and caches a closed window read. Their resident pages are the page
// cache's, and a later read faults them in again. The program and its
// libraries (files with code mapped) keep theirs.
std::vector<Range> dataFilePages()
{
    const std::vector<Mapping> all = mappings();
    std::set<std::string> code;
    for (const Mapping &m : all) {
        if (m.executable && !m.file.empty())
            code.insert(m.file);
    }
    std::vector<Range> ranges;
    for (const Mapping &m : all) {
        if (m.readOnlyData && !m.ownPages && !m.file.empty() && !code.contains(m.file))
            ranges.push_back(m.range);
    }
    return ranges;
}

} // namespace

void giveBackFreedSoon()
{
    QTimer::singleShot(0, [] {
        // The style's pixmaps of the closed window's controls.
        QPixmapCache::clear();
#ifdef __GLIBC__
        malloc_trim(0);
#endif
        for (const Range &range : dataFilePages())
            madvise(reinterpret_cast<void *>(range.start), range.end - range.start, MADV_DONTNEED);
    });
}

} // namespace Memory
