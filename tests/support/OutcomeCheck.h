#pragma once

#include "platform/ports/Failure.h"

#include <QTest>

// Verifies that an Outcome is a success, naming the failure's reason when not.
#define QVERIFY_OK(expression)                                                                                 \
    do {                                                                                                       \
        const Outcome outcome_ = (expression);                                                                 \
        QVERIFY2(outcome_.ok(), qPrintable(outcome_.reason()));                                                \
    } while (false)
