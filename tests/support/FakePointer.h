#pragma once

#include "platform/ports/Pointer.h"

#include <QPoint>

// Offscreen, test events do not move the real cursor: tests move this one.
class FakePointer final : public Pointer {
public:
    [[nodiscard]] QPoint position() const override { return m_pos; }
    void moveTo(QPoint pos) { m_pos = pos; }

private:
    QPoint m_pos;
};
