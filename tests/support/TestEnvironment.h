/*
 * Sets up a test process and runs its test class. The main macro builds the environment before the
 * QApplication, because Qt picks its platform plugin from the environment when the application is
 * constructed. The environment is also destroyed after the application, so the folders outlast
 * whatever the application still does while it shuts down.
 */
#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

// Gives a test process its own configuration and runtime folders, so that
// no test reads or writes the user's settings or lock files.
class TestEnvironment {
public:
    TestEnvironment();

    [[nodiscard]] QString configHome() const { return m_root.filePath(QStringLiteral("config")); }
    [[nodiscard]] QString runtimeDir() const { return m_root.filePath(QStringLiteral("runtime")); }
    // Only joins the name to the root; nothing is created, so the caller makes the file or folder.
    [[nodiscard]] QString path(const QString &name) const { return m_root.filePath(name); }

private:
    // Deletes the whole tree on destruction, with whatever the tests left in it.
    QTemporaryDir m_root;
};

// Like QTEST_MAIN, inside a TestEnvironment.
#define PIKORA_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        TestEnvironment environment;                                                                               \
        QApplication app(argc, argv);                                                                              \
        QApplication::setQuitOnLastWindowClosed(false);                                                            \
        TestClass test;                                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }
