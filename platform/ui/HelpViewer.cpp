/*
 * Reads an HTML help file, checks it and shows it in a text browser with buttons for its top and
 * for closing. The constructor only builds the window; showTopics loads a document and brings the
 * window up, and a further call replaces the document. The reason for a failed load comes from
 * readDocument, and showTopics puts the path in front of it.
 */
#include "platform/ui/HelpViewer.h"

#include "platform/ui/Accessibility.h"
#include "platform/windowmanager/Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView kTitle = u"ピコラ ヘルプ";
constexpr QSize kInitialSize{520, 600};

QPushButton *addButton(QHBoxLayout *row, const QString &caption)
{
    auto *button = new QPushButton(caption);
    button->setAutoDefault(false);
    row->addWidget(button);
    return button;
}

// The document's text.
Result<QString> readDocument(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Failure{u"ファイルがありません。"_s};
    // Checked before the read, so that an oversized file is not taken into memory. A folder is
    // refused too; a file of exactly 1048576 bytes still passes.
    if (!info.isFile() || info.size() > HelpViewer::kMaxFileBytes)
        return Failure{u"ヘルプの文書ではありません。"_s};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{file.errorString()};
    // A decoder object remembers that it met invalid bytes, which QString::fromUtf8 would silently
    // turn into replacement characters.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(file.readAll());
    if (utf8.hasError())
        return Failure{u"文字コードが UTF-8 ではありません。"_s};
    return text;
}

} // namespace

HelpViewer::HelpViewer(QWidget *parent) : QWidget(parent, Qt::Window), m_browser(new QTextBrowser)
{
    Accessibility::setWindowRole(this, QAccessible::Window);
    setObjectName(u"HelpViewer"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle.toString());
    m_browser->setObjectName(u"topics"_s);
    m_browser->setAccessibleName(u"ヘルプの本文"_s);
    // Links inside the document move within it; nothing outside is opened.
    m_browser->setOpenExternalLinks(false);

    auto *buttons = new QHBoxLayout;
    QPushButton *contents = addButton(buttons, u"目次"_s);
    buttons->addStretch();
    QPushButton *close = addButton(buttons, u"閉じる"_s);
    connect(contents, &QPushButton::clicked, this, &HelpViewer::showContents);
    connect(close, &QPushButton::clicked, this, &HelpViewer::quit);
    // Esc closes it, as it closes a dialog.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &HelpViewer::quit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);
    resize(kInitialSize);
}

Outcome HelpViewer::showTopics(const QString &path)
{
    // Read in full before the browser is touched, so a failure leaves the document already on
    // show.
    const Result<QString> text = readDocument(path);
    if (!text)
        return Failure{u"ヘルプファイルを開けません。\n%1\n%2"_s.arg(QDir::toNativeSeparators(path), text.reason())};
    m_browser->setHtml(text.value());
    // A new document opens at its top, the list of topics; a minimised
    // window comes back.
    Desktop::raiseAndActivate(this);
    return {};
}

void HelpViewer::showContents()
{
    // The document opens with its list of topics.
    m_browser->verticalScrollBar()->setValue(0);
}

void HelpViewer::quit()
{
    // With WA_DeleteOnClose the deletion waits for the event loop, so a button whose click led
    // here outlives its own signal.
    close();
}
