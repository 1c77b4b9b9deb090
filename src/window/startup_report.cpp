/*
 * Turns an exception that stopped the start-up into text and shows it in a modal error box. The
 * class name, the program's file name and the error object's address go through the shared report
 * text in the local 8-bit encoding and come back as a QString.
 */
#include "window/startup_report.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdint>
#include <typeinfo>

#include "platform/demangle.h"
#include "texts/operator_texts.h"
#include "texts/program_texts.h"
#include "window/application.h"
#include "window/window_dialogs.h"

QString errorKindName(const std::exception& error) {
    QString name = QString::fromLatin1(platform::typeName(typeid(error)));
    // Only the last qualifier counts: for "db::DatabaseError" the separator is at 2 and mid(4)
    // leaves "DatabaseError". A name without "::" stays whole.
    const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
    if (separator >= 0) {
        name = name.mid(separator + 2);
    }
    return name;
}

QString startupReportText(const QString& kind, const QString& module, quint32 address,
                          const QString& message) {
    return fromLocalText(texts::startupReport(kind.toLocal8Bit().toStdString(),
                                              module.toLocal8Bit().toStdString(), address,
                                              message.toLocal8Bit().toStdString())
                             .c_str());
}

QString startupReportText(const std::exception& error) {
    // On a 64-bit system the cast keeps the low 32 bits, which fit the report's eight digits.
    const auto place = static_cast<quint32>(reinterpret_cast<std::uintptr_t>(&error));
    return startupReportText(errorKindName(error),
                             QFileInfo(QCoreApplication::applicationFilePath()).fileName(), place,
                             fromLocalText(error.what()));
}

void showStartupFailureReport(const std::exception& error) {
    makeErrorBox(fromLocalText(texts::kStartupFailureTitle), startupReportText(error))->exec();
}
