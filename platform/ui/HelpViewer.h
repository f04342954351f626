#pragma once

#include "platform/ports/Failure.h"

#include <QString>
#include <QWidget>

class QTextBrowser;

// A small window that shows an HTML help document, which begins with its
// list of topics. It is deleted when closed: nothing of it stays in memory.
class HelpViewer final : public QWidget {
    Q_OBJECT
public:
    // Help documents larger than this are not read.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    explicit HelpViewer(QWidget *parent = nullptr);

    // Loads the UTF-8 document, shows it from its list of topics and brings
    // the window to the front. Fails when the file cannot be read, with a
    // reason in words for the user; the window then stays as it was.
    [[nodiscard]] Outcome showTopics(const QString &path);

    // Closes, and so deletes, the window: the program no longer needs it.
    void quit();

private:
    void showContents();

    QTextBrowser *m_browser;
};
