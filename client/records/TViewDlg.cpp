#include "client/records/TViewDlg.h"

#include "ui_TViewDlg.h"

#include "client/records/FitFont.h"
#include "client/records/LatencyChart.h"
#include "client/records/ModalResult.h"
#include "inventory/Inventory.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbQuery.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

TViewDlg::TViewDlg(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TViewDlg>())
    , FQuery(new DbQuery(nullptr, this))
    , FLatency(new LatencyChart(this))
{
    FUi->setupUi(this);
    fitFontToLayout(this);
    // Resizable: the grid takes the room, Close keeps its place at the bottom right. Not moved,
    // so that it opens centred over the window that shows it.
    setMinimumSize(size());
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 15, 23, 10);
    buttons->addStretch();
    buttons->addWidget(FUi->CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FUi->DBGrid1, 1);
    FLatency->setObjectName(QStringLiteral("LatencyChart"));
    FLatency->hide();
    layout->addWidget(FLatency, 2);
    layout->addLayout(buttons);
    FUi->DBGrid1->viewport()->installEventFilter(this);
    FUi->DBGrid1->setDataSet(FQuery);
    // Titled explicitly: PostgreSQL reports the field names in small letters.
    FUi->DBGrid1->setColumns({{QStringLiteral("Name"), QStringLiteral("Type"), 199},
        {QStringLiteral("Content"), QStringLiteral("Content"), 222}});
    // Content takes the rest of the grid's width, so that more of a long note shows.
    FUi->DBGrid1->horizontalHeader()->setStretchLastSection(true);
    connect(FUi->DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        if (OnGridDblClick)
            OnGridDblClick(FUi->DBGrid1);
    });
    // Close is the default button and the cancel button at once.
    connect(FUi->CloseButton, &QPushButton::clicked, this, [this] { done(ModalResult::Ok); });
}

TViewDlg::~TViewDlg() = default;

TQorDbGrid* TViewDlg::DBGrid1() const
{
    return FUi->DBGrid1;
}

void TViewDlg::openNotes(DbConnection* connection, int deviceKey)
{
    FQuery->setConnection(connection);
    FQuery->setStatement(Inventory::selectNotes(deviceKey));
    FQuery->open();
}

void TViewDlg::openLatency(DbConnection* connection, int deviceKey)
{
    FLatency->Open(connection, deviceKey);
    FLatency->show();
    resize(std::max(width(), 640), std::max(height(), 520));
}

// A cell too narrow for its text, a long note above all, shows the whole text as its tooltip.
bool TViewDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != FUi->DBGrid1->viewport() || event->type() != QEvent::ToolTip)
        return QDialog::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = FUi->DBGrid1->indexAt(help->pos());
    const QString text = index.data().toString();
    const QRect cell = FUi->DBGrid1->visualRect(index);
    // The cell's margins take a few pixels of its width.
    const int room = cell.width() - 2 * FUi->DBGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) - 2;
    const bool cut
        = text.contains(QLatin1Char('\n')) || FUi->DBGrid1->fontMetrics().horizontalAdvance(text) > room;
    if (index.isValid() && cut)
        QToolTip::showText(help->globalPos(), text, FUi->DBGrid1->viewport(), cell);
    else
        QToolTip::hideText();
    return true;
}

void TViewDlg::reject()
{
    done(ModalResult::Ok);
}
