#include "shell/application.h"

#include "common/messages.h"
#include "data/database.h"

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
        // The failing command's transaction has rolled back while the error travelled up.
        EndWithError(error.message());
    }
}

void EndWithError(const QString& message)
{
    ShowError(message);
    CloseDatabase();
    std::exit(EXIT_FAILURE);
}
