/*
 * Shows a loaded THelpDocument in a non-modal window. openFile puts the document into the browser
 * and builds the Contents tree from its headings and the Index list from its keywords. Tree
 * clicks, index entries and links inside the document all end in showAnchor, or in showPosition
 * for a heading without an anchor; links to other files are handed to the desktop. showKeyword and
 * showContext look up an anchor first and fall back to the Index or Contents tab. The document,
 * its file time and the last anchor are the state these methods share.
 */
#include "framework/app/THelpViewer.h"

#include "ui_THelpViewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

namespace
{

// Item data roles of a Contents tree item: the heading's character position and its anchor, both
// read back by contentsClicked.
constexpr int PositionRole = Qt::UserRole;
constexpr int AnchorRole = Qt::UserRole + 1;

} // namespace

THelpViewer::THelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FUi(std::make_unique<Ui::THelpViewer>())
{
    FUi->setupUi(this);
    // The topic pane keeps its width when the window is resized, and the browser takes all the
    // extra space.
    FUi->Splitter->setStretchFactor(0, 0);
    FUi->Splitter->setStretchFactor(1, 1);
    FUi->Splitter->setSizes({330, 610});

    // Both a mouse click and activation from the keyboard open the topic.
    connect(FUi->ContentsTree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { contentsClicked(item); });
    connect(FUi->ContentsTree, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { contentsClicked(item); });
    connect(FUi->IndexEdit, &QLineEdit::textEdited, this, &THelpViewer::indexEdited);
    connect(FUi->IndexEdit, &QLineEdit::returnPressed, this, &THelpViewer::displayIndexEntry);
    connect(FUi->IndexList, &QListWidget::itemActivated, this, &THelpViewer::displayIndexEntry);
    connect(FUi->DisplayButton, &QPushButton::clicked, this, &THelpViewer::displayIndexEntry);
    connect(FUi->Browser, &QTextBrowser::anchorClicked, this, &THelpViewer::linkClicked);
}

THelpViewer::~THelpViewer() = default;

QTextBrowser* THelpViewer::browser() const
{
    return FUi->Browser;
}

void THelpViewer::openFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
    // Skips the reload when the same file, compared by QFileInfo, with the same modification time
    // is already shown. The empty-name test keeps the very first call from matching.
    if (!FDocument.fileName().isEmpty() && QFileInfo(FDocument.fileName()) == info && stamp == FLoadedAt)
        return;

    // Loads into a local document first, so a load that throws leaves the shown document, its time
    // stamp and the browser unchanged.
    THelpDocument document;
    document.load(fileName);
    FDocument = document;
    FLoadedAt = stamp;
    FCurrentAnchor.clear();

    // Relative image and link paths in the HTML resolve against the help file's folder.
    FUi->Browser->setSearchPaths({info.absolutePath()});
    FUi->Browser->setHtml(FDocument.html());
    // Falls back to the file name when the document has no title.
    const QString title = FDocument.title().isEmpty() ? info.fileName() : FDocument.title();
    setWindowTitle(tr("Help - %1").arg(title));
    fillContents();
    fillIndex();
}

void THelpViewer::fillContents()
{
    FUi->ContentsTree->clear();
    // Each heading goes under the nearest heading of a smaller level before it.
    QList<std::pair<int, QTreeWidgetItem*>> open;
    for (const THelpDocument::Topic& topic : FDocument.topics()) {
        while (!open.isEmpty() && open.constLast().first >= topic.level)
            open.removeLast();
        auto* item = open.isEmpty() ? new QTreeWidgetItem(FUi->ContentsTree)
                                    : new QTreeWidgetItem(open.constLast().second);
        item->setText(0, topic.title);
        item->setData(0, PositionRole, topic.position);
        item->setData(0, AnchorRole, topic.anchor);
        open.append({topic.level, item});
    }
    FUi->ContentsTree->expandAll();
}

void THelpViewer::fillIndex()
{
    FUi->IndexList->clear();
    FUi->IndexList->addItems(FDocument.keywords());
    FUi->IndexEdit->clear();
}

bool THelpViewer::showKeyword(const QString& keyword)
{
    // With an unknown keyword the viewer stays on the Index tab, with the keyword typed in and the
    // nearest entry selected, and the caller is told by false.
    const QString anchor = FDocument.anchorForKeyword(keyword);
    if (anchor.isEmpty()) {
        showIndex();
        FUi->IndexEdit->setText(keyword);
        indexEdited(keyword);
        return false;
    }
    present();
    showAnchor(anchor);
    return true;
}

bool THelpViewer::showContext(int context)
{
    const QString anchor = FDocument.anchorForContext(context);
    if (anchor.isEmpty()) {
        showContents();
        return false;
    }
    present();
    showAnchor(anchor);
    return true;
}

void THelpViewer::showContents()
{
    present();
    FUi->TopicTabs->setCurrentWidget(FUi->ContentsPage);
    FUi->ContentsTree->setFocus();
}

void THelpViewer::showIndex()
{
    present();
    FUi->TopicTabs->setCurrentWidget(FUi->IndexPage);
    FUi->IndexEdit->setFocus();
}

void THelpViewer::present()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void THelpViewer::showAnchor(const QString& anchor)
{
    FCurrentAnchor = anchor;
    FUi->Browser->scrollToAnchor(anchor);
}

void THelpViewer::showPosition(int position)
{
    QTextCursor cursor(FUi->Browser->document());
    cursor.setPosition(position);
    FUi->Browser->setTextCursor(cursor);
    QScrollBar* bar = FUi->Browser->verticalScrollBar();
    // cursorRect is in viewport coordinates, so adding its top to the current scroll value brings
    // the heading to the top of the view.
    bar->setValue(bar->value() + FUi->Browser->cursorRect(cursor).top());
}

void THelpViewer::indexEdited(const QString& text)
{
    if (text.isEmpty())
        return;
    // MatchStartsWith without MatchCaseSensitive ignores case, so typing "sav" selects the first
    // entry starting with "Save".
    const QList<QListWidgetItem*> found = FUi->IndexList->findItems(text, Qt::MatchStartsWith);
    if (!found.isEmpty()) {
        FUi->IndexList->setCurrentItem(found.first());
        FUi->IndexList->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
    }
}

void THelpViewer::displayIndexEntry()
{
    // Nothing happens when no entry is selected.
    if (QListWidgetItem* item = FUi->IndexList->currentItem())
        showAnchor(FDocument.anchorForKeyword(item->text()));
}

void THelpViewer::contentsClicked(QTreeWidgetItem* item)
{
    // A heading with no anchor is reached by its stored character position instead.
    const QString anchor = item->data(0, AnchorRole).toString();
    if (!anchor.isEmpty())
        showAnchor(anchor);
    else
        showPosition(item->data(0, PositionRole).toInt());
}

void THelpViewer::linkClicked(const QUrl& url)
{
    // A link that is only a fragment, such as "#name", stays in this document.
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        showAnchor(url.fragment());
        return;
    }
    // Other documents and web addresses belong to the desktop's programs.
    const QUrl resolved = url.isRelative()
        ? QUrl::fromLocalFile(QFileInfo(FDocument.fileName()).absolutePath() + QLatin1Char('/')).resolved(url)
        : url;
    // A relative link is resolved against the help file's folder, so "other.html" opens the file
    // that sits beside it.
    QDesktopServices::openUrl(resolved);
}
