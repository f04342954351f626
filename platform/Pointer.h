#pragma once

#include <QPoint>

// The pointer's position in screen pixels.
class Pointer {
public:
    virtual ~Pointer() = default;
    [[nodiscard]] virtual QPoint position() const = 0;
};

class CursorPointer final : public Pointer {
public:
    [[nodiscard]] QPoint position() const override;
};

// Offscreen, test events do not move the real cursor: tests move this one.
class FakePointer final : public Pointer {
public:
    [[nodiscard]] QPoint position() const override { return m_pos; }
    void moveTo(QPoint pos) { m_pos = pos; }

private:
    QPoint m_pos;
};
