#pragma once
// Turns a receipt document into the ESC/POS job for 58 mm or 80 mm paper, and builds the
// printer test slip. Pure: the same document and paper always give the same bytes.
#include "core/printing/PrinterChoice.h"
#include "core/printing/ReceiptDoc.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zanvo {

// The maker's web address (the QR code every slip ends with) and the domain printed under
// "POS by ZanvoTech"; both are build settings.
QString makerWebAddress();
QString makerWebDomain();

// The words of a receipt label as lines may break it: a price is one word with its "Rs"
// ("Rs 1,234,567"), and a quantity, its "x" and its price one word ("1 x Rs 1,234,567"), so
// wrapping never parts them. The paper and its on-screen preview wrap the same way.
QStringList receiptLabelWords(const QString& text);

// The whole print job for one document, ending with the paper cut. Every text goes through
// printableLatin1 first.
QByteArray renderReceiptBytes(const ReceiptDoc& doc, ThermalPaper paper);

// The slip the printer setup prints on each candidate printer: the printer's id in large
// letters so the user can tell which connection printed it.
QByteArray buildTestSlip(const WinPrinter& printer, ThermalPaper paper);

}  // namespace zanvo
