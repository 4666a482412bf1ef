#include "widgets/application.h"

#include "base/messages.h"
#include "store/database.h"
#include "store/datamessages.h"
#include "store/serverlink.h"

#include <cstdlib>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every title.
    setApplicationName(QStringLiteral("Brimvale"));
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DatabaseError& error) {
        // The server is out of reach: the counter stays open and reconnects. A command the operator
        // clicked for is refused in words; work nobody asked for is left to the main window's line.
        if (error.fault() == DatabaseFault::Unreachable) {
            if (event->spontaneous() || event->type() == QEvent::Shortcut)
                ShowError(ServerLink::instance()->hasPending() ? error.message()
                                                               : DataMessages::commandRefused());
            return false;
        }
        // The failing command's transaction has rolled back while the error travelled up.
        if (error.fault() != DatabaseFault::Damaged)
            EndWithError(error.message());
        // A damaged file: the data layer refuses every write from now on, and the board can
        // still be read until the operator restarts on a sound copy.
        ShowError(error.message());
        return false;
    }
}

void EndWithError(const QString& message)
{
    ShowError(message);
    CloseDatabase();
    std::exit(EXIT_FAILURE);
}
