/*
 * Loads the bundled Thai Qt translation from resources and installs it; the application owns the
 * translator.
 */
#include "widgets/qttranslations.h"

#include <QCoreApplication>
#include <QTranslator>

bool InstallQtTranslations(QCoreApplication& app)
{
    // The resource must be registered before the ":/" path can be read.
    Q_INIT_RESOURCE(brimvale_translations);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral(":/translations/qt_th.qm"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
