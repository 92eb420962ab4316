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

constexpr int PositionRole = Qt::UserRole;
constexpr int AnchorRole = Qt::UserRole + 1;

} // namespace

THelpViewer::THelpViewer(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , FUi(std::make_unique<Ui::THelpViewer>())
{
    FUi->setupUi(this);
    FUi->Splitter->setStretchFactor(0, 0);
    FUi->Splitter->setStretchFactor(1, 1);
    FUi->Splitter->setSizes({330, 610});

    connect(FUi->ContentsTree, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { ContentsClicked(item); });
    connect(FUi->ContentsTree, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { ContentsClicked(item); });
    connect(FUi->IndexEdit, &QLineEdit::textEdited, this, &THelpViewer::IndexEdited);
    connect(FUi->IndexEdit, &QLineEdit::returnPressed, this, &THelpViewer::DisplayIndexEntry);
    connect(FUi->IndexList, &QListWidget::itemActivated, this, &THelpViewer::DisplayIndexEntry);
    connect(FUi->DisplayButton, &QPushButton::clicked, this, &THelpViewer::DisplayIndexEntry);
    connect(FUi->Browser, &QTextBrowser::anchorClicked, this, &THelpViewer::LinkClicked);
}

THelpViewer::~THelpViewer() = default;

QTextBrowser* THelpViewer::Browser() const
{
    return FUi->Browser;
}

void THelpViewer::OpenFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch();
    if (!FDocument.FileName().isEmpty() && QFileInfo(FDocument.FileName()) == info && stamp == FLoadedAt)
        return;

    THelpDocument document;
    document.Load(fileName);
    FDocument = document;
    FLoadedAt = stamp;
    FCurrentAnchor.clear();

    FUi->Browser->setSearchPaths({info.absolutePath()});
    FUi->Browser->setHtml(FDocument.Html());
    const QString title = FDocument.Title().isEmpty() ? info.fileName() : FDocument.Title();
    setWindowTitle(tr("Help - %1").arg(title));
    FillContents();
    FillIndex();
}

void THelpViewer::FillContents()
{
    FUi->ContentsTree->clear();
    // Each heading goes under the nearest heading of a smaller level before it.
    QList<std::pair<int, QTreeWidgetItem*>> open;
    for (const THelpDocument::Topic& topic : FDocument.Topics()) {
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

void THelpViewer::FillIndex()
{
    FUi->IndexList->clear();
    FUi->IndexList->addItems(FDocument.Keywords());
    FUi->IndexEdit->clear();
}

bool THelpViewer::ShowKeyword(const QString& keyword)
{
    const QString anchor = FDocument.AnchorForKeyword(keyword);
    if (anchor.isEmpty()) {
        ShowIndex();
        FUi->IndexEdit->setText(keyword);
        IndexEdited(keyword);
        return false;
    }
    Present();
    ShowAnchor(anchor);
    return true;
}

bool THelpViewer::ShowContext(int context)
{
    const QString anchor = FDocument.AnchorForContext(context);
    if (anchor.isEmpty()) {
        ShowContents();
        return false;
    }
    Present();
    ShowAnchor(anchor);
    return true;
}

void THelpViewer::ShowContents()
{
    Present();
    FUi->TopicTabs->setCurrentWidget(FUi->ContentsPage);
    FUi->ContentsTree->setFocus();
}

void THelpViewer::ShowIndex()
{
    Present();
    FUi->TopicTabs->setCurrentWidget(FUi->IndexPage);
    FUi->IndexEdit->setFocus();
}

void THelpViewer::Present()
{
    if (!isVisible())
        show();
    raise();
    activateWindow();
}

void THelpViewer::ShowAnchor(const QString& anchor)
{
    FCurrentAnchor = anchor;
    FUi->Browser->scrollToAnchor(anchor);
}

void THelpViewer::ShowPosition(int position)
{
    QTextCursor cursor(FUi->Browser->document());
    cursor.setPosition(position);
    FUi->Browser->setTextCursor(cursor);
    QScrollBar* bar = FUi->Browser->verticalScrollBar();
    bar->setValue(bar->value() + FUi->Browser->cursorRect(cursor).top());
}

void THelpViewer::IndexEdited(const QString& text)
{
    if (text.isEmpty())
        return;
    const QList<QListWidgetItem*> found = FUi->IndexList->findItems(text, Qt::MatchStartsWith);
    if (!found.isEmpty()) {
        FUi->IndexList->setCurrentItem(found.first());
        FUi->IndexList->scrollToItem(found.first(), QAbstractItemView::PositionAtTop);
    }
}

void THelpViewer::DisplayIndexEntry()
{
    if (QListWidgetItem* item = FUi->IndexList->currentItem())
        ShowAnchor(FDocument.AnchorForKeyword(item->text()));
}

void THelpViewer::ContentsClicked(QTreeWidgetItem* item)
{
    const QString anchor = item->data(0, AnchorRole).toString();
    if (!anchor.isEmpty())
        ShowAnchor(anchor);
    else
        ShowPosition(item->data(0, PositionRole).toInt());
}

void THelpViewer::LinkClicked(const QUrl& url)
{
    if (url.scheme().isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        ShowAnchor(url.fragment());
        return;
    }
    // Other documents and web addresses belong to the desktop's programs.
    const QUrl resolved = url.isRelative()
        ? QUrl::fromLocalFile(QFileInfo(FDocument.FileName()).absolutePath() + QLatin1Char('/')).resolved(url)
        : url;
    QDesktopServices::openUrl(resolved);
}
