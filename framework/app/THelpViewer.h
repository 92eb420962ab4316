#pragma once

#include "framework/app/THelpDocument.h"

#include <QWidget>

#include <memory>

namespace Ui
{
class THelpViewer;
}
class QTextBrowser;
class QTreeWidgetItem;

// The help viewer: a window with the help file on the right and, on the left, its topics
// (Contents: the document's headings) and its keywords (Index). Not modal.
class THelpViewer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(THelpViewer)
public:
    explicit THelpViewer(QWidget* parent = nullptr);
    ~THelpViewer() override;

    // Loads the file unless it is the one shown and unchanged. Throws EHelpFileError.
    void openFile(const QString& fileName);

    // Shows the topic of the keyword; without one, the Index tab with the keyword typed in.
    bool showKeyword(const QString& keyword);
    // Shows the topic of "context-N"; without one, the Contents tab.
    bool showContext(int context);
    void showContents();
    void showIndex();

    QTextBrowser* browser() const;
    // The anchor scrolled to last, "" after opening.
    QString currentAnchor() const { return FCurrentAnchor; }

private:
    void fillContents();
    void fillIndex();
    void showAnchor(const QString& anchor);
    void showPosition(int position);
    void present();
    void indexEdited(const QString& text);
    void displayIndexEntry();
    void contentsClicked(QTreeWidgetItem* item);
    void linkClicked(const QUrl& url);

    std::unique_ptr<Ui::THelpViewer> FUi;
    THelpDocument FDocument;
    qint64 FLoadedAt = 0;
    QString FCurrentAnchor;
};
