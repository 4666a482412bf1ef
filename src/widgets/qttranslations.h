#pragma once

class QCoreApplication;

// Installs the Thai texts of Qt's own dialogs (print, printer properties, file dialogs), which Qt
// does not ship in Thai. Call once the application object exists; returns whether they loaded.
bool InstallQtTranslations(QCoreApplication& app);
