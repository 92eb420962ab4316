#include "client/records/TViewDlg.h"

#include "ui_TViewDlg.h"

#include "client/records/FitFont.h"
#include "client/records/ModalResult.h"
#include "common/Inventory.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbQuery.h"

#include <QHeaderView>

TViewDlg::TViewDlg(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TViewDlg>())
    , FQuery(new DbQuery(nullptr, this))
{
    FUi->setupUi(this);
    setFixedSize(size());
    FitFontToLayout(this);
    // The designed place on the desktop; a window manager may choose another.
    move(geometry().topLeft());
    FUi->DBGrid1->SetDataSet(FQuery);
    // Titled explicitly: PostgreSQL reports the field names in small letters.
    FUi->DBGrid1->SetColumns({{QStringLiteral("Name"), QStringLiteral("Type"), 199},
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

void TViewDlg::OpenNotes(DbConnection* connection, int deviceKey)
{
    FQuery->setConnection(connection);
    FQuery->setStatement(Inventory::selectNotes(deviceKey));
    FQuery->open();
}

void TViewDlg::reject()
{
    done(ModalResult::Ok);
}
