#pragma once

#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// The words of a PDF with their places, as pdftotext (poppler-utils) reads them: for checking a
// printed layout from the document's text rather than from its pixels. Measures are millimetres
// from the page's top left corner.
struct PdfWord {
    QString text;
    QRectF box;
};

struct PdfPage {
    double width = 0;
    double height = 0;
    QList<PdfWord> words;

    // The words in reading order, separated by single blanks.
    QString text() const;
    // The words equal to text.
    QList<PdfWord> find(const QString& text) const;
    bool contains(const QString& text) const { return !find(text).isEmpty(); }
};

// Reads every page of the file; a file pdftotext cannot read fails the calling test and gives
// no page.
QList<PdfPage> readPdf(const QString& fileName);
