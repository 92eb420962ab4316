/*
 * Out-of-line constructor and destructor of the abstract connection link.
 */
#include "framework/db/TConnectionLink.h"

TConnectionLink::TConnectionLink(QObject* parent)
    : QObject(parent)
{
}

TConnectionLink::~TConnectionLink() = default;
