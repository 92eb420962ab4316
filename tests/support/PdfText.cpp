/*
 * Runs pdftotext with bounding boxes, strips the DOCTYPE from its XHTML and walks the elements
 * with an XML stream reader, starting a page at each page element and adding each later word
 * element to the latest page. All measures are turned from points to millimetres on reading.
 */
#include "tests/support/PdfText.h"

#include "tests/support/ProcessRunner.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace
{

// 25.4 mm per inch over 72 points per inch: 595.28 pt, an A4 width, becomes about 210 mm.
constexpr double MillimetresPerPoint = 25.4 / 72;

double attribute(const QXmlStreamReader& xml, const char* name)
{
    // A missing attribute reads as 0.
    return xml.attributes().value(QString::fromLatin1(name)).toDouble() * MillimetresPerPoint;
}

} // namespace

QString PdfPage::text() const
{
    QStringList texts;
    for (const PdfWord& word : words)
        texts.append(word.text);
    return texts.join(QLatin1Char(' '));
}

QList<PdfWord> PdfPage::find(const QString& text) const
{
    QList<PdfWord> found;
    for (const PdfWord& word : words)
        if (word.text == text)
            found.append(word);
    return found;
}

QList<PdfPage> readPdf(const QString& fileName)
{
    const ProcessRunner::Result run = ProcessRunner::run(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), fileName, QStringLiteral("-")}, 60000);
    if (!run.finished || run.exitCode != 0) {
        ADD_FAILURE() << "pdftotext could not read " << fileName.toStdString() << ": "
                      << run.standardError.toStdString();
        return {};
    }
    // The output is XHTML; its head declares entities a plain XML reader does not know.
    QString html = QString::fromUtf8(run.standardOutput);
    html.remove(QRegularExpression(QStringLiteral("<!DOCTYPE[^>]*>")));
    QList<PdfPage> pages;
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Words before any page element are ignored, as they have no page to go to.
        if (xml.name() == QLatin1String("page")) {
            PdfPage page;
            page.width = attribute(xml, "width");
            page.height = attribute(xml, "height");
            pages.append(page);
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const double left = attribute(xml, "xMin");
            const double top = attribute(xml, "yMin");
            const QRectF box(left, top, attribute(xml, "xMax") - left, attribute(xml, "yMax") - top);
            // readElementText reads up to the word's end tag, so the reader continues after it.
            pages.last().words.append({xml.readElementText(), box});
        }
    }
    if (xml.hasError())
        ADD_FAILURE() << "pdftotext output of " << fileName.toStdString()
                      << " is not readable: " << xml.errorString().toStdString();
    return pages;
}
