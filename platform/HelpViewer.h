#pragma once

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
    // the window to the front. False when the file cannot be read; error then
    // says so, in words for the user, and the window stays as it was.
    bool showTopics(const QString &path, QString *error);

    // Closes, and so deletes, the window: the program no longer needs it.
    void quit();

private:
    void showContents();

    QTextBrowser *m_browser;
};
