#pragma once

#include <QStringList>
#include <QtGlobal>

// Parts of the app kept in modules of their own and loaded at their first
// use, so that the libraries under them (FFmpeg, libcurl) stay out of the
// start.
namespace AppModules {

// Beside the program (a build, Windows), then where the package installs
// the modules relative to the program. Call it on the GUI thread.
QStringList defaultFolders();

// The address of symbol in the module name, looked for in folders in turn;
// null, with problem set, when it does not load. A module is loaded once
// per process and stays loaded; one that did not load is not looked for
// again, and that is logged once.
QFunctionPointer resolve(const QString &name, const char *symbol, const QStringList &folders, QString *problem);

} // namespace AppModules
