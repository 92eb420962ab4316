#include "client/records/ForbiddenCharValidator.h"

#include "inventory/ForbiddenChars.h"

ForbiddenCharValidator::ForbiddenCharValidator(QObject* parent, bool address)
    : QValidator(parent)
    , FAddress(address)
{
}

QValidator::State ForbiddenCharValidator::validate(QString& input, int& pos) const
{
    // The line edit takes the changed text in place of what came in; the cursor keeps its place
    // among the characters that stay.
    QString kept;
    kept.reserve(input.size());
    int keptPos = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        // An address is judged by what is kept so far with this character after it.
        if (FAddress ? isForbiddenInAddress(kept + input[i], kept.size()) : isForbiddenChar(input[i]))
            continue;
        kept += input[i];
        if (i < pos)
            ++keptPos;
    }
    if (kept.size() != input.size()) {
        input = kept;
        pos = keptPos;
    }
    return Acceptable;
}
