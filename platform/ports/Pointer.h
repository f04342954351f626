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
