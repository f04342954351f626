/*
 * Records picture and placement requests in order and updates the state that the getters report.
 */
#include "FakeClockView.h"

FakeClockView::Label &FakeClockView::label(LabelId id)
{
    return labels.at(id == LabelId::Time ? 0 : 1);
}

const FakeClockView::Label &FakeClockView::label(LabelId id) const
{
    return labels.at(id == LabelId::Time ? 0 : 1);
}

void FakeClockView::setPicture(const QString &path)
{
    pictureRequests.append(path);
    // An empty path clears the picture even when pictureLoads is false; a failed load also leaves
    // none, not the previous one.
    picture = path.isEmpty() || pictureLoads ? path : QString();
}

void FakeClockView::place(const QRect &pixels, QPoint shown, bool topmost)
{
    placements.push_back({pixels, topmost});
    shownAt.push_back(shown);
    // A width of 100 px is kept as 1500 twips.
    left = Twips::fromPixels(pixels.x()).count();
    top = Twips::fromPixels(pixels.y()).count();
    width = Twips::fromPixels(pixels.width()).count();
    height = Twips::fromPixels(pixels.height()).count();
    onTop = topmost;
}
