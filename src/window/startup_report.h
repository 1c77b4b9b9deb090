#pragma once

#include <QString>
#include <QtGlobal>

#include <exception>

// The name of an error's kind as the start-up failure report gives it: the class name
// of the error's dynamic type, without namespaces ("DatabaseError").
QString errorKindName(const std::exception& error);

// "Exception <kind> in module <module> at <address>.\r\n<message>[.]\r\n", the
// address in eight hexadecimal digits.
QString startupReportText(const QString& kind, const QString& module, quint32 address,
                          const QString& message);

// The report's text for an error that escaped the creation of the main window. The
// C++ runtime keeps no record of where an exception was thrown, so the place given is
// the address of the error object.
QString startupReportText(const std::exception& error);

// The start-up failure report box, "Application Error", modal.
void showStartupFailureReport(const std::exception& error);
