#pragma once
// Turns a receipt document into the ESC/POS job for 58 mm or 80 mm paper, and builds the
// printer test slip. Pure: the same document and paper always give the same bytes.
#include "core/printing/PrinterChoice.h"
#include "core/printing/ReceiptDoc.h"

#include <QByteArray>
#include <QString>

namespace zanvo {

// The maker's web address (the QR code every slip ends with) and the domain printed under
// "POS by ZanvoTech"; both are build settings.
QString makerWebAddress();
QString makerWebDomain();

// The whole print job for one document, ending with the paper cut. Every text goes through
// printableLatin1 first.
QByteArray renderReceiptBytes(const ReceiptDoc& doc, ThermalPaper paper);

// The slip the printer setup prints on each candidate printer: the printer's id in large
// letters so the user can tell which connection printed it.
QByteArray buildTestSlip(const WinPrinter& printer, ThermalPaper paper);

}  // namespace zanvo
