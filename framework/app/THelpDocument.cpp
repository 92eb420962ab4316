/*
 * Loads an HTML help file and indexes it: the file is checked, decoded with
 * decodeUtf8OrWindows1252, parsed by QTextDocument, and its title, all anchor names in document
 * order and one topic per non-empty heading are kept. Keywords are the anchors without the
 * "context-" prefix, which marks help context numbers. Lookups by keyword or context number return
 * an anchor name, or an empty string when there is none.
 */
#include "framework/app/THelpDocument.h"

#include "text/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace
{

const QLatin1String ContextPrefix("context-");

QStringList anchorsOf(const QTextBlock& block)
{
    QStringList names;
    // Anchors of every fragment of the block, in document order.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        names += it.fragment().charFormat().anchorNames();
    return names;
}

} // namespace

EHelpFileError::EHelpFileError(const QString& message)
    : std::runtime_error(message.toUtf8().toStdString())
{
}

void THelpDocument::load(const QString& fileName)
{
    // A name of only spaces counts as no name.
    if (fileName.trimmed().isEmpty())
        throw EHelpFileError(QStringLiteral("No help file has been chosen."));
    const QFileInfo info(fileName);
    if (!info.exists())
        throw EHelpFileError(QStringLiteral("The help file %1 does not exist.").arg(fileName));
    if (info.isDir())
        throw EHelpFileError(QStringLiteral("The help file %1 is a folder, not a file.").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EHelpFileError(
            QStringLiteral("The help file %1 cannot be read: %2").arg(fileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Help files of other formats are binary; they would show as noise.
    if (bytes.left(4096).contains('\0') || !bytes.contains('<'))
        throw EHelpFileError(QStringLiteral("The help file %1 is not an HTML help document.").arg(fileName));

    const QString html = decodeUtf8OrWindows1252(bytes);
    QTextDocument document;
    document.setHtml(html);

    // The fields change only after every check has passed, so a failed load leaves the previous
    // document in place.
    FFileName = fileName;
    FHtml = html;
    FTitle = document.metaInformation(QTextDocument::DocumentTitle);
    FTopics.clear();
    FAnchors.clear();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QStringList anchors = anchorsOf(block);
        FAnchors += anchors;
        const int level = block.blockFormat().headingLevel();
        // A topic takes the first anchor of its heading block, empty when it has none, and the
        // block's character position.
        if (level > 0 && !block.text().trimmed().isEmpty())
            FTopics.append({block.text().trimmed(), level, anchors.value(0), block.position()});
    }
}

QStringList THelpDocument::keywords() const
{
    QStringList keywords;
    for (const QString& anchor : FAnchors) {
        // Names that differ only in case are kept once, in the spelling met first.
        if (!anchor.startsWith(ContextPrefix) && !keywords.contains(anchor, Qt::CaseInsensitive))
            keywords.append(anchor);
    }
    std::sort(keywords.begin(), keywords.end(),
        [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return keywords;
}

QString THelpDocument::anchorForKeyword(const QString& keyword) const
{
    if (keyword.isEmpty())
        return {};
    // An exact match is tried first, then the first anchor equal to it in any case.
    if (FAnchors.contains(keyword))
        return keyword;
    for (const QString& anchor : FAnchors) {
        if (anchor.compare(keyword, Qt::CaseInsensitive) == 0)
            return anchor;
    }
    return {};
}

QString THelpDocument::anchorForContext(int context) const
{
    const QString anchor = contextAnchor(context);
    // Context lookup is exact: context 12 looks for "context-12".
    return FAnchors.contains(anchor) ? anchor : QString();
}

QString THelpDocument::contextAnchor(int context)
{
    return ContextPrefix + QString::number(context);
}
