/*
 * Carries the report's print settings into a QPrinter and back. ApplyPrintSettings sets the
 * printer up before a print or a print dialog, and PrintSettingsFrom reads back what the dialog
 * left there. An empty printer name, a range of 0 to 0 and an empty file name each mean the
 * default, in both directions.
 */
#include "ReportPrintSettings.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

QPageLayout::Orientation ToPageLayout(PageOrientation orientation) {
    return orientation == PageOrientation::Landscape ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait;
}

PageOrientation FromPageLayout(QPageLayout::Orientation orientation) {
    return orientation == QPageLayout::Landscape ? PageOrientation::Landscape
                                                 : PageOrientation::Portrait;
}

// An empty name is refused without a lookup, so empty settings keep whichever printer the QPrinter
// already names.
bool IsInstalledPrinter(const QString& name) {
    return !name.isEmpty() && !QPrinterInfo::printerInfo(name).isNull();
}

} // namespace

void ApplyPrintSettings(const ReportPrintSettings& settings, QPrinter& printer) {
    // A file name outranks a printer name: when both are set, the printer name is not applied.
    if (!settings.OutputFileName.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(settings.OutputFileName);
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        // A printer that has gone since setup was confirmed leaves the default printer in place.
        if (IsInstalledPrinter(settings.PrinterName))
            printer.setPrinterName(settings.PrinterName);
    }
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(ToPageLayout(settings.Orientation));
    printer.setPaperSource(QPrinter::Auto);
    printer.setDuplex(QPrinter::DuplexNone);
    printer.setFullPage(true);
    // Zero or negative copies print one copy.
    printer.setCopyCount(qMax(1, settings.Copies));
    if (settings.PrintsAllPages()) {
        printer.setPrintRange(QPrinter::AllPages);
        // 0 and 0 is the settings' own way of saying every page, the form PrintsAllPages tests
        // for.
        printer.setFromTo(0, 0);
    } else {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(settings.FirstPage, settings.LastPage);
    }
}

ReportPrintSettings PrintSettingsFrom(const QPrinter& printer) {
    ReportPrintSettings settings;
    if (printer.outputFormat() == QPrinter::PdfFormat)
        settings.OutputFileName = printer.outputFileName();
    else if (printer.printerName() != QPrinterInfo::defaultPrinterName())
        // The default printer is kept as "the default", so a later change of it is followed.
        settings.PrinterName = printer.printerName();
    settings.Copies = qMax(1, printer.copyCount());
    settings.Orientation = FromPageLayout(printer.pageLayout().orientation());
    // Any other range leaves FirstPage and LastPage at 0, so it reads back as every page; a range
    // of 2 to 5 gives FirstPage 2 and LastPage 5.
    if (printer.printRange() == QPrinter::PageRange) {
        settings.FirstPage = printer.fromPage();
        settings.LastPage = printer.toPage();
    }
    return settings;
}
